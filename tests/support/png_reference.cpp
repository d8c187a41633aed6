/*
 * Decodes a PNG through libpng, which writes its rows straight into one contiguous RGBA buffer. An
 * error inside libpng jumps back to the setjmp point, where the libpng structures are released and
 * the read fails. The caller's image is assigned only once the file has been read to its end, so a
 * failed read leaves it unchanged.
 */
#include "png_reference.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <utility>

namespace test_support {

bool ReadPng(const std::string& path, RgbaImage& out) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Declared before setjmp so that a longjmp leaves them in a known state.
    RgbaImage image;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // Palette, grey and low-depth pixels become 8-bit RGBA; gamma, sRGB and
    // ICC chunks are left unapplied.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds opaque alpha where the pixels have none; alpha from the file, or from transparency
    // expanded above, stays.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    // The row pointers below step by width * 4 bytes, so libpng must write exactly that much per
    // row: 28 bytes for 7 pixels.
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(image.width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    rows.resize(image.height);
    for (int y = 0; y < image.height; ++y)
        rows[y] = image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out = std::move(image);
    return true;
}

}  // namespace test_support
