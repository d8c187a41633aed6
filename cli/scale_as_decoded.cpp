/*
 * Fills bands of the scaled result while the source is still being decoded. Start fixes the sizes
 * and chooses between a mapped output file and the writer; the first reported bytes start the
 * engine, and a band becomes a task once its last source row is final. Finish reports the
 * remaining rows and waits, and Save follows only if it returned true. mutex_ guards the row
 * bookkeeping and failed_, while bands are filled outside it. Any failure sets failed_, which
 * makes Finish return false so that the caller can scale the ordinary way.
 */
#include "scale_as_decoded.h"

#include <new>

namespace cli {

ScaleAsDecoded::~ScaleAsDecoded() noexcept {
    // Bands still running use the result and the writer, so they have to end before either goes.
    tasks_.wait();
    writer_.Abandoned();  // a saved file is already committed
}

void ScaleAsDecoded::Start(std::int32_t width, std::int32_t height, std::int32_t resultWidth,
                           std::int32_t resultHeight) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (started_) return;
    const std::int32_t stride = scale::CalcWidthBytes(width, 24);
    if (stride <= 0 || height <= 0) return;
    try {
        // Allocated before started_ is set: if memory runs out, the object stays unstarted, Final
        // ignores its calls and Finish returns false.
        rowFinal_.assign(std::size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    started_ = true;
    width_ = width;
    height_ = height;
    stride_ = std::size_t(stride);
    resultWidth_ = resultWidth;
    resultHeight_ = resultHeight;
    const std::int64_t resultStride = scale::CalcWidthBytes(resultWidth, 24);
    const std::int64_t resultPixels = resultStride * resultHeight;
    // No surface is made whose pixels pass 31 bits; the file system decides
    // whether the result is made in place.
    if (resultStride > 0 && resultHeight > 0 && resultPixels <= INT32_MAX &&
        inPlace_.OpenInParts(path_, scale::ClsDIB::BMPPixelOffset(24) + std::size_t(resultPixels))) {
        result_.PlaceNextPixels({inPlace_.Bytes(), inPlace_.Size()}, scale::ClsDIB::BMPPixelOffset(24));
    } else {
        writer_.Start(resultWidth, resultHeight);
    }
}

void ScaleAsDecoded::StartEngine(const std::uint8_t* sourcePixels) {
    // Making the result and its tables is the engine's work too.
    WorkBegins();
    PlanBands(sourcePixels);
    WorkEnds();
}

void ScaleAsDecoded::PlanBands(const std::uint8_t* sourcePixels) {
    source_ = sourcePixels;
    const core::ConstView source{sourcePixels, width_, height_, std::int64_t(stride_),
                                 core::PixelFormat::Bgr24};
    try {
        scale::ScaleRefusal why;
        if (!bands_.Start(method_, result_, source, resultWidth_, resultHeight_, why)) {
            failed_ = true;
            return;
        }
        // Which bands read each source row, and how many rows each still lacks.
        const std::size_t bands = bands_.Bands();
        rowsMissing_.assign(bands, 0);
        // Counts go one place up so that the running sum turns them into start positions. With
        // bands reading rows [0, 3) and [2, 4) of 4, the counts are 0 1 1 2 1 and the starts 0 1 2
        // 4 5; row 2 then owns entries [2, 4), naming bands 0 and 1.
        bandsOfRowStart_.assign(std::size_t(height_) + 1, 0);
        for (std::size_t b = 0; b < bands; ++b) {
            const scale::RowSpan rows = bands_.SourceRows(b);
            rowsMissing_[b] = rows.end - rows.begin;
            for (std::int32_t r = rows.begin; r < rows.end; ++r) ++bandsOfRowStart_[std::size_t(r) + 1];
        }
        for (std::size_t r = 0; r < std::size_t(height_); ++r) {
            bandsOfRowStart_[r + 1] += bandsOfRowStart_[r];
        }
        bandsOfRow_.resize(bandsOfRowStart_.back());
        // A separate copy serves as write positions, so the starts themselves stay intact for
        // MarkFinal.
        std::vector<std::size_t> next(bandsOfRowStart_.begin(), bandsOfRowStart_.end() - 1);
        for (std::size_t b = 0; b < bands; ++b) {
            const scale::RowSpan rows = bands_.SourceRows(b);
            for (std::int32_t r = rows.begin; r < rows.end; ++r) {
                bandsOfRow_[next[std::size_t(r)]++] = std::uint32_t(b);
            }
        }
    } catch (const std::bad_alloc&) {
        failed_ = true;
        return;
    }
    engineReady_ = true;
}

void ScaleAsDecoded::MarkFinal(std::int32_t row0, std::int32_t row1) {
    for (std::int32_t r = row0; r < row1; ++r) {
        // A row may be reported twice, at the latest by Finish, which reports them all. Counting
        // it again would start a band too early or take its count past zero.
        if (rowFinal_[std::size_t(r)] != 0) continue;
        rowFinal_[std::size_t(r)] = 1;
        for (std::size_t n = bandsOfRowStart_[std::size_t(r)]; n < bandsOfRowStart_[std::size_t(r) + 1]; ++n) {
            const std::uint32_t band = bandsOfRow_[n];
            // The count reaches zero once, so each band is started once.
            if (--rowsMissing_[band] == 0) tasks_.run([this, band] { RunBand(band); });
        }
    }
}

void ScaleAsDecoded::Final(std::span<const std::uint8_t> bytes, std::size_t offset) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!started_ || failed_ || bytes.empty()) return;
    // `offset` is the distance from the start of the pixel memory, so stepping back by it gives
    // the address of the first source row.
    if (!engineReady_) StartEngine(bytes.data() - offset);
    if (failed_) return;
    // Whole rows are told; a part of a row would wait for the rest.
    const std::size_t first = (offset + stride_ - 1) / stride_;
    const std::size_t end = (offset + bytes.size()) / stride_;
    if (end > std::size_t(height_) || first >= end) return;
    MarkFinal(std::int32_t(first), std::int32_t(end));
}

void ScaleAsDecoded::WorkBegins() {
    const std::lock_guard<std::mutex> lock(busyMutex_);
    // Only the first of several overlapping stretches starts the clock and only the last to end
    // stops it: bands running from 0 to 5 ms and from 3 to 8 ms add 8 ms, not 10.
    if (workRunning_++ == 0) busySince_ = std::chrono::steady_clock::now();
}

void ScaleAsDecoded::WorkEnds() {
    const std::lock_guard<std::mutex> lock(busyMutex_);
    if (--workRunning_ == 0) busy_ += std::chrono::steady_clock::now() - busySince_;
}

void ScaleAsDecoded::RunBand(std::size_t band) {
    const scale::RowSpan rows = bands_.DestRows(band);
    const std::size_t stride = std::size_t(result_.WidthBytes());
    const std::size_t offset = std::size_t(rows.begin) * stride;
    const std::size_t size = std::size_t(rows.end - rows.begin) * stride;
    const std::size_t inFile = scale::ClsDIB::BMPPixelOffset(24) + offset;
    WorkBegins();
    // In the file, a band gives itself its pages first, as a band in memory
    // takes its own on its first stores.
    bool filled = !MadeInPlace() || inPlace_.Reserve(inFile, size);
    if (filled) {
        try {
            bands_.FillBand(band);
        } catch (const std::bad_alloc&) {
            filled = false;
        }
    }
    WorkEnds();
    // The failure is recorded under mutex_, where Final and Finish read it. The band is not passed
    // on, and the caller's fallback makes the whole result anew.
    if (!filled) {
        const std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;
        return;
    }
    if (MadeInPlace()) {
        inPlace_.Release(inFile, size);
        return;
    }
    const std::lock_guard<std::mutex> lock(writerMutex_);
    writer_.Final({result_.DataPtr() + offset, size}, offset);
}

void ScaleAsDecoded::Abandoned() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;
    }
    // Waited for without mutex_, because a band that fails takes it and would otherwise block for
    // ever. failed_ is set beforehand so that Final starts no further band.
    tasks_.wait();
    writer_.Abandoned();
}

bool ScaleAsDecoded::Finish(const scale::ClsDIB& picture) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!started_ || failed_) return false;
        // A reader that told nothing (a BMP) leaves the whole source ready now.
        if (!engineReady_) StartEngine(picture.DataPtr());
        if (failed_) return false;
        // The bands must have read the very pixels that were loaded.
        if (picture.DataPtr() != source_ || picture.Width() != width_ ||
            picture.Height() != height_ || picture.WidthBytes() != std::int32_t(stride_)) {
            // Bands may already have read other memory than this picture's, so their result is
            // given up instead of completed.
            failed_ = true;
        } else {
            // Rows already final are skipped, so this releases just the bands still lacking some.
            MarkFinal(0, height_);
        }
    }
    tasks_.wait();
    // Locked again because a band may have failed during the wait.
    const std::lock_guard<std::mutex> lock(mutex_);
    return !failed_;
}

// To be read after Finish, when no band is running: busy_ is read here without its lock and lacks
// any stretch still open.
double ScaleAsDecoded::EngineMilliseconds() const {
    return std::chrono::duration<double, std::milli>(busy_).count();
}

bool ScaleAsDecoded::Save(std::string* why) {
    return MadeInPlace() ? result_.SaveBMP(inPlace_, why) : writer_.Save(result_, why);
}

}  // namespace cli
