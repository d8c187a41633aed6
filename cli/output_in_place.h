// The BMP a command writes, made ready in place while its picture is
// decoded: once the decoder knows the picture's size, a thread of its own
// opens the output's temporary file at the BMP's size (see
// platform::FileReplacement), which on a RAM disk costs about as long as
// writing it would. The result is then made straight in the file.
#pragma once

#include <cstddef>
#include <string>
#include <thread>

#include "platform/replace_file.h"
#include "scale/surface.h"

namespace cli {

class OutputInPlace {
public:
    explicit OutputInPlace(std::string path) : path_(std::move(path)) {}
    ~OutputInPlace() { Wait(); }
    OutputInPlace(const OutputInPlace&) = delete;
    OutputInPlace& operator=(const OutputInPlace&) = delete;

    // Starts opening the file for a 24-bit BMP of this size; once only.
    void Start(std::int32_t width, std::int32_t height);
    // The file made ready, or null when it was not started or could not
    // be opened (the command then saves as it always did, and a cause
    // such as a read-only folder is reported by that save).
    platform::FileReplacement* Ready();

    // Has the next bitmap that `surface` makes placed in the file, when the
    // file is ready.
    void PlaceNextPixels(scale::ClsDIB& surface);
    // Saves `surface`: into the file when it fits the BMP, else as SaveBMP does.
    bool Save(const scale::ClsDIB& surface, std::string* why);

private:
    void Wait();

    std::string path_;
    platform::FileReplacement file_;
    std::thread opening_;
    bool started_ = false;
    bool opened_ = false;
};

}  // namespace cli
