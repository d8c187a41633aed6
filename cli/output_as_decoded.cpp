#include "output_as_decoded.h"

#include <system_error>

namespace cli {

namespace {

// Bands handed to the writer: small enough that little is left to write
// once the decoder ends, large enough that the writes stay few.
constexpr std::size_t kBandBytes = std::size_t{2} << 20;

}  // namespace

void OutputAsDecoded::Start(std::int32_t width, std::int32_t height) {
    if (writer_.joinable()) return;
    const std::int64_t stride = scale::CalcWidthBytes(width, 24);
    const std::int64_t pixels = stride * height;
    // No surface is made whose pixels pass 31 bits.
    if (stride <= 0 || height <= 0 || pixels > INT32_MAX) return;
    const std::size_t size = scale::ClsDIB::BMPPixelOffset(24) + std::size_t(pixels);
    try {
        writer_ = std::thread([this, size] { WriteBands(size); });
    } catch (const std::system_error&) {
        // No thread: the save writes everything, as it always did.
    }
}

void OutputAsDecoded::Final(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (!writer_.joinable() || bytes.empty()) return;
    if (pending_.size > 0 && bytes.data() + bytes.size() == pending_.bytes) {
        pending_ = {bytes.data(), pending_.size + bytes.size(), offset};
    } else if (pending_.size > 0 && pending_.bytes + pending_.size == bytes.data()) {
        pending_.size += bytes.size();
    } else {
        Hand(pending_);
        pending_ = {bytes.data(), bytes.size(), offset};
    }
    if (pending_.size >= kBandBytes) {
        Hand(pending_);
        pending_ = {};
    }
}

void OutputAsDecoded::Hand(const Part& part) {
    if (part.size == 0) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(part);
    }
    handed_.notify_one();
}

void OutputAsDecoded::WriteBands(std::size_t fileSize) {
    opened_ = file_.OpenForWrites(path_, fileSize);
    const std::size_t pixelsAt = scale::ClsDIB::BMPPixelOffset(24);
    for (;;) {
        Part part;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            handed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            part = queue_.front();
            queue_.pop_front();
        }
        // After a failure the rest is only taken off the queue.
        if (opened_ && !failed_ && !file_.Write(pixelsAt + part.offset, {part.bytes, part.size}, &why_)) {
            failed_ = true;
        }
    }
}

void OutputAsDecoded::Abandoned() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
    }
    pending_ = {};
    StopWriter();
}

void OutputAsDecoded::StopWriter() {
    if (!writer_.joinable()) return;
    Hand(pending_);
    pending_ = {};
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    handed_.notify_one();
    writer_.join();
}

bool OutputAsDecoded::Save(const scale::ClsDIB& surface, std::string* why) {
    StopWriter();
    if (failed_) {
        if (why != nullptr) *why = why_;
        return false;
    }
    if (!opened_ || file_.Size() != surface.BMPFileSize()) return surface.SaveBMP(path_, why);
    opened_ = false;  // committed or failed, it is used up
    return surface.SaveBMP(file_, why);
}

}  // namespace cli
