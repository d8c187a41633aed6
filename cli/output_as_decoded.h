// The BMP a command writes while its picture is still decoded: a thread of
// its own opens the output's temporary file once the picture's size is
// known and writes each band of rows into it as soon as the decoder has
// finished the band, at the band's own place in the file (the BMP is
// bottom-up, a JPEG decodes from the top), while the disk already takes
// the bands before it. The save then writes only what is left, syncs and
// renames, as it always does.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "platform/replace_file.h"
#include "scale/surface.h"

namespace cli {

class OutputAsDecoded final : public scale::PixelsFinal {
public:
    explicit OutputAsDecoded(std::string path) : path_(std::move(path)) {}
    // Ends the writer; a file not saved goes with nothing at the path changed.
    ~OutputAsDecoded() override { StopWriter(); }
    OutputAsDecoded(const OutputAsDecoded&) = delete;
    OutputAsDecoded& operator=(const OutputAsDecoded&) = delete;

    // For the load's PictureSized: starts the writer for a 24-bit BMP of
    // this size; once only.
    void Start(std::int32_t width, std::int32_t height);
    // Hands the bytes to the writer once they and their neighbours make a
    // band.
    void Final(std::span<const std::uint8_t> bytes, std::size_t offset) override;
    // Ends the writer before the pixels go; the file goes with this object.
    void Abandoned() override;
    // Saves the loaded `surface`: what the writer has not written goes in,
    // then the file replaces its target. Where the file could not be opened
    // or does not fit, the surface is saved as SaveBMP does (which also
    // reports a cause such as a read-only folder in its own words).
    bool Save(const scale::ClsDIB& surface, std::string* why);

private:
    // Bytes of the pixel memory, `offset` bytes into it.
    struct Part {
        const std::uint8_t* bytes = nullptr;
        std::size_t size = 0;
        std::size_t offset = 0;
    };
    void Hand(const Part& part);
    void WriteBands(std::size_t fileSize);
    void StopWriter();

    std::string path_;
    platform::FileReplacement file_;
    std::thread writer_;
    Part pending_;  // finished bytes not yet handed; the decoding thread's

    std::mutex mutex_;
    std::condition_variable handed_;
    std::deque<Part> queue_;
    bool stopping_ = false;

    // The writer's until it is joined.
    bool opened_ = false;
    bool failed_ = false;
    std::string why_;
};

}  // namespace cli
