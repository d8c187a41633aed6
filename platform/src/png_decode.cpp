// PNG through libpng. libpng reports errors by longjmp; as with JPEG, each
// step that calls into it has its own setjmp and no object with a
// destructor in its frame, and the C++ side lives in the caller.

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "picture_formats.h"

namespace platform::picture {

namespace {

struct PngSession {
    png_structp png;
    png_infop info;
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
    bool ran_out;  // a read asked for bytes past the end
    char message[160];
    png_uint_32 width;
    png_uint_32 height;
    png_size_t row_bytes;
};

void OnError(png_structp png, png_const_charp message) {
    auto* s = static_cast<PngSession*>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof s->message, "%s", message != nullptr ? message : "");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<PngSession*>(png_get_io_ptr(png));
    if (length > s->size - s->pos) {
        s->ran_out = true;
        png_error(png, "file ends early");
    }
    std::memcpy(out, s->data + s->pos, length);
    s->pos += length;
}

// The chunks up to the first IDAT, with the header's size.
bool ReadInfo(PngSession* s) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_set_read_fn(s->png, s, OnRead);
    png_read_info(s->png, s->info);
    s->width = png_get_image_width(s->png, s->info);
    s->height = png_get_image_height(s->png, s->info);
    return true;
}

// The transforms that turn every PNG into 8-bit blue, green, red, alpha:
// palettes and low depths expanded, transparency chunks made alpha, 16 bits
// scaled (rounded) to 8, grey widened to three channels. libpng allocates
// its row buffers here, so the size has been checked before.
bool SetUpTransforms(PngSession* s) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    const int color_type = png_get_color_type(s->png, s->info);
    const bool has_alpha = (color_type & PNG_COLOR_MASK_ALPHA) != 0 ||
                           png_get_valid(s->png, s->info, PNG_INFO_tRNS) != 0;
    png_set_expand(s->png);
    png_set_scale_16(s->png);
    png_set_gray_to_rgb(s->png);
    png_set_bgr(s->png);
    if (!has_alpha) png_set_filler(s->png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    s->row_bytes = png_get_rowbytes(s->png, s->info);
    return true;
}

bool ReadRows(PngSession* s, png_bytepp rows) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_read_image(s->png, rows);
    // png_read_end is not called: what follows the pixels is not needed.
    return true;
}

struct SessionGuard {
    PngSession* s;
    ~SessionGuard() { png_destroy_read_struct(&s->png, &s->info, nullptr); }
};

}  // namespace

bool IsPng(const std::uint8_t* data, std::size_t size) {
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

ReadStatus ReadPng(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                   AlphaUse alpha, Canvas& canvas) {
    PngSession s;
    std::memset(&s, 0, sizeof s);
    s.data = data;
    s.size = size;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, OnError, OnWarning);
    if (s.png == nullptr) return {DecodeError::OutOfMemory, "There is not enough memory to read the PNG file."};
    SessionGuard guard{&s};
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) return {DecodeError::OutOfMemory, "There is not enough memory to read the PNG file."};

    auto failure = [&s]() -> ReadStatus {
        if (s.ran_out) return {DecodeError::Truncated, "The PNG file ends before its picture does."};
        return {DecodeError::Corrupt, std::string("The PNG data is damaged: ") + s.message + "."};
    };

    if (!ReadInfo(&s)) return failure();
    if (s.width == 0 || s.height == 0) return {DecodeError::Corrupt, "The PNG file declares an empty picture."};
    if (CheckSize(s.width, s.height, limits) != DecodeError::None)
        return {DecodeError::TooLarge, "The PNG picture is larger than allowed."};
    if (!SetUpTransforms(&s)) return failure();
    if (s.row_bytes != std::size_t{s.width} * 4)
        return {DecodeError::Unsupported, "The PNG file uses a pixel layout that is not read."};

    DecodeError made = canvas.Allocate(static_cast<std::int32_t>(s.width), static_cast<std::int32_t>(s.height));
    if (made != DecodeError::None) return {made, "There is not enough memory for the picture."};
    std::vector<png_bytep> rows(s.height);
    for (png_uint_32 y = 0; y < s.height; ++y) rows[y] = canvas.Row(static_cast<std::int32_t>(y));

    if (!ReadRows(&s, rows.data())) return failure();
    if (alpha == AlphaUse::CompositeOverBlack) canvas.CompositeOverBlack();
    return {};
}

}  // namespace platform::picture
