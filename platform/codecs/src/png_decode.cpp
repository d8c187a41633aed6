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
    bool has_alpha;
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

// Ancillary chunks that nothing here uses. Each compressed one (text, an
// ICC profile) costs libpng a decompression of up to 8 MB, so a 15 MB file
// of 2000 text chunks kept it busy for 19 s before its first pixel; they
// are skipped unread. The pixels do not depend on any of them.
void SkipUnusedChunks(png_structp png) {
    static constexpr png_byte kUnused[] = "iCCP\0iTXt\0tEXt\0zTXt\0sPLT\0eXIf\0tIME\0";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnused, static_cast<int>(sizeof kUnused / 5));
}

// The chunks up to the first IDAT, with the header's size.
bool ReadInfo(PngSession* s) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    SkipUnusedChunks(s->png);
    png_set_read_fn(s->png, s, OnRead);
    png_read_info(s->png, s->info);
    s->width = png_get_image_width(s->png, s->info);
    s->height = png_get_image_height(s->png, s->info);
    return true;
}

// The transforms that turn every PNG into 8-bit blue, green, red, alpha:
// palettes and low depths expanded, transparency chunks made alpha, 16 bits
// scaled (rounded) to 8, grey widened to three channels. Into a canvas of 3
// bytes a pixel, a picture without alpha comes as blue, green, red, and one
// with alpha keeps it for ReadCompositedRows, which also places the passes
// of an interlaced picture itself. libpng allocates its row buffers here,
// so the size has been checked before.
bool SetUpTransforms(PngSession* s, int pixel_bytes) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    const int color_type = png_get_color_type(s->png, s->info);
    s->has_alpha = (color_type & PNG_COLOR_MASK_ALPHA) != 0 ||
                   png_get_valid(s->png, s->info, PNG_INFO_tRNS) != 0;
    png_set_expand(s->png);
    png_set_scale_16(s->png);
    png_set_gray_to_rgb(s->png);
    png_set_bgr(s->png);
    if (!s->has_alpha && pixel_bytes == 4) png_set_filler(s->png, 0xFF, PNG_FILLER_AFTER);
    if (!s->has_alpha || pixel_bytes == 4) png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    s->row_bytes = png_get_rowbytes(s->png, s->info);
    return true;
}

bool ReadRows(PngSession* s, png_bytepp rows, const Canvas* canvas) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    if (png_get_interlace_type(s->png, s->info) == PNG_INTERLACE_ADAM7) {
        png_read_image(s->png, rows);
        return true;
    }
    // What png_read_image does for a picture of one pass, each row told
    // final once it is in.
    for (png_uint_32 y = 0; y < s->height; ++y) {
        png_read_row(s->png, rows[y], nullptr);
        canvas->RowsFinal(static_cast<std::int32_t>(y), static_cast<std::int32_t>(y) + 1);
    }
    // png_read_end is not called: what follows the pixels is not needed.
    return true;
}

// Rows with alpha composited over black into a canvas of 3 bytes a pixel,
// one row at a time through `row`. An interlaced picture is read pass by
// pass and each pass's pixels put at their places: every pixel belongs to
// exactly one pass, so this is the picture libpng would assemble. Passes
// without pixels are skipped, as libpng skips them.
bool ReadCompositedRows(PngSession* s, const Canvas* canvas, png_bytep row) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    const bool interlaced = png_get_interlace_type(s->png, s->info) == PNG_INTERLACE_ADAM7;
    const int passes = interlaced ? 7 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const png_uint_32 columns = interlaced ? PNG_PASS_COLS(s->width, pass) : s->width;
        const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(s->height, pass) : s->height;
        if (columns == 0 || rows == 0) continue;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(s->png, row, nullptr);
            const png_uint_32 y = interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r;
            std::uint8_t* out = canvas->Row(static_cast<std::int32_t>(y));
            for (png_uint_32 i = 0; i < columns; ++i) {
                const png_uint_32 x = interlaced ? PNG_COL_FROM_PASS_COL(i, pass) : i;
                CompositeOverBlack(row + std::size_t{i} * 4, out + std::size_t{x} * 3);
            }
            if (!interlaced) canvas->RowsFinal(static_cast<std::int32_t>(y), static_cast<std::int32_t>(y) + 1);
        }
    }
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
    if (const DecodeError e = CheckSize(s.width, s.height, limits); e != DecodeError::None)
        return SizeRefusal(e, s.width, s.height, "The PNG picture is larger than allowed.");
    if (!SetUpTransforms(&s, canvas.PixelBytes())) return failure();
    const bool composite_rows = s.has_alpha && canvas.PixelBytes() == 3;
    const std::size_t bytes_out = composite_rows ? 4 : static_cast<std::size_t>(canvas.PixelBytes());
    if (s.row_bytes != std::size_t{s.width} * bytes_out)
        return {DecodeError::Unsupported, "The PNG file uses a pixel layout that is not read."};

    DecodeError made = canvas.Allocate(static_cast<std::int32_t>(s.width), static_cast<std::int32_t>(s.height));
    if (made != DecodeError::None) return {made, "There is not enough memory for the picture."};
    if (composite_rows) {
        std::vector<png_byte> row(s.row_bytes);
        if (!ReadCompositedRows(&s, &canvas, row.data())) return failure();
        return {};
    }
    std::vector<png_bytep> rows(s.height);
    for (png_uint_32 y = 0; y < s.height; ++y) rows[y] = canvas.Row(static_cast<std::int32_t>(y));

    if (!ReadRows(&s, rows.data(), &canvas)) return failure();
    if (alpha == AlphaUse::CompositeOverBlack) canvas.CompositeOverBlack();
    return {};
}

}  // namespace platform::picture
