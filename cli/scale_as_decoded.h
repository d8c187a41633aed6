// vscale scale's result made while its picture is still decoded: as the
// decoder reports source rows final (in any order), each band of the
// result whose source rows are all final is filled on the engine's threads.
// On a RAM disk the result is made straight in the output's temporary file,
// mapped, each band giving itself its pages as it starts (on a RAM disk,
// writing the file would copy it under one lock, one page after the other).
// Elsewhere each band is handed to a writer (OutputAsDecoded) that puts it
// at its place in the temporary file and starts its way to the disk. The
// disk thus takes the result almost from the start; the save then writes
// the headers and what is left, syncs and renames, as it always does.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <tbb/task_group.h>

#include "output_as_decoded.h"
#include "platform/replace_file.h"
#include "scale/scale_in_bands.h"
#include "scale/surface.h"

namespace cli {

class ScaleAsDecoded final : public scale::PixelsFinal {
public:
    // For methods that ScaleInBands cuts into bands.
    ScaleAsDecoded(std::string path, std::int32_t method)
        : path_(path), method_(method), writer_(std::move(path)) {}
    // Waits for the bands in flight; a result not saved goes with its file.
    ~ScaleAsDecoded() noexcept override;
    ScaleAsDecoded(const ScaleAsDecoded&) = delete;
    ScaleAsDecoded& operator=(const ScaleAsDecoded&) = delete;

    // For the load's PictureSized: the picture's size and the result's;
    // opens the output's file in place or starts the writer. Once only.
    void Start(std::int32_t width, std::int32_t height, std::int32_t resultWidth,
               std::int32_t resultHeight);
    // Source bytes final: whole rows, in any order, from any decoding thread.
    void Final(std::span<const std::uint8_t> bytes, std::size_t offset) override;
    // The load failed: no band starts any more, and those running end
    // before the source's pixels go.
    void Abandoned() override;

    // After a load that succeeded: every row of `picture` is final. Fills
    // the bands still to fill and waits for all. False when the result
    // could not be made this way (not started, refused by the engine, out of
    // memory): the caller then scales and saves as it always did, which
    // also words a refusal.
    bool Finish(const scale::ClsDIB& picture);
    // The time the engine worked: making the result and its tables, then
    // every stretch of time in which some band was being filled. The waits
    // for the decoder between bands are left out.
    double EngineMilliseconds() const;
    // Saves the result made by Finish.
    bool Save(std::string* why);

private:
    // With mutex_ held.
    void StartEngine(const std::uint8_t* sourcePixels);
    void PlanBands(const std::uint8_t* sourcePixels);
    void MarkFinal(std::int32_t row0, std::int32_t row1);
    void RunBand(std::size_t band);
    bool MadeInPlace() const { return inPlace_.Bytes() != nullptr; }
    // Around each stretch of the engine's work, for EngineMilliseconds.
    void WorkBegins();
    void WorkEnds();

    std::string path_;
    std::int32_t method_;
    // The engine's working time: busy_ so far, and since busySince_ while
    // workRunning_ is above 0.
    std::mutex busyMutex_;
    int workRunning_ = 0;
    std::chrono::steady_clock::time_point busySince_;
    std::chrono::steady_clock::duration busy_{};
    // The output's file when the result is made in it (it is then mapped);
    // before the result, whose pixels it holds, and without a writer.
    platform::FileReplacement inPlace_;
    // Before the writer, which writes from it until it ends.
    scale::ClsDIB result_;
    OutputAsDecoded writer_;
    std::mutex writerMutex_;  // the writer takes bands one at a time

    std::mutex mutex_;
    bool started_ = false;
    bool engineReady_ = false;
    bool failed_ = false;
    std::int32_t width_ = 0, height_ = 0, resultWidth_ = 0, resultHeight_ = 0;
    std::size_t stride_ = 0;
    const std::uint8_t* source_ = nullptr;
    std::vector<std::uint8_t> rowFinal_;       // per source row
    std::vector<std::int32_t> rowsMissing_;    // per band: its source rows not final yet
    std::vector<std::size_t> bandsOfRowStart_; // bands reading source row r:
    std::vector<std::uint32_t> bandsOfRow_;    // [bandsOfRowStart_[r], [r + 1])
    scale::ScaleInBands bands_;
    tbb::task_group tasks_;
};

}  // namespace cli
