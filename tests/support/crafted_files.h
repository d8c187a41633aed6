// Hostile picture files made byte by byte: small files that claim pictures
// at the size limit, or ask a reader for far more work than their bytes
// suggest. Each is built here rather than stored, so that no large file is
// kept in the project.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace crafted {

using Bytes = std::vector<std::uint8_t>;

inline void PutU16Le(Bytes& b, unsigned v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
inline void PutU32Le(Bytes& b, std::uint32_t v) {
    PutU16Le(b, v & 0xFFFF);
    PutU16Le(b, v >> 16);
}
inline void PutU16Be(Bytes& b, unsigned v) {
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}
inline void PutU32Be(Bytes& b, std::uint32_t v) {
    PutU16Be(b, v >> 16);
    PutU16Be(b, v & 0xFFFF);
}

// ---- PNG ----

inline void PutPngChunk(Bytes& png, const char* type, const Bytes& body) {
    PutU32Be(png, std::uint32_t(body.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    const uLong crc = crc32(0, png.data() + start, uInt(png.size() - start));
    PutU32Be(png, std::uint32_t(crc));
}

// An 8-bit greyscale PNG of black pixels. With `damaged_last_row` the last
// row's filter byte is 9, which no filter has: libpng decodes every row
// before it and then fails.
inline Bytes BlackPng(std::uint32_t width, std::uint32_t height, bool damaged_last_row) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutU32Be(ihdr, width);
    PutU32Be(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8 bits, grey, deflate, no filter, no interlace
    PutPngChunk(png, "IHDR", ihdr);

    z_stream z{};
    deflateInit(&z, 9);
    Bytes idat;
    Bytes row(std::size_t(width) + 1, 0);
    Bytes out(1 << 16);
    for (std::uint32_t y = 0; y < height; ++y) {
        const bool last = y + 1 == height;
        row[0] = (last && damaged_last_row) ? 9 : 0;
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            idat.insert(idat.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_in > 0 || (last && z.avail_out == 0));
    }
    deflateEnd(&z);
    PutPngChunk(png, "IDAT", idat);
    PutPngChunk(png, "IEND", {});
    return png;
}

// ---- BMP ----

// A 1-bit BMP of black pixels.
inline Bytes BlackBmp(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t stride = (width + 31) / 32 * 4;
    const std::uint32_t pixels = stride * height;
    Bytes bmp = {'B', 'M'};
    PutU32Le(bmp, 14 + 40 + 8 + pixels);
    PutU32Le(bmp, 0);
    PutU32Le(bmp, 14 + 40 + 8);
    PutU32Le(bmp, 40);
    PutU32Le(bmp, width);
    PutU32Le(bmp, height);
    PutU16Le(bmp, 1);
    PutU16Le(bmp, 1);
    for (int i = 0; i < 6; ++i) PutU32Le(bmp, 0);
    bmp.insert(bmp.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    bmp.resize(bmp.size() + pixels, 0);
    return bmp;
}

// ---- ICO ----

// An icon directory of `entries` entries that all point at the one image.
inline Bytes IconOfOneImage(const Bytes& image, unsigned entries) {
    Bytes ico;
    PutU16Le(ico, 0);
    PutU16Le(ico, 1);
    PutU16Le(ico, entries);
    const std::uint32_t offset = 6 + 16 * entries;
    for (unsigned i = 0; i < entries; ++i) {
        ico.insert(ico.end(), {0, 0, 0, 0});  // 256 x 256 claimed, no palette
        PutU16Le(ico, 1);
        PutU16Le(ico, 32);
        PutU32Le(ico, std::uint32_t(image.size()));
        PutU32Le(ico, offset);
    }
    ico.insert(ico.end(), image.begin(), image.end());
    return ico;
}

// ---- JPEG ----

// Entropy-coded bits, with a 0 byte stuffed after every 0xFF.
class JpegBits {
public:
    void Put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            acc_ = (acc_ << 1) | ((value >> i) & 1);
            if (++count_ == 8) Flush();
        }
    }
    // Pads the last byte with ones, as encoders do.
    Bytes Finish() {
        while (count_ != 0) Put(1, 1);
        return std::move(out_);
    }

private:
    void Flush() {
        out_.push_back(std::uint8_t(acc_));
        if (acc_ == 0xFF) out_.push_back(0);
        acc_ = 0;
        count_ = 0;
    }
    std::uint32_t acc_ = 0;
    int count_ = 0;
    Bytes out_;
};

inline void PutJpegSegment(Bytes& jpeg, std::uint8_t marker, const Bytes& body) {
    jpeg.push_back(0xFF);
    jpeg.push_back(marker);
    PutU16Be(jpeg, unsigned(body.size() + 2));
    jpeg.insert(jpeg.end(), body.begin(), body.end());
}

// A progressive JPEG of `components` full-resolution components (1 grey, 4
// CMYK) whose every scan is an AC scan of one component in which all
// blocks are empty: runs of up to 32767 end-of-band codes, a few hundred
// bytes a scan however large the picture. Each scan is still a pass over
// all of that component's blocks. `scans` scans go round the components.
inline Bytes EmptyProgressiveJpeg(unsigned width, unsigned height, int components, int scans) {
    Bytes jpeg = {0xFF, 0xD8};
    Bytes dqt = {0};
    dqt.insert(dqt.end(), 64, 1);
    PutJpegSegment(jpeg, 0xDB, dqt);

    Bytes sof = {8};
    PutU16Be(sof, height);
    PutU16Be(sof, width);
    sof.push_back(std::uint8_t(components));
    for (int c = 0; c < components; ++c) sof.insert(sof.end(), {std::uint8_t(c + 1), 0x11, 0});
    PutJpegSegment(jpeg, 0xC2, sof);

    // AC table 0: the fifteen end-of-band-run symbols (run lengths 2^0 to
    // 2^14), codes of 4 bits: symbol 0xR0 is code R.
    Bytes dht = {0x10};
    for (int len = 1; len <= 16; ++len) dht.push_back(len == 4 ? 15 : 0);
    for (int r = 0; r < 15; ++r) dht.push_back(std::uint8_t(r << 4));
    PutJpegSegment(jpeg, 0xC4, dht);

    const std::uint64_t blocks = std::uint64_t((width + 7) / 8) * ((height + 7) / 8);
    for (int s = 0; s < scans; ++s) {
        const Bytes sos = {1, std::uint8_t(s % components + 1), 0x00, 1, 63, 0};
        PutJpegSegment(jpeg, 0xDA, sos);
        JpegBits bits;
        for (std::uint64_t left = blocks; left > 0;) {
            const std::uint32_t run = std::uint32_t(std::min<std::uint64_t>(left, 32767));
            int r = 0;
            while ((std::uint32_t{2} << r) <= run) ++r;  // 2^r <= run < 2^(r+1)
            bits.Put(std::uint32_t(r), 4);
            bits.Put(run - (std::uint32_t{1} << r), r);
            left -= run;
        }
        const Bytes data = bits.Finish();
        jpeg.insert(jpeg.end(), data.begin(), data.end());
    }
    jpeg.push_back(0xFF);
    jpeg.push_back(0xD9);
    return jpeg;
}

// ---- GIF ----

// A GIF whose logical screen is width x height and whose only frame is a
// single pixel: about 40 bytes for a picture at the size limit.
inline Bytes GifWithOnePixelFrame(unsigned width, unsigned height) {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    PutU16Le(gif, width);
    PutU16Le(gif, height);
    gif.insert(gif.end(), {0x80, 0, 0});                 // a global table of 2 colours
    gif.insert(gif.end(), {0, 0, 0, 255, 255, 255});
    gif.push_back(',');
    PutU16Le(gif, 0);
    PutU16Le(gif, 0);
    PutU16Le(gif, 1);
    PutU16Le(gif, 1);
    gif.push_back(0);
    // LZW, minimum code size 2: clear (4), index 1, end (5), 3 bits each.
    gif.insert(gif.end(), {2, 2, 0x4C, 0x01, 0, ';'});
    return gif;
}

}  // namespace crafted
