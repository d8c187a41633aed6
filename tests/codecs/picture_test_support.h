// Small picture files made in the tests with the same libraries that read
// them (libjpeg, libpng, giflib), and the pixels of a decoded picture.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "crafted_files.h"
#include "platform/gdi.h"
#include "platform/picture.h"

namespace picture_test {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    int r, g, b;
};

// The picture's pixels, blue, green, red, alpha, top row first.
struct Pixels {
    int width = 0, height = 0;
    Bytes bgra;
    const std::uint8_t* At(int x, int y) const { return bgra.data() + (std::size_t(y) * width + x) * 4; }
    Rgb RgbAt(int x, int y) const { return {At(x, y)[2], At(x, y)[1], At(x, y)[0]}; }
};

inline Pixels ReadBack(const platform::Picture& picture) {
    Pixels out;
    platform::DIBSECTION ds{};
    if (platform::GetObjectA(picture.Handle(), sizeof ds, &ds) != int(sizeof ds) || ds.dsBm.bmBitsPixel != 32)
        return out;
    out.width = ds.dsBm.bmWidth;
    out.height = ds.dsBm.bmHeight;
    out.bgra.resize(std::size_t(out.width) * out.height * 4);
    const auto* bits = static_cast<const std::uint8_t*>(ds.dsBm.bmBits);
    for (int y = 0; y < out.height; ++y) {
        const int row = ds.dsBmih.biHeight < 0 ? y : out.height - 1 - y;
        std::memcpy(out.bgra.data() + std::size_t(y) * out.width * 4, bits + std::size_t(row) * ds.dsBm.bmWidthBytes,
                    std::size_t(out.width) * 4);
    }
    return out;
}

// Samples that differ from pixel to pixel (a fixed linear congruential
// sequence), so that a pixel or a band put in the wrong place shows.
inline Bytes Noise(std::size_t count, std::uint32_t seed) {
    Bytes b(count);
    for (std::uint8_t& v : b) {
        seed = seed * 1664525u + 1013904223u;
        v = std::uint8_t(seed >> 24);
    }
    return b;
}

inline platform::DecodeResult Decode(const Bytes& file, const platform::DecodeLimits& limits = {}) {
    return platform::LoadPictureFromMemory(file.data(), file.size(), limits);
}

// ---- JPEG ----

struct JpegOptions {
    J_COLOR_SPACE in_space = JCS_RGB;  // what `samples` holds
    J_COLOR_SPACE file_space = JCS_YCbCr;
    bool adobe_marker = true;           // libjpeg's default for CMYK and YCCK
    bool progressive = false;
    std::vector<jpeg_scan_info> scans;  // a scan script of one's own
    Bytes app1;                          // written as an APP1 marker when not empty
    int luma_h = 1, luma_v = 1;          // luma samples to one of chroma across and down
    int restart_rows = 0;                // a restart marker every so many MCU rows (0: none)
    int quality = 100;
};

// Every component at full resolution and quality 100 unless asked, so flat
// 8 x 8 blocks come back within a step or two of their colour.
inline Bytes EncodeJpeg(int width, int height, int components, const Bytes& samples, const JpegOptions& o = {}) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&c, &out, &out_size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = components;
    c.in_color_space = o.in_space;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, o.file_space);
    jpeg_set_quality(&c, o.quality, TRUE);
    c.write_Adobe_marker = o.adobe_marker && (o.file_space == JCS_CMYK || o.file_space == JCS_YCCK);
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    c.comp_info[0].h_samp_factor = o.luma_h;
    c.comp_info[0].v_samp_factor = o.luma_v;
    c.restart_in_rows = o.restart_rows;
    if (o.progressive) jpeg_simple_progression(&c);
    if (!o.scans.empty()) {
        c.scan_info = o.scans.data();
        c.num_scans = int(o.scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    if (!o.app1.empty()) jpeg_write_marker(&c, JPEG_APP0 + 1, o.app1.data(), unsigned(o.app1.size()));
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + std::size_t(c.next_scanline) * width * components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes file(out, out + out_size);
    std::free(out);
    return file;
}

// A width x height picture of 8 x 8 blocks, block (bx, by) coloured by
// colour_of(bx, by), as interleaved samples of `components` bytes.
template <class ColourOf>
Bytes Blocks(int width, int height, int components, ColourOf colour_of) {
    Bytes s(std::size_t(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::vector<int> v = colour_of(x / 8, y / 8);
            for (int k = 0; k < components; ++k) s[(std::size_t(y) * width + x) * components + k] = std::uint8_t(v[k]);
        }
    return s;
}

// An APP1 Exif payload whose first IFD holds only the orientation tag.
inline Bytes ExifWithOrientation(int orientation, bool big_endian) {
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](unsigned v) {
        if (big_endian) { b.push_back(std::uint8_t(v >> 8)); b.push_back(std::uint8_t(v)); }
        else { b.push_back(std::uint8_t(v)); b.push_back(std::uint8_t(v >> 8)); }
    };
    auto u32 = [&](std::uint32_t v) {
        if (big_endian) { u16(v >> 16); u16(v & 0xFFFF); }
        else { u16(v & 0xFFFF); u16(v >> 16); }
    };
    b.push_back(big_endian ? 'M' : 'I');
    b.push_back(big_endian ? 'M' : 'I');
    u16(42);
    u32(8);          // first IFD straight after the header
    u16(1);          // one entry
    u16(0x0112);     // orientation
    u16(3);          // SHORT
    u32(1);
    u16(unsigned(orientation));
    u16(0);
    u32(0);          // no next IFD
    return b;
}

// ---- PNG ----

struct PngSpec {
    int width = 1, height = 1;
    int color_type = PNG_COLOR_TYPE_RGBA;
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<Bytes> rows;              // as PNG stores them
    std::vector<png_color> palette;       // for PNG_COLOR_TYPE_PALETTE
    std::vector<std::uint8_t> trns_alpha; // palette transparency
};

inline Bytes EncodePng(const PngSpec& desc) {
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* f = static_cast<Bytes*>(png_get_io_ptr(p));
            f->insert(f->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(desc.width), png_uint_32(desc.height), desc.bit_depth, desc.color_type,
                 desc.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!desc.palette.empty()) png_set_PLTE(png, info, desc.palette.data(), int(desc.palette.size()));
    if (!desc.trns_alpha.empty())
        png_set_tRNS(png, info, desc.trns_alpha.data(), int(desc.trns_alpha.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const Bytes& r : desc.rows) rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

// ---- GIF ----

struct GifFrame {
    int left = 0, top = 0, width = 1, height = 1;
    bool interlaced = false;
    std::vector<GifColorType> local_map;  // empty: none
    Bytes indices;                        // width * height, top row first
};

struct GifSpec {
    int screen_width = 1, screen_height = 1;
    std::vector<GifColorType> global_map;  // empty: none
    int transparent = -1;                  // index, or -1 for no graphic control extension
    std::vector<GifFrame> frames;
};

inline Bytes EncodeGif(const GifSpec& desc) {
    Bytes file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, [](GifFileType* g, const GifByteType* data, int n) {
        auto* f = static_cast<Bytes*>(g->UserData);
        f->insert(f->end(), data, data + n);
        return n;
    }, &error);
    auto make_map = [](const std::vector<GifColorType>& colours) -> ColorMapObject* {
        if (colours.empty()) return nullptr;
        return GifMakeMapObject(int(colours.size()), colours.data());
    };
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = make_map(desc.global_map);
    EGifPutScreenDesc(gif, desc.screen_width, desc.screen_height, 8, 0, global);
    for (const GifFrame& f : desc.frames) {
        if (desc.transparent >= 0) {
            GifByteType gce[4] = {1, 0, 0, GifByteType(desc.transparent)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
        }
        ColorMapObject* local = make_map(f.local_map);
        // giflib 5.2 drops (and leaks) the previous frame's copied table when
        // a frame has none; it is freed here first.
        if (local == nullptr && gif->Image.ColorMap != nullptr) {
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local);
        // Interlaced frames are written in pass order.
        static constexpr int kStart[4] = {0, 4, 2, 1};
        static constexpr int kStep[4] = {8, 8, 4, 2};
        std::vector<int> order;
        if (f.interlaced) {
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < f.height; y += kStep[pass]) order.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y) order.push_back(y);
        }
        for (int y : order) EGifPutLine(gif, const_cast<GifPixelType*>(f.indices.data() + std::size_t(y) * f.width), f.width);
        GifFreeMapObject(local);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    return file;
}

// ---- little-endian bytes for hand-made files ----

inline constexpr auto PutU16 = &crafted::PutU16Le;
inline constexpr auto PutU32 = &crafted::PutU32Le;

}  // namespace picture_test
