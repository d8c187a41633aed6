/*
 * Builds small BMP, ICO, GIF and placeable WMF pictures as byte vectors, and can save such bytes
 * to a temporary file. The builders append front to back, so a size or offset held in a header is
 * worked out before the data it describes. Put16 and Put32 write the multi-byte fields, and BMP
 * and ICO share PutInfoHeader. The BMP, ICO and GIF builders ask a callback for each pixel: BMP
 * and ICO from the bottom row up, GIF from the top down. The builders keep no state between calls;
 * only the temporary folder outlives one.
 */
#include "picture_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

namespace sorvel_test {

namespace {

// Low byte first; bits above the lowest 16 are dropped by the casts.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// BITMAPINFOHEADER for an uncompressed DIB.
void PutInfoHeader(std::vector<std::uint8_t>& out, int width, int height, int bits,
                   std::uint32_t imageBytes) {
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(bits));
    Put32(out, 0);
    Put32(out, imageBytes);
    // Two resolution fields and two colour counts, where zero means unspecified.
    for (int i = 0; i < 4; ++i) Put32(out, 0);
}

}  // namespace

// The casts wrap modulo 256: at (6, 4) red is 222 + 44 = 266, stored as 10. Green depends on x
// alone.
Rgb Pattern(int x, int y) {
    return {static_cast<std::uint8_t>(x * 37 + y * 11), static_cast<std::uint8_t>(x * 5 + 90),
            static_cast<std::uint8_t>(y * 23 + x * 2)};
}

std::vector<std::uint8_t> Bmp24(int width, int height, const RgbAt& pixel) {
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16.
    const int stride = (width * 3 + 3) / 4 * 4;
    const std::uint32_t imageBytes = static_cast<std::uint32_t>(stride * height);
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + imageBytes);
    Put32(out, 0);
    // The pixels start after the 14-byte file header and the 40-byte info header.
    Put32(out, 54);
    PutInfoHeader(out, width, height, 24, imageBytes);
    // A positive height in the info header means the bottom row is stored first, so the callback
    // still gets rows counted from the top.
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const Rgb p = pixel(x, row);
            out.insert(out.end(), {p.b, p.g, p.r});
        }
        out.resize(out.size() + static_cast<std::size_t>(stride - width * 3), 0);
    }
    return out;
}

std::vector<std::uint8_t> Ico32(int width, int height, const RgbaAt& pixel) {
    // The mask has 1 bit a pixel in rows padded to 4 bytes: width 33 takes 8 bytes.
    const int maskStride = ((width + 31) / 32) * 4;
    const std::uint32_t xorBytes = static_cast<std::uint32_t>(width * 4 * height);
    const std::uint32_t andBytes = static_cast<std::uint32_t>(maskStride * height);
    const std::uint32_t imageBytes = 40 + xorBytes + andBytes;

    std::vector<std::uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);  // icon
    Put16(out, 1);  // one image
    // Size fields are one byte each; 256 wraps to 0, which is how the format spells 256.
    out.push_back(static_cast<std::uint8_t>(width));
    out.push_back(static_cast<std::uint8_t>(height));
    out.push_back(0);  // no palette
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, imageBytes);
    // The image follows the 6-byte directory header and its single 16-byte entry.
    Put32(out, 22);
    // The DIB's height counts the colour image and the mask.
    PutInfoHeader(out, width, height * 2, 32, xorBytes + andBytes);
    for (int row = height - 1; row >= 0; --row)
        for (int x = 0; x < width; ++x) {
            const Rgba p = pixel(x, row);
            out.insert(out.end(), {p.b, p.g, p.r, p.a});
        }
    out.resize(out.size() + andBytes, 0);  // alpha decides; the mask shows all
    return out;
}

std::vector<std::uint8_t> Gif(int width, int height, const std::vector<Rgb>& palette,
                              int transparent, const std::function<int(int, int)>& index) {
    if (palette.size() > 4) throw std::invalid_argument("at most four colours");
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, static_cast<std::uint32_t>(width));
    Put16(out, static_cast<std::uint32_t>(height));
    out.push_back(0x80 | 0x01);  // global table of 4 entries
    out.push_back(0);
    out.push_back(0);
    // The table size is fixed by the flags above, so a shorter palette is filled up with black.
    for (std::size_t i = 0; i < 4; ++i) {
        const Rgb c = i < palette.size() ? palette[i] : Rgb{0, 0, 0};
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    // Graphic control extension: the transparent index.
    out.insert(out.end(), {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00,
                           static_cast<std::uint8_t>(transparent), 0x00});
    out.push_back(0x2C);
    // Left and top, two 16-bit zeros in one call.
    Put32(out, 0);
    Put16(out, static_cast<std::uint32_t>(width));
    Put16(out, static_cast<std::uint32_t>(height));
    out.push_back(0);

    // LZW with a minimum code size of 2: a clear code before every pixel
    // keeps every code 3 bits wide, so no table is needed.
    constexpr unsigned kClear = 4;
    constexpr unsigned kEnd = 5;
    std::vector<std::uint8_t> packed;
    std::uint32_t bitBuffer = 0;
    int bitCount = 0;
    // Codes are packed from the lowest bit up. At most 7 bits wait between calls, so the buffer
    // never holds more than 10. A single pixel of index 1 emits 4, 1, 5: 4 + (1 << 3) + (5 << 6) =
    // 0x14C, giving the bytes 4C 01.
    const auto emit = [&](unsigned code) {
        bitBuffer |= code << bitCount;
        bitCount += 3;
        while (bitCount >= 8) {
            packed.push_back(static_cast<std::uint8_t>(bitBuffer));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            emit(kClear);
            // The index must be 0 to 3: 4 and 5 would read as clear and end, and a larger value
            // would spill into the next code's bits.
            emit(static_cast<unsigned>(index(x, y)));
        }
    emit(kEnd);
    if (bitCount > 0) packed.push_back(static_cast<std::uint8_t>(bitBuffer));

    out.push_back(2);
    // Data goes out in blocks led by a length byte, so 600 bytes become 255, 255 and 90. The zero
    // length after the loop ends the chain.
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                   packed.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

std::vector<std::uint8_t> WmfLeftHalf(int width, int height, Rgb fill) {
    // Records as (function, 16-bit parameters); sizes are counted in words.
    const std::uint32_t colour = fill.r | fill.g << 8 | fill.b << 16;
    // Parameters stand in reverse order of the drawing call, so the rectangle reads bottom, right,
    // top, left. Objects are numbered as they are created: the brush is 0 and the pen 1, so
    // swapping the two creation records would break the selections.
    const std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> records = {
        {0x020B, {0, 0}},                                              // SETWINDOWORG y, x
        {0x020C, {static_cast<std::uint16_t>(height), static_cast<std::uint16_t>(width)}},
        {0x02FC, {0, static_cast<std::uint16_t>(colour), static_cast<std::uint16_t>(colour >> 16), 0}},
        {0x012D, {0}},                                                 // select the brush
        {0x02FA, {5, 0, 0, 0, 0}},                                     // a null pen
        {0x012D, {1}},
        {0x041B, {static_cast<std::uint16_t>(height), static_cast<std::uint16_t>(width / 2), 0, 0}},
        {0x0000, {}},                                                  // EOF
    };
    // Starts with the 9-word header; each record adds 3 words for its size and function, plus its
    // parameters. The eight records come to 43 words, so the total is 52 and the largest, the pen,
    // is 8. The placeable header isn't counted.
    std::uint32_t words = 9;
    std::uint32_t largest = 0;
    for (const auto& [function, params] : records) {
        const std::uint32_t size = 3 + static_cast<std::uint32_t>(params.size());
        words += size;
        largest = std::max(largest, size);
    }

    std::vector<std::uint8_t> out;
    // The bounding box is given in units of 1/96 inch, so one unit is one pixel at 96 an inch.
    const std::uint16_t placeable[10] = {0xCDD7, 0x9AC6, 0, 0, 0,
                                         static_cast<std::uint16_t>(width),
                                         static_cast<std::uint16_t>(height), 96, 0, 0};
    // XOR of the ten words before it, as the placeable header requires.
    std::uint16_t checksum = 0;
    for (const std::uint16_t w : placeable) {
        Put16(out, w);
        checksum ^= w;
    }
    Put16(out, checksum);
    Put16(out, 1);       // in memory
    Put16(out, 9);       // header words
    Put16(out, 0x0300);
    Put32(out, words);
    Put16(out, 2);       // objects: the brush and the pen
    Put32(out, largest);
    Put16(out, 0);
    for (const auto& [function, params] : records) {
        Put32(out, 3 + static_cast<std::uint32_t>(params.size()));
        Put16(out, function);
        for (const std::uint16_t p : params) Put16(out, p);
    }
    return out;
}

std::string WriteTempFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // One folder per test run, removed when the run ends.
    struct TempFolder {
        // The process id keeps test runs going on at the same time out of each other's folders.
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("sorvel_ui_test." + std::to_string(::getpid()));
        TempFolder() { std::filesystem::create_directories(path); }
        ~TempFolder() {
            // The error_code overload reports failure without throwing a filesystem error, which
            // would end the program if it left a destructor.
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    // Created on the first call and destroyed at normal program exit, so returned paths stay
    // usable until then.
    static const TempFolder folder;
    const std::filesystem::path path = folder.path / name;
    // Writing the same name again replaces the earlier contents. Only the run's folder is created,
    // so a name with a subfolder needs that subfolder to exist already.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
    return path.string();
}

}  // namespace sorvel_test
