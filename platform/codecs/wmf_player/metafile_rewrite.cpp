#include "metafile_rewrite.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace wmf_player {

namespace {

constexpr unsigned kSetMapMode = 0x0103;
constexpr unsigned kSetViewportOrg = 0x020D;
constexpr unsigned kOffsetViewportOrg = 0x0211;
constexpr unsigned kSetWindowOrg = 0x020B;
constexpr unsigned kSetWindowExt = 0x020C;
constexpr unsigned kCreateFontIndirect = 0x02FB;
constexpr unsigned kMmText = 1;
// A font's character height is about 0.87 of its cell height (characters
// and their internal leading) in the common faces.
constexpr double kEmPerCell = 0.87;

void PutU16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    PutU16(b, v & 0xFFFF);
    PutU16(b, v >> 16);
}
void SetU16(std::uint8_t* p, unsigned v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::vector<std::uint8_t> RewriteForPlayer(const std::uint8_t* data, const platform::wmf::Layout& layout) {
    std::vector<std::uint8_t> out(data + layout.header_offset, data + layout.records_offset);
    // The window that the picture starts with: SetWindowOrg (y, x) and SetWindowExt (y, x).
    const platform::wmf::Window& w = layout.window;
    for (auto [function, y, x] : {std::tuple{kSetWindowOrg, w.org_y, w.org_x}, std::tuple{kSetWindowExt, w.ext_y, w.ext_x}}) {
        PutU32(out, 5);
        PutU16(out, function);
        PutU16(out, static_cast<unsigned>(y) & 0xFFFF);
        PutU16(out, static_cast<unsigned>(x) & 0xFFFF);
    }
    const std::size_t first = out.size();
    out.insert(out.end(), data + layout.records_offset, data + layout.records_end);
    for (std::size_t at = first; at + 6 <= out.size();) {
        std::uint32_t words;
        std::memcpy(&words, out.data() + at, 4);  // checked by the scan: >= 3 and inside
        const unsigned function = out[at + 4] | out[at + 5] << 8;
        std::uint8_t* params = out.data() + at + 6;
        const std::size_t param_words = words - 3;
        if (function == kSetMapMode && param_words >= 1) SetU16(params, kMmText);
        if ((function == kSetViewportOrg || function == kOffsetViewportOrg) && param_words >= 2) {
            SetU16(params, 0);
            SetU16(params + 2, 0);
        }
        // The player keeps only a height's size, so a cell height (positive)
        // is turned into the character height (negative) it stands for.
        if (function == kCreateFontIndirect && param_words >= 1) {
            const int height = static_cast<std::int16_t>(params[0] | params[1] << 8);
            if (height > 0) SetU16(params, static_cast<unsigned>(-std::max(1, static_cast<int>(height * kEmPerCell + 0.5))) & 0xFFFF);
        }
        if (function == 0) break;
        at += std::size_t{words} * 2;
    }
    // An EOF record when the data simply ended.
    if (layout.records_end == 0 || out.size() < 6 || !(out[out.size() - 2] == 0 && out[out.size() - 1] == 0 &&
                                                       out[out.size() - 6] == 3)) {
        PutU32(out, 3);
        PutU16(out, 0);
    }
    // The standard header: the file's size in words, and a largest record of
    // at least the window records' five words.
    std::uint8_t* header = out.data();
    const std::uint32_t file_words = static_cast<std::uint32_t>(out.size() / 2);
    std::memcpy(header + 6, &file_words, 4);
    const std::uint32_t max_words = std::max<std::uint32_t>(layout.max_record_words, 5);
    std::memcpy(header + 12, &max_words, 4);
    return out;
}

}  // namespace wmf_player
