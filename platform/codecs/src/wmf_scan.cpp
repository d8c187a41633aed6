/*
 * Decides whether a metafile's structure holds together and how many pixels its picture takes,
 * without drawing anything. Scan steps over an optional placeable header, checks the standard one,
 * then walks the records up to an EOF record or the end of the data. While no size is known, each
 * record's parameters go to Extend, which widens a Reach; a placeable frame or a window extent
 * makes that unnecessary, but the record lengths are still checked. Layout is meaningful only when
 * the returned error is None, since a failing scan can leave it partly filled.
 */
#include "wmf_scan.h"

#include <algorithm>
#include <cstdlib>

namespace platform::wmf {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableBytes = 22;
constexpr std::size_t kHeaderBytes = 18;

// Record functions that the size decision looks at.
enum : unsigned {
    kEof = 0x0000,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kCreateFontIndirect = 0x02FB,
    kMoveTo = 0x0214,
    kLineTo = 0x0213,
    kSetPixel = 0x041F,
    kRectangle = 0x041B,
    kEllipse = 0x0418,
    kRoundRect = 0x061C,
    kArc = 0x0817,
    kPie = 0x081A,
    kChord = 0x0830,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kPolyPolygon = 0x0538,
    kTextOut = 0x0521,
    kExtTextOut = 0x0A32,
};

unsigned U16(const std::uint8_t* p) { return p[0] | unsigned(p[1]) << 8; }
// The cast through int16_t gives the sign back: the bytes FF FF read as -1, not 65535.
std::int32_t S16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | std::uint32_t(U16(p + 2)) << 16; }

// n / d rounded to the nearest integer, halves to even; n >= 0, d > 0.
std::int64_t RoundedQuotient(std::int64_t n, std::int64_t d) {
    std::int64_t q = n / d;
    const std::int64_t r2 = (n % d) * 2;
    if (r2 > d || (r2 == d && (q & 1) != 0)) ++q;
    return q;
}

// The farthest point that a plain file's drawing reaches, for a file that
// sets no window.
struct Reach {
    std::int64_t x = 0, y = 0;
    std::int64_t font_height = 12;  // the last font made; a guess before any
    void Point(std::int32_t px, std::int32_t py) {
        x = std::max<std::int64_t>(x, px);
        y = std::max<std::int64_t>(y, py);
    }
    void Text(std::int32_t px, std::int32_t py, std::int64_t chars) {
        Point(px, py);
        // Multiplying before halving keeps odd heights exact: 3 characters at height 13 reach 19
        // units, not 18.
        x = std::max(x, px + chars * font_height / 2);
        y = std::max(y, py + font_height);
    }
};

// One record's points (p: its parameters, words: how many).
void Extend(Reach& reach, unsigned function, const std::uint8_t* p, std::size_t words) {
    auto word = [&](std::size_t i) { return S16(p + 2 * i); };
    switch (function) {
    case kCreateFontIndirect:
        // A height may be negative, so its magnitude counts; a zero height leaves the previous one
        // in force.
        if (words >= 1 && word(0) != 0) reach.font_height = std::abs(word(0));
        break;
    case kMoveTo:
    case kLineTo:
        // These records store y before x, hence the swapped indexes.
        if (words >= 2) reach.Point(word(1), word(0));
        break;
    case kSetPixel:
        if (words >= 4) reach.Point(word(3), word(2));
        break;
    case kRectangle:
    case kEllipse:
    case kRoundRect:
    case kArc:
    case kPie:
    case kChord: {
        // The bounding rectangle is the last four words: bottom, right, top, left.
        if (words < 4) break;
        // Counting from the end skips the words that come before the rectangle: a round rectangle
        // of 6 words starts at 2, an arc of 8 words at 4.
        const std::size_t at = function == kRectangle || function == kEllipse ? 0 : words - 4;
        reach.Point(word(at + 3), word(at + 2));
        reach.Point(word(at + 1), word(at));
        break;
    }
    case kPolygon:
    case kPolyline: {
        if (words < 1) break;
        // The stated count is held to the pairs really present: a record of 7 words that claims
        // 100 points yields 3, and a negative count yields none. Points here are stored x first.
        const std::size_t n = std::min<std::size_t>(std::max(word(0), 0), (words - 1) / 2);
        for (std::size_t i = 0; i < n; ++i) reach.Point(word(1 + 2 * i), word(2 + 2 * i));
        break;
    }
    case kPolyPolygon: {
        if (words < 1) break;
        // Capping the polygon count at words - 1 keeps `first` within the record, so the
        // subtraction below cannot wrap.
        const std::size_t polys = std::min<std::size_t>(std::max(word(0), 0), words - 1);
        std::size_t points = 0;
        for (std::size_t i = 0; i < polys; ++i) points += std::max(word(1 + i), 0);
        const std::size_t first = 1 + polys;
        points = std::min(points, (words - first) / 2);
        for (std::size_t i = 0; i < points; ++i) reach.Point(word(first + 2 * i), word(first + 2 * i + 1));
        break;
    }
    case kTextOut: {
        if (words < 1) break;
        const std::int64_t chars = std::max(word(0), 0);
        // The string is padded to whole words: 5 characters fill words 1 to 3, so y is word 4 and
        // x word 5.
        const std::size_t at = 1 + static_cast<std::size_t>((chars + 1) / 2);
        if (words >= at + 2) reach.Text(word(at + 1), word(at), chars);
        break;
    }
    case kExtTextOut:
        if (words >= 3) reach.Text(word(1), word(0), std::max(word(2), 0));
        break;
    default:
        break;
    }
}

}  // namespace

ScanResult Scan(const std::uint8_t* data, std::size_t size, Layout& out) {
    out = Layout{};
    std::size_t at = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    unsigned inch = 0;
    if (size >= 4 && U32(data) == kPlaceableKey) {
        if (size < kPlaceableBytes) return {ScanError::Truncated, "The metafile ends inside its placeable header."};
        left = S16(data + 6);
        top = S16(data + 8);
        right = S16(data + 10);
        bottom = S16(data + 12);
        inch = U16(data + 14);
        if (inch == 0) return {ScanError::Corrupt, "The metafile's header gives 0 units an inch."};
        if (right <= left || bottom <= top)
            return {ScanError::Corrupt, "The metafile's frame is empty or inverted."};
        out.placeable = true;
        at = kPlaceableBytes;
    }

    // Cannot wrap: `at` is 0, or 22 once the size is known to be at least 22.
    if (size - at < kHeaderBytes)
        return {out.placeable ? ScanError::Truncated : ScanError::NotMetafile, "The metafile ends inside its header."};
    const std::uint8_t* h = data + at;
    const unsigned type = U16(h), header_words = U16(h + 2), version = U16(h + 4);
    if ((type != 1 && type != 2) || header_words != 9 || (version != 0x0100 && version != 0x0300))
        return {out.placeable ? ScanError::Corrupt : ScanError::NotMetafile,
                "The metafile's standard header is not one that Windows writes."};
    out.header_offset = at;
    const std::uint32_t file_words = U32(h + 6);
    out.max_record_words = U32(h + 12);
    at += kHeaderBytes;
    out.records_offset = at;
    // Three words is the smallest record, a length and a function. Dividing the bytes left, rather
    // than doubling the claimed words, avoids overflow in the comparison.
    if (out.max_record_words < 3 || out.max_record_words > (size - at) / 2) {
        // A file shorter than its header says was cut; otherwise the header lies.
        if (file_words > (size - out.header_offset) / 2)
            return {ScanError::Truncated, "The metafile ends before the size its header gives."};
        return {ScanError::Corrupt, "The metafile's header claims a largest record that the file cannot hold."};
    }

    Reach reach;
    bool window_set = false;
    Window window;
    std::int32_t org_x = 0, org_y = 0;
    bool ended = false;
    while (at < size) {
        if (size - at < 6) return {ScanError::Truncated, "The metafile ends inside a record."};
        const std::uint32_t words = U32(data + at);
        const unsigned function = U16(data + at + 4);
        // This also guarantees that param_words cannot wrap and that the loop always moves
        // forward.
        if (words < 3) return {ScanError::Corrupt, "A record of the metafile is shorter than its own header."};
        if (words > out.max_record_words)
            return {ScanError::Corrupt, "A record of the metafile is longer than its header allows."};
        if (words > (size - at) / 2) return {ScanError::Truncated, "The metafile ends inside a record."};
        const std::uint8_t* params = data + at + 6;
        const std::size_t param_words = words - 3;
        // Advanced before the EOF test, so that records_end takes in the EOF record.
        at += std::size_t{words} * 2;
        if (function == kEof) {
            ended = true;
            break;
        }
        // Once the size is settled, later records have only their headers checked.
        if (out.placeable || window_set) continue;
        if (function == kSetWindowOrg && param_words >= 2) {
            org_y = S16(params);
            org_x = S16(params + 2);
        } else if (function == kSetWindowExt && param_words >= 2) {
            // The first extent wins, with the last origin set before it; later window records do
            // not change the layout.
            window = {org_x, org_y, S16(params + 2), S16(params)};
            window_set = true;
        } else {
            Extend(reach, function, params, param_words);
        }
    }
    (void)ended;  // the end of the data ends the records as an EOF record does
    out.records_end = at;

    if (out.placeable) {
        // At 192 units an inch, a frame 1001 units wide is 500.5 pixels and gives 500; one of 1003
        // is 501.5 and gives 502.
        out.width = std::max<std::int64_t>(1, RoundedQuotient(std::int64_t{right - left} * 96, inch));
        out.height = std::max<std::int64_t>(1, RoundedQuotient(std::int64_t{bottom - top} * 96, inch));
        out.window = {left, top, right - left, bottom - top};
    } else if (window_set) {
        if (window.ext_x == 0 || window.ext_y == 0) return {ScanError::Corrupt, "The metafile's window is empty."};
        // Extents may be negative for a flipped axis, so the size uses the magnitude while the
        // window keeps the sign: -1000 gives 67 pixels.
        out.width = std::max<std::int64_t>(1, RoundedQuotient(std::abs(window.ext_x), 15));
        out.height = std::max<std::int64_t>(1, RoundedQuotient(std::abs(window.ext_y), 15));
        out.window = window;
    } else {
        // Reach starts at 0 and only grows, so a drawing wholly at negative coordinates, or a flat
        // line along y = 0, ends here.
        if (reach.x <= 0 || reach.y <= 0)
            return {ScanError::NoSize, "The metafile gives no size and draws nothing that shows one."};
        out.width = reach.x;
        out.height = reach.y;
        out.window = {0, 0, static_cast<std::int32_t>(std::min<std::int64_t>(reach.x, INT32_MAX)),
                      static_cast<std::int32_t>(std::min<std::int64_t>(reach.y, INT32_MAX))};
    }
    return {};
}

}  // namespace platform::wmf
