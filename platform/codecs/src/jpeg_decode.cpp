// JPEG through libjpeg-turbo's libjpeg API. libjpeg reports errors by
// longjmp, so every call into it happens inside one of the two steps below
// (ReadHeader, ReadPixels), each with its own setjmp and nothing alive in its
// frame that has a destructor. The C++ side (the canvas, the result) lives
// in the caller, which no longjmp crosses.

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "core/bands.h"
#include "jpeg_bands.h"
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

// Rows [first, end) of the stored picture: all of them, or one thread's band.
struct Band {
    std::int32_t first, end;
};

// Tells the canvas's caller of final rows. On one thread row by row; beside
// other bands in runs of `batch` rows, one thread at a time under `shared`,
// so that the caller is told of few, large ranges, in any order.
class FinalRows {
public:
    FinalRows(const Canvas& canvas, std::mutex* shared, std::int32_t batch)
        : canvas_(&canvas), shared_(shared), batch_(batch) {}

    // Upright row y is final.
    void Add(std::int32_t y) {
        if (first_ == end_) {
            first_ = y;
            end_ = y + 1;
        } else if (y == end_) {
            ++end_;
        } else if (y == first_ - 1) {
            --first_;
        } else {
            Flush();
            first_ = y;
            end_ = y + 1;
        }
        if (end_ - first_ >= batch_) Flush();
    }

    void Flush() {
        if (first_ == end_) return;
        if (shared_ == nullptr) {
            canvas_->RowsFinal(first_, end_);
        } else {
            const std::lock_guard<std::mutex> one_at_a_time(*shared_);
            canvas_->RowsFinal(first_, end_);
        }
        first_ = end_ = 0;
    }

private:
    const Canvas* canvas_;
    std::mutex* shared_;
    std::int32_t batch_;
    std::int32_t first_ = 0, end_ = 0;
};

bool ReadPixels(Session* s, Canvas* canvas, int orientation, Band band, FinalRows* finals) {
    if (setjmp(s->jump)) return false;
    jpeg_decompress_struct* cinfo = &s->cinfo;
    jpeg_start_decompress(cinfo);
    // Skipping decodes the Huffman data of the rows above, and nothing more.
    if (band.first > 0) jpeg_skip_scanlines(cinfo, static_cast<JDIMENSION>(band.first));
    const auto end = static_cast<JDIMENSION>(band.end);
    const std::int32_t w = static_cast<std::int32_t>(cinfo->output_width);
    const std::int32_t h = static_cast<std::int32_t>(cinfo->output_height);
    if (orientation == 1 && cinfo->out_color_space == JCS_EXT_BGR) {
        // libjpeg's rows are the canvas's own: decoded in place.
        while (cinfo->output_scanline < end) {
            const std::int32_t y = static_cast<std::int32_t>(cinfo->output_scanline);
            JSAMPROW in_place = canvas->Row(y);
            if (jpeg_read_scanlines(cinfo, &in_place, 1) != 1) break;
            finals->Add(y);
        }
        finals->Flush();
        return true;
    }
    const PutRow put = RowWriter(cinfo->out_color_space, cinfo->saw_Adobe_marker, canvas->PixelBytes());
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
        cinfo->output_width * static_cast<JDIMENSION>(cinfo->output_components), 1);
    while (cinfo->output_scanline < end) {
        const std::int32_t y = static_cast<std::int32_t>(cinfo->output_scanline);
        if (jpeg_read_scanlines(cinfo, row, 1) != 1) break;
        put(row[0], w, Place(*canvas, orientation, y, w, h));
        // A stored row fills one upright row unless the picture is turned.
        if (orientation <= 2) finals->Add(y);
        else if (orientation <= 4) finals->Add(h - 1 - y);
    }
    finals->Flush();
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

void Prepare(Session* s) {
    std::memset(s, 0, sizeof *s);
    s->cinfo.err = jpeg_std_error(&s->err);
    s->err.error_exit = OnError;
    s->err.emit_message = OnMessage;
    s->progress.progress_monitor = OnProgress;
}

// Pictures whose bands come out as libjpeg's one pass gives them, as the
// tests show for each case: one sequential Huffman scan, greyscale or
// three components with at most 2 x 2 luma samples to one of chroma, and
// rows written whole (no quarter turn).
bool ReadableInBands(jpeg_decompress_struct& cinfo, int scans, int orientation) {
    if (scans != 1 || cinfo.progressive_mode || cinfo.arith_code || jpeg_has_multiple_scans(&cinfo) ||
        orientation > 4)
        return false;
    const jpeg_component_info* c = cinfo.comp_info;
    auto full = [](const jpeg_component_info& k) { return k.h_samp_factor == 1 && k.v_samp_factor == 1; };
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) return cinfo.num_components == 1 && full(c[0]);
    if (cinfo.jpeg_color_space != JCS_YCbCr && cinfo.jpeg_color_space != JCS_RGB) return false;
    return cinfo.num_components == 3 && c[0].h_samp_factor <= 2 && c[0].v_samp_factor <= 2 && full(c[1]) &&
           full(c[2]);
}

// The bands to read a picture in: ReadJpeg's own choice by size and
// threads, or the caller's; {0, height} for one thread.
std::vector<std::int32_t> BandsFor(jpeg_decompress_struct& cinfo, int scans, int orientation,
                                   const std::vector<std::int32_t>& asked) {
    const auto h = static_cast<std::int32_t>(cinfo.image_height);
    const std::vector<std::int32_t> one{0, h};
    if (!ReadableInBands(cinfo, scans, orientation)) return one;
    const std::int32_t imcu_rows = cinfo.max_v_samp_factor * DCTSIZE;
    if (!asked.empty()) {
        bool usable = asked.size() >= 2 && asked.front() == 0 && asked.back() == h;
        for (std::size_t k = 1; usable && k < asked.size(); ++k)
            usable = asked[k] > asked[k - 1] && (k + 1 == asked.size() || asked[k] % imcu_rows == 0);
        return usable ? asked : one;
    }
    if (std::int64_t{cinfo.image_width} * h < kMinPixelsForBands) return one;
    // Skipping costs about 0.55 of decoding a colour photo's rows and 0.65
    // of a greyscale one's (libjpeg-turbo 2.1, 24 Mpx at quality 92).
    const double skip_share = cinfo.num_components == 1 ? 0.65 : 0.55;
    // One core is left to what runs beside the decode (the convert's writer,
    // the scale's output file): on three cores two bands beat three.
    return JpegBandEdges(h, imcu_rows, skip_share, std::min(core::ThreadsAllowed() - 1, kMaxJpegBands));
}

// Final rows are told in runs of about this many bytes.
constexpr std::int64_t kFinalBatchBytes = std::int64_t{512} << 10;

struct BandsRead {
    bool ok = false;  // every band was read
    bool premature_end = false;
    bool warned = false;
};

// Each band on a thread of its own (the first on this one), each with its
// own decompressor over the same bytes. Bands whose thread cannot be
// started run here after the first.
BandsRead ReadBands(const std::uint8_t* data, std::size_t size, std::size_t memory_cap, Canvas& canvas,
                    int orientation, const std::vector<std::int32_t>& edges) {
    const std::size_t count = edges.size() - 1;
    const auto sessions = std::make_unique<Session[]>(count);
    std::vector<SessionGuard> guards;
    guards.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        Prepare(&sessions[k]);
        guards.push_back({&sessions[k]});
    }
    std::mutex finals_lock;
    const std::int32_t batch = static_cast<std::int32_t>(
        std::max<std::int64_t>(1, kFinalBatchBytes / (std::int64_t{canvas.Width()} * canvas.PixelBytes())));
    std::vector<char> read(count, 0);
    auto run = [&](std::size_t k) {
        Session* s = &sessions[k];
        FinalRows finals(canvas, &finals_lock, batch);
        read[k] = ReadHeader(s, data, size, memory_cap, canvas.PixelBytes()) &&
                  ReadPixels(s, &canvas, orientation, {edges[k], edges[k + 1]}, &finals);
    };
    std::vector<std::thread> threads;
    threads.reserve(count - 1);
    try {
        for (std::size_t k = 1; k < count; ++k) threads.emplace_back(run, k);
    } catch (const std::system_error&) {
        // Too few threads to be had: the rest run here.
    }
    run(0);
    for (std::size_t k = threads.size() + 1; k < count; ++k) run(k);
    for (std::thread& t : threads) t.join();

    BandsRead result;
    result.ok = true;
    for (std::size_t k = 0; k < count; ++k) {
        result.ok = result.ok && read[k];
        result.premature_end = result.premature_end || sessions[k].premature_end;
        result.warned = result.warned || sessions[k].err.num_warnings > 0;
    }
    return result;
}

}  // namespace

bool IsJpeg(const std::uint8_t* data, std::size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

ReadStatus ReadJpeg(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                    Canvas& canvas) {
    return ReadJpegInBands(data, size, limits, canvas, {});
}

ReadStatus ReadJpegInBands(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits,
                           Canvas& canvas, const JpegBandChoice& choice) {
    static_assert(sizeof(JSAMPLE) == 1);
    Session s;
    Prepare(&s);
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

    auto read = [](bool premature_end, bool warned) {
        ReadStatus ok;
        if (premature_end)
            ok.detail = "The JPEG file ends early; the missing part is grey.";
        else if (warned)
            ok.detail = "Parts of the JPEG data are damaged and may look wrong.";
        return ok;
    };
    const std::vector<std::int32_t> edges = BandsFor(s.cinfo, walk.scans, orientation, choice.edges);
    if (choice.bands_used != nullptr) *choice.bands_used = static_cast<int>(edges.size() - 1);
    if (edges.size() > 2) {
        // The last band's decoder has met all the data the one pass would,
        // so its warnings are all of them. A band that fails leaves the
        // picture to the one pass, which fails with its own error.
        const BandsRead bands = ReadBands(data, walk.usable_bytes, memory_cap, canvas, orientation, edges);
        if (bands.ok) return read(bands.premature_end, bands.warned);
    }
    FinalRows finals(canvas, nullptr, 1);
    if (!ReadPixels(&s, &canvas, orientation, {0, static_cast<std::int32_t>(h)}, &finals)) return failure();
    return read(s.premature_end, s.err.num_warnings > 0);
}

}  // namespace platform::picture
