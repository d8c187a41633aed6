// A walk over a JPEG file's marker segments that decodes nothing: the frame
// and every scan, to know the work of decoding the file before libjpeg
// starts it, and where data cut short stops being whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::picture {

struct JpegWalk {
    int scans = 0;
    // Blocks of 8 x 8 samples summed over the scans: each scan is a pass
    // over the blocks of its components, however few bytes it takes.
    std::uint64_t scan_blocks = 0;
    // The bytes to hand the decoder. When the data ends inside a marker
    // segment after a scan (a table or scan header cut short), the segment
    // is left out, so that the decoder meets the end cleanly between scans
    // and shows the scans it has; otherwise all of the data.
    std::size_t usable_bytes = 0;
};

// Reads markers the way libjpeg does: bytes between segments are skipped,
// fill bytes before a marker are allowed, and a scan's entropy-coded data
// runs to the next marker other than a restart. Stops at the end of the
// image, at a segment that cannot be read, or at the end of the data.
JpegWalk WalkJpeg(const std::uint8_t* data, std::size_t size);

}  // namespace platform::picture
