// The part of reading a Windows metafile that runs inside the program: the
// headers checked, every record header walked, and the picture's size
// decided. The metafile player runs in a helper process and trusts only
// what this check has let through; the helper repeats the check itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::wmf {

enum class ScanError {
    None,
    NotMetafile,  // neither a placeable key nor a standard header
    Corrupt,      // a header or record that cannot be
    Truncated,    // a record or header that runs past the end of the data
    NoSize,       // nothing tells how large the picture is
};

// Where the metafile's logical window lies when playing starts; it is
// mapped onto the whole picture, and when the file sets its own window
// that one is mapped onto the picture instead.
struct Window {
    std::int32_t org_x = 0, org_y = 0;
    std::int32_t ext_x = 1, ext_y = 1;
};

struct Layout {
    bool placeable = false;
    std::int64_t width = 0, height = 0;  // pixels
    Window window;
    std::size_t header_offset = 0;   // the standard header (0, or 22 after a placeable one)
    std::size_t records_offset = 0;  // the first record
    std::size_t records_end = 0;     // just past the last record read (the EOF record included)
    std::uint32_t max_record_words = 0;
};

// The picture's size:
// - a placeable file: its frame (right - left by bottom - top units) at 96
//   pixels an inch, from the header's units an inch, rounded to the nearest
//   pixel (halves to even), at least 1;
// - a plain file that sets a window extent: that extent taken at 1440 units
//   an inch (twips, as metafile writers without the placeable header use),
//   i.e. 15 units a pixel, at least 1, with the window origin in force
//   there;
// - a plain file that sets no window: one unit a pixel, from (0, 0) to the
//   farthest point that its drawing records reach (text counted one font
//   height down and half a height a character across).
struct ScanResult {
    ScanError error = ScanError::None;
    const char* why = "";  // plain words for a person when error != None
};
ScanResult Scan(const std::uint8_t* data, std::size_t size, Layout& out);

}  // namespace platform::wmf
