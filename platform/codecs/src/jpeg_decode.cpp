// JPEG through libjpeg-turbo's libjpeg API. libjpeg reports errors by
// longjmp, so every call into it happens inside one of the two steps below
// (ReadHeader, ReadPixels), each with its own setjmp and nothing alive in its
// frame that has a destructor. The C++ side (the canvas, the result) lives
// in the caller, which no longjmp crosses.

#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstring>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

#include "jpeg_exif.h"
#include "jpeg_walk.h"
#include "picture_formats.h"

namespace platform::picture {

namespace {

// Progressive files may have any number of scans, each a full pass over
// the coefficients; a few hundred bytes can ask for millions. Real encoders
// use at most a few dozen.
constexpr int kMaxScans = 100;

// Nor may the scans together cover more blocks than this: 16 passes over
// every block of a greyscale picture at the size limit, where real
// progressive files make 5 to 10 (a pass costs about 30 ms there). Each
// scan costs a pass however few bytes it takes, so this, not the file's
// length, bounds the time.
constexpr std::uint64_t kMaxScanBlocks = std::uint64_t{1} << 26;

enum class Stop { None, LibraryError, TooManyScans, TooMuchWork };

constexpr const char* kTooManyScans = "The JPEG file has more than 100 scans.";
constexpr const char* kTooMuchWork = "The JPEG file's scans ask for more decoding work than allowed.";

struct Session {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    bool created;
    Stop stop;
    bool premature_end;      // libjpeg met the end of the data (and made up an EOI)
    int counted_scan;        // the last scan whose blocks are in scan_blocks
    std::uint64_t scan_blocks;
    char message[JMSG_LENGTH_MAX];
};

Session* SessionOf(j_common_ptr cinfo) {
    // libjpeg hands its callbacks the decompressor, which is the session's
    // first member.
    return reinterpret_cast<Session*>(cinfo);
}

[[noreturn]] void OnError(j_common_ptr cinfo) {
    Session* s = SessionOf(cinfo);
    s->stop = Stop::LibraryError;
    cinfo->err->format_message(cinfo, s->message);
    std::longjmp(s->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
    // Warnings (level -1) are counted, not printed: damaged data is read as
    // well as libjpeg can. Trace messages are dropped.
    if (level >= 0) return;
    cinfo->err->num_warnings++;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) SessionOf(cinfo)->premature_end = true;
}

// The scans are counted from their headers before decoding starts; this
// holds the decoder to the same limits scan by scan, as libjpeg sees them.
void OnProgress(j_common_ptr cinfo) {
    Session* s = SessionOf(cinfo);
    const j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        s->stop = Stop::TooManyScans;
        std::longjmp(s->jump, 1);
    }
    if (d->input_scan_number != s->counted_scan && d->comps_in_scan > 0) {
        s->counted_scan = d->input_scan_number;
        s->scan_blocks += d->comps_in_scan == 1
                              ? std::uint64_t{d->cur_comp_info[0]->width_in_blocks} * d->cur_comp_info[0]->height_in_blocks
                              : std::uint64_t{d->MCUs_per_row} * d->MCU_rows_in_scan * static_cast<unsigned>(d->blocks_in_MCU);
        if (s->scan_blocks > kMaxScanBlocks) {
            s->stop = Stop::TooMuchWork;
            std::longjmp(s->jump, 1);
        }
    }
}

// Header and markers; the output colour space is chosen here, colour
// pictures in the canvas's own pixel layout. Returns false on any libjpeg
// error.
bool ReadHeader(Session* s, const std::uint8_t* data, std::size_t size,
                std::size_t memory_cap, int pixel_bytes) {
    if (setjmp(s->jump)) return false;
    jpeg_create_decompress(&s->cinfo);
    s->created = true;
    s->cinfo.mem->max_memory_to_use = static_cast<long>(memory_cap);
    s->cinfo.progress = &s->progress;
    jpeg_save_markers(&s->cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_mem_src(&s->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&s->cinfo, TRUE);
    switch (s->cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: s->cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: s->cinfo.out_color_space = JCS_CMYK; break;
    default: s->cinfo.out_color_space = pixel_bytes == 3 ? JCS_EXT_BGR : JCS_EXT_BGRX; break;
    }
    return true;
}

// Where source pixel x of source row y lands: dest(x) = base + x * step.
struct RowPlacement {
    std::uint8_t* base;
    std::ptrdiff_t step;
};

// The eight EXIF orientations as maps from the stored w × h pixels to the
// upright canvas: 2 mirrors, 3 turns half round, 4 flips, 5 transposes,
// 6 turns a quarter clockwise, 7 transverses, 8 turns a quarter anticlockwise.
RowPlacement Place(const Canvas& canvas, int orientation, std::int32_t y, std::int32_t w,
                   std::int32_t h) {
    const std::ptrdiff_t down = canvas.RowStep();
    const std::ptrdiff_t right = canvas.PixelBytes();
    switch (orientation) {
    case 2: return {canvas.Row(y) + std::ptrdiff_t{w - 1} * right, -right};
    case 3: return {canvas.Row(h - 1 - y) + std::ptrdiff_t{w - 1} * right, -right};
    case 4: return {canvas.Row(h - 1 - y), right};
    case 5: return {canvas.Row(0) + std::ptrdiff_t{y} * right, down};
    case 6: return {canvas.Row(0) + std::ptrdiff_t{h - 1 - y} * right, down};
    case 7: return {canvas.Row(w - 1) + std::ptrdiff_t{h - 1 - y} * right, -down};
    case 8: return {canvas.Row(w - 1) + std::ptrdiff_t{y} * right, -down};
    default: return {canvas.Row(y), right};
    }
}

// One decoded row into the canvas, one function a colour space and pixel
// size (N = 4 with an opaque alpha byte, N = 3 without), chosen once a
// picture.
using PutRow = void (*)(const std::uint8_t* in, std::int32_t width, RowPlacement out);

template <int N>
void PutAlpha(std::uint8_t* px) {
    if constexpr (N == 4) px[3] = 255;
}

template <int N>
void PutGreyRow(const std::uint8_t* in, std::int32_t width, RowPlacement out) {
    std::uint8_t* px = out.base;
    for (std::int32_t x = 0; x < width; ++x, px += out.step) {
        px[0] = px[1] = px[2] = in[x];
        PutAlpha<N>(px);
    }
}

// libjpeg's colour output in the canvas's own layout (BGRX or BGR).
template <int N>
void PutColourRow(const std::uint8_t* in, std::int32_t width, RowPlacement out) {
    std::uint8_t* px = out.base;
    for (std::int32_t x = 0; x < width; ++x, px += out.step, in += N) {
        px[0] = in[0];
        px[1] = in[1];
        px[2] = in[2];
        PutAlpha<N>(px);
    }
}

// Adobe writes CMYK inverted (255 means no ink), so there R = C * K / 255,
// G = M * K / 255, B = Y * K / 255; plain CMYK gives R = (255 - C)(255 - K)
// / 255 and so on. Both round to nearest.
template <int N>
void PutInvertedCmykRow(const std::uint8_t* in, std::int32_t width, RowPlacement out) {
    std::uint8_t* px = out.base;
    for (std::int32_t x = 0; x < width; ++x, px += out.step, in += 4) {
        const unsigned k = in[3];
        px[0] = static_cast<std::uint8_t>((in[2] * k + 127) / 255);
        px[1] = static_cast<std::uint8_t>((in[1] * k + 127) / 255);
        px[2] = static_cast<std::uint8_t>((in[0] * k + 127) / 255);
        PutAlpha<N>(px);
    }
}

template <int N>
void PutPlainCmykRow(const std::uint8_t* in, std::int32_t width, RowPlacement out) {
    std::uint8_t* px = out.base;
    for (std::int32_t x = 0; x < width; ++x, px += out.step, in += 4) {
        const unsigned white = 255 - in[3];
        px[0] = static_cast<std::uint8_t>(((255 - in[2]) * white + 127) / 255);
        px[1] = static_cast<std::uint8_t>(((255 - in[1]) * white + 127) / 255);
        px[2] = static_cast<std::uint8_t>(((255 - in[0]) * white + 127) / 255);
        PutAlpha<N>(px);
    }
}

template <int N>
PutRow RowWriterFor(J_COLOR_SPACE out_space, bool adobe) {
    switch (out_space) {
    case JCS_GRAYSCALE: return PutGreyRow<N>;
    case JCS_CMYK: return adobe ? PutInvertedCmykRow<N> : PutPlainCmykRow<N>;
    default: return PutColourRow<N>;
    }
}

PutRow RowWriter(J_COLOR_SPACE out_space, bool adobe, int pixel_bytes) {
    return pixel_bytes == 3 ? RowWriterFor<3>(out_space, adobe) : RowWriterFor<4>(out_space, adobe);
}

bool ReadPixels(Session* s, Canvas* canvas, int orientation) {
    if (setjmp(s->jump)) return false;
    jpeg_decompress_struct* cinfo = &s->cinfo;
    jpeg_start_decompress(cinfo);
    const std::int32_t w = static_cast<std::int32_t>(cinfo->output_width);
    const std::int32_t h = static_cast<std::int32_t>(cinfo->output_height);
    if (orientation == 1 && cinfo->out_color_space == JCS_EXT_BGR) {
        // libjpeg's rows are the canvas's own: decoded in place.
        while (cinfo->output_scanline < cinfo->output_height) {
            const std::int32_t y = static_cast<std::int32_t>(cinfo->output_scanline);
            JSAMPROW in_place = canvas->Row(y);
            if (jpeg_read_scanlines(cinfo, &in_place, 1) != 1) break;
            canvas->RowsFinal(y, y + 1);
        }
        return true;
    }
    const PutRow put = RowWriter(cinfo->out_color_space, cinfo->saw_Adobe_marker, canvas->PixelBytes());
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
        cinfo->output_width * static_cast<JDIMENSION>(cinfo->output_components), 1);
    while (cinfo->output_scanline < cinfo->output_height) {
        const std::int32_t y = static_cast<std::int32_t>(cinfo->output_scanline);
        if (jpeg_read_scanlines(cinfo, row, 1) != 1) break;
        put(row[0], w, Place(*canvas, orientation, y, w, h));
        // A stored row fills one upright row unless the picture is turned.
        if (orientation <= 2) canvas->RowsFinal(y, y + 1);
        else if (orientation <= 4) canvas->RowsFinal(h - 1 - y, h - y);
    }
    // jpeg_finish_decompress is skipped on purpose: it would read (and
    // complain about) whatever follows the last scan.
    return true;
}

int FindOrientation(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        int orientation = ExifOrientation(m->data, m->data_length);
        if (orientation != 1) return orientation;
    }
    return 1;
}

struct SessionGuard {
    Session* s;
    ~SessionGuard() {
        if (s->created) jpeg_destroy_decompress(&s->cinfo);
    }
};

}  // namespace

bool IsJpeg(const std::uint8_t* data, std::size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

ReadStatus ReadJpeg(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                    Canvas& canvas) {
    static_assert(sizeof(JSAMPLE) == 1);
    Session s;
    std::memset(&s, 0, sizeof s);
    s.cinfo.err = jpeg_std_error(&s.err);
    s.err.error_exit = OnError;
    s.err.emit_message = OnMessage;
    s.progress.progress_monitor = OnProgress;
    SessionGuard guard{&s};

    auto failure = [&s]() -> ReadStatus {
        if (s.stop == Stop::TooManyScans) return {DecodeError::Unsupported, kTooManyScans};
        if (s.stop == Stop::TooMuchWork) return {DecodeError::Unsupported, kTooMuchWork};
        if (s.err.msg_code == JERR_OUT_OF_MEMORY || s.err.msg_code == JERR_NO_BACKING_STORE)
            return {DecodeError::OutOfMemory, "The JPEG file needs more working memory than allowed."};
        switch (s.err.msg_code) {
        case JERR_BAD_PRECISION:
        case JERR_SOF_UNSUPPORTED:
        case JERR_ARITH_NOTIMPL:
        case JERR_CONVERSION_NOTIMPL:
        case JERR_NOT_COMPILED:
            // 12-bit and lossless files, for instance: valid, but not read.
            return {DecodeError::Unsupported, std::string("The JPEG file is of a kind that is not read: ") + s.message + "."};
        default: break;
        }
        if (s.err.msg_code == JERR_IMAGE_TOO_BIG)
            return {DecodeError::TooLarge, "The JPEG picture is larger than libjpeg reads (65,500 pixels a side)."};
        if (s.premature_end || s.err.msg_code == JERR_INPUT_EMPTY)
            return {DecodeError::Truncated, "The JPEG file ends before its picture begins."};
        return {DecodeError::Corrupt, std::string("The JPEG data is damaged: ") + s.message + "."};
    };

    // Coefficient buffers of a file of several scans are the big allocation
    // libjpeg makes: 2 bytes a sample, up to 4 components at full size. They
    // may take as much as the pixels of a picture at the limit, not more,
    // which leaves out only full-resolution colour at the largest sizes.
    const std::size_t memory_cap = static_cast<std::size_t>(limits.max_pixels) * 4 + (std::size_t{64} << 20);
    // A cut inside a table or scan header after the first scan is left
    // out, so the decoder ends cleanly after the last whole scan.
    const JpegWalk walk = WalkJpeg(data, size);
    if (!ReadHeader(&s, data, walk.usable_bytes, memory_cap, canvas.PixelBytes())) return failure();

    const jpeg_decompress_struct& cinfo = s.cinfo;
    const int components = cinfo.num_components;
    if (!((cinfo.jpeg_color_space == JCS_GRAYSCALE && components == 1) ||
          ((cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB) && components == 3) ||
          ((cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) && components == 4)))
        return {DecodeError::Unsupported, "The JPEG file uses a colour layout that is not read."};

    const std::int64_t w = cinfo.image_width, h = cinfo.image_height;
    if (w == 0 || h == 0) return {DecodeError::Corrupt, "The JPEG file declares an empty picture."};
    const int orientation = FindOrientation(cinfo);
    const bool turned = orientation >= 5;
    if (const DecodeError e = CheckSize(w, h, limits); e != DecodeError::None)
        return SizeRefusal(e, turned ? h : w, turned ? w : h, "The JPEG picture is larger than allowed.");
    if (walk.scans > kMaxScans) return {DecodeError::Unsupported, kTooManyScans};
    if (walk.scan_blocks > kMaxScanBlocks) return {DecodeError::Unsupported, kTooMuchWork};

    DecodeError made = canvas.Allocate(static_cast<std::int32_t>(turned ? h : w),
                                       static_cast<std::int32_t>(turned ? w : h));
    if (made != DecodeError::None) return {made, "There is not enough memory for the picture."};

    if (!ReadPixels(&s, &canvas, orientation)) return failure();
    ReadStatus ok;
    if (s.premature_end)
        ok.detail = "The JPEG file ends early; the missing part is grey.";
    else if (s.err.num_warnings > 0)
        ok.detail = "Parts of the JPEG data are damaged and may look wrong.";
    return ok;
}

}  // namespace platform::picture
