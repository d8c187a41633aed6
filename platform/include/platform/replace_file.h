// Saving a file so that its name only ever holds the old content or the
// whole new one: the bytes go to a temporary file beside the target, reach
// the disk and are renamed over it. Every save of both programs and the tool
// goes through here.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// The new content as pieces written back to back (headers, then pixels).
using FilePiece = std::span<const std::uint8_t>;

// Whether ReplaceFile could write FileName, without creating or emptying
// anything. A symbolic link is followed (to the file it names, which must
// exist); what is there must be a regular file that opens for writing, or
// nothing; either way the folder must take a new file. On false, `why`
// (when given) receives the cause in plain words.
bool CanReplaceFile(const std::string& FileName, std::string* why = nullptr);

// Makes `pieces` the whole content of FileName, checked as CanReplaceFile
// does. A symbolic link stays a link and the file it names gets the content;
// a replaced file keeps its permission bits, a new one gets the umask's. On
// false nothing at the path has changed and no temporary file is left: a
// full disk, a file-size limit (which would otherwise end the process by
// SIGXFSZ) or a folder taken away all come back as false with `why` set,
// for example "cannot write /x/out.bmp: File too large".
bool ReplaceFile(const std::string& FileName, std::span<const FilePiece> pieces,
                 std::string* why = nullptr);

}  // namespace platform
