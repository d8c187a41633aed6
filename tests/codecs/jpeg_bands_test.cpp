// A sequential JPEG read in bands on several threads against the same file
// read in one pass: every byte of the picture and the status the same, for
// every place the bands can start, on whole, cut and damaged files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/bands.h"
#include "jpeg_bands.h"
#include "picture_test_support.h"

namespace {

using namespace picture_test;
using platform::picture::Canvas;
using platform::picture::JpegBandChoice;
using platform::picture::ReadStatus;

struct Read {
    ReadStatus status;
    int bands = 0;
    Bytes bytes;                     // the rows as the canvas holds them
    std::vector<int> times_told;     // per upright row: how often it was told final
};

// Reads `file` into rows of 3 bytes a pixel (or a section of 4) that start
// out as `sentinel`, so that a byte no band writes shows.
Read ReadWith(const Bytes& file, std::vector<std::int32_t> edges, int pixel_bytes, std::uint8_t sentinel) {
    Read r;
    std::vector<std::uint8_t> rows;
    const platform::Rows24Source source = [&](std::int32_t w, std::int32_t h) {
        const std::ptrdiff_t stride = (std::ptrdiff_t{w} * 3 + 3) / 4 * 4;
        rows.assign(std::size_t(stride) * h, sentinel);
        r.times_told.assign(std::size_t(h), 0);
        platform::Rows24 given{rows.data(), stride};
        given.final_rows = [&r](std::int32_t first, std::int32_t end) {
            for (std::int32_t y = first; y < end; ++y) ++r.times_told[std::size_t(y)];
        };
        return given;
    };
    Canvas rows_canvas(source);
    Canvas section;
    Canvas& canvas = pixel_bytes == 3 ? rows_canvas : section;
    JpegBandChoice choice;
    choice.edges = std::move(edges);
    choice.bands_used = &r.bands;
    r.status = platform::picture::ReadJpegInBands(file.data(), file.size(), {}, canvas, choice);
    // The pixels, not the rows' padding, which no reader writes.
    for (std::int32_t y = 0; !canvas.Empty() && y < canvas.Height(); ++y)
        r.bytes.insert(r.bytes.end(), canvas.Row(y), canvas.Row(y) + std::ptrdiff_t{canvas.Width()} * pixel_bytes);
    return r;
}

struct Fixture {
    const char* name;
    int width, height;
    int components;
    int luma_h, luma_v;
    int restart_rows;
    J_COLOR_SPACE file_space;
};

const Fixture kFixtures[] = {
    {"4:2:0", 61, 45, 3, 2, 2, 0, JCS_YCbCr},
    {"4:2:0 whole iMCU rows", 64, 48, 3, 2, 2, 0, JCS_YCbCr},
    {"4:2:0 restarts", 61, 45, 3, 2, 2, 1, JCS_YCbCr},
    {"4:2:2", 45, 43, 3, 2, 1, 0, JCS_YCbCr},
    {"4:2:2 restarts", 45, 43, 3, 2, 1, 2, JCS_YCbCr},
    {"4:4:0", 37, 50, 3, 1, 2, 0, JCS_YCbCr},
    {"4:4:0 whole iMCU rows", 37, 64, 3, 1, 2, 1, JCS_YCbCr},
    {"4:4:4", 30, 41, 3, 1, 1, 0, JCS_YCbCr},
    {"RGB", 30, 41, 3, 1, 1, 1, JCS_RGB},
    {"grey", 29, 40, 1, 1, 1, 0, JCS_GRAYSCALE},
    {"grey restarts", 29, 43, 1, 1, 1, 1, JCS_GRAYSCALE},
};

Bytes Encode(const Fixture& f, const Bytes& app1 = {}) {
    JpegOptions o;
    o.in_space = f.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    o.file_space = f.file_space;
    o.luma_h = f.luma_h;
    o.luma_v = f.luma_v;
    o.restart_rows = f.restart_rows;
    o.quality = 90;
    o.app1 = app1;
    return EncodeJpeg(f.width, f.height, f.components,
                      Noise(std::size_t(f.width) * f.height * f.components, std::uint32_t(f.width * 31 + f.height)), o);
}

// Where the entropy-coded data of the one scan starts and ends.
std::pair<std::size_t, std::size_t> ScanData(const Bytes& file) {
    std::size_t start = 0;
    for (std::size_t i = 2; i + 3 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xDA) {
            start = i + 2 + (std::size_t(file[i + 2]) << 8 | file[i + 3]);
            break;
        }
    }
    return {start, file.size() - 2};  // before the end-of-image marker
}

// The file cut, or damaged, at `at` of its scan's data: in the last band.
enum class Damage { None, Cut, Garbage, StrayMarker };

Bytes Damaged(Bytes file, Damage damage, double at = 0.8) {
    const auto [start, end] = ScanData(file);
    const std::size_t pos = start + std::size_t(double(end - start) * at);
    switch (damage) {
    case Damage::None: break;
    case Damage::Cut: file.resize(pos); break;
    case Damage::Garbage:
        for (std::size_t i = pos; i < pos + 6 && i < end; ++i) file[i] = std::uint8_t(0x5A + 13 * i);
        break;
    case Damage::StrayMarker:
        // A restart marker out of its turn, which libjpeg resynchronises past.
        file.insert(file.begin() + std::ptrdiff_t(pos), {0xFF, 0xD5});
        break;
    }
    return file;
}

// Every split into two bands, and one into three, on multiples of the
// iMCU row's height.
std::vector<std::vector<std::int32_t>> Splits(int height, int imcu_rows) {
    std::vector<std::vector<std::int32_t>> splits;
    for (int first = imcu_rows; first < height; first += imcu_rows) splits.push_back({0, first, height});
    const int third = std::max(1, height / imcu_rows / 3) * imcu_rows;
    if (2 * third < height) splits.push_back({0, third, 2 * third, height});
    return splits;
}

// Returns the one pass's detail: what it says of damage.
std::string ExpectSameAsOnePass(const Bytes& file, int height, int imcu_rows, int pixel_bytes) {
    const Read one = ReadWith(file, {0, height}, pixel_bytes, 0xA5);
    EXPECT_EQ(one.status.error, platform::DecodeError::None) << one.status.detail;
    EXPECT_EQ(one.bands, 1);
    for (const std::vector<std::int32_t>& edges : Splits(height, imcu_rows)) {
        SCOPED_TRACE("second band from row " + std::to_string(edges[1]));
        const Read banded = ReadWith(file, edges, pixel_bytes, 0x5A);
        EXPECT_EQ(banded.bands, int(edges.size()) - 1);
        EXPECT_EQ(banded.status.error, one.status.error);
        EXPECT_EQ(banded.status.detail, one.status.detail);
        EXPECT_TRUE(banded.bytes == one.bytes);
        if (pixel_bytes == 3) {
            EXPECT_EQ(banded.times_told, std::vector<int>(std::size_t(height), 1));
        }
    }
    return one.status.detail;
}

TEST(JpegBands, EveryBandStartGivesTheBytesOfOnePass) {
    for (const Fixture& f : kFixtures) {
        for (Damage damage : {Damage::None, Damage::Cut, Damage::Garbage, Damage::StrayMarker}) {
            SCOPED_TRACE(std::string(f.name) + ", damage " + std::to_string(int(damage)));
            const Bytes file = Damaged(Encode(f), damage);
            // A cut and a stray marker are told; garbage may decode as other
            // pixels without a word.
            const std::string detail = ExpectSameAsOnePass(file, f.height, 8 * f.luma_v, 3);
            if (damage != Damage::Garbage) {
                EXPECT_EQ(detail.empty(), damage == Damage::None);
            }
        }
    }
}

TEST(JpegBands, SectionsAndHalfTurnsToo) {
    // Four bytes a pixel through the row writers, and a picture stored upside
    // down, whose bands fill the canvas from the bottom.
    const Fixture& f = kFixtures[0];
    ExpectSameAsOnePass(Encode(f), f.height, 16, 4);
    ExpectSameAsOnePass(Encode(f, ExifWithOrientation(3, false)), f.height, 16, 3);
    ExpectSameAsOnePass(Damaged(Encode(f, ExifWithOrientation(4, true)), Damage::Cut), f.height, 16, 4);
}

TEST(JpegBands, OtherPicturesAreReadInOnePass) {
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::int32_t> edges;  // bands that would do for the picture
    };
    const Fixture& f = kFixtures[0];
    JpegOptions progressive;
    progressive.progressive = true;
    JpegOptions cmyk;
    cmyk.in_space = JCS_CMYK;
    cmyk.file_space = JCS_CMYK;
    const Bytes rgb = Noise(std::size_t(f.width) * f.height * 3, 5);
    const Case cases[] = {
        {"progressive", EncodeJpeg(f.width, f.height, 3, rgb, progressive), {0, 8, f.height}},
        {"cmyk", EncodeJpeg(f.width, f.height, 4, Noise(std::size_t(f.width) * f.height * 4, 6), cmyk),
         {0, 8, f.height}},
        {"quarter turn", Encode(f, ExifWithOrientation(6, false)), {0, 16, f.height}},
        // Bands asked to start between iMCU rows are not used either.
        {"uneven bands", Encode(kFixtures[7]), {0, 12, kFixtures[7].height}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = ReadWith(c.file, c.edges, 3, 0);
        EXPECT_EQ(r.status.error, platform::DecodeError::None) << r.status.detail;
        EXPECT_EQ(r.bands, 1);
    }
}

TEST(JpegBands, LargePicturesAreSpreadOverTheThreadsAllowed) {
    // 2 Mpx: the smallest picture worth threads.
    const Fixture f{"4:2:0", 2048, 1024, 3, 2, 2, 0, JCS_YCbCr};
    const Bytes file = Encode(f);
    const Read own = ReadWith(file, {}, 3, 0x5A);
    const Read one = ReadWith(file, {0, f.height}, 3, 0xA5);
    EXPECT_EQ(own.bands, std::clamp(core::ThreadsAllowed() - 1, 1, platform::picture::kMaxJpegBands));
    EXPECT_TRUE(own.bytes == one.bytes);
    EXPECT_EQ(own.times_told, std::vector<int>(std::size_t(f.height), 1));
}

TEST(JpegBands, BandEdgesLieOnIMcuRowsAndShrinkDownThePicture) {
    struct Case {
        std::int32_t height, imcu_rows;
        int threads;
        std::vector<std::int32_t> edges;
    };
    const Case cases[] = {
        {4000, 16, 3, {0, 2416, 3504, 4000}},  // a 24 Mpx photo at 0.55
        {4000, 16, 1, {0, 4000}},
        {20, 16, 3, {0, 16, 20}},  // no more bands than iMCU rows
        {7, 8, 4, {0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " rows on " + std::to_string(c.threads));
        EXPECT_EQ(platform::picture::JpegBandEdges(c.height, c.imcu_rows, 0.55, c.threads), c.edges);
    }
}

}  // namespace
