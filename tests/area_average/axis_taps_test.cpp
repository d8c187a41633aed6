// The per-axis tables against the overlaps they stand for, computed pixel by
// pixel from the definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "plan.h"

namespace {

using area_average::AxisTaps;
using area_average::BuildAxisTaps;
using area_average::Sampling;

// One case: the destination span of dst_len pixels from dst_pos is filled from the source span of
// src_len pixels from src_pos. Either span may reach outside its bitmap; only [0, dst_limit) is
// written and only [src_lo, src_hi) is read.
struct Axis {
    const char* trigger;
    Sampling sampling;
    std::int64_t dst_pos, dst_len;
    int dst_limit;
    std::int64_t src_pos, src_len;
    int src_lo, src_hi;
};

// Destination pixel x covers [x * src_len, (x + 1) * src_len) in units of
// 1 / dst_len of a source pixel (reduced by their gcd); every readable
// source pixel with a positive overlap is a tap weighing that overlap.
// Nearest takes the source pixel under the pixel's centre. The window of
// candidates is one pixel wider on each side than the covered interval.
AxisTaps ModelTaps(const Axis& a) {
    const std::int64_t g = std::gcd(a.src_len, a.dst_len);
    // A destination pixel is du units wide, a source pixel su. Shrinking 60 to 40 gives g = 20, du
    // = 3, su = 2, so pixel 0 covers [0, 3) and weighs source pixels 0 and 1 as 2 and 1.
    const std::int64_t du = a.src_len / g, su = a.dst_len / g;
    AxisTaps taps;
    // The weight sum of a pixel whose source is wholly readable; an area pixel cut by the readable
    // range gets a smaller entry in total.
    taps.full_total = a.sampling == Sampling::Area ? du : 1;
    // This leading 0 makes start one entry longer than first: the weights of entry i run from
    // start[i] up to start[i + 1].
    taps.start.push_back(0);
    bool started = false;
    for (std::int64_t px = std::max<std::int64_t>(a.dst_pos, 0);
         px < std::min<std::int64_t>(a.dst_pos + a.dst_len, a.dst_limit); ++px) {
        const std::int64_t u0 = (px - a.dst_pos) * du, u1 = u0 + du;
        std::int64_t total = 0;
        int first = -1, last = -1;
        // px never lies before dst_pos, so u0 is not negative and the division rounds down.
        const std::int64_t from = std::max<std::int64_t>(a.src_lo, a.src_pos + u0 / su - 1);
        const std::int64_t to = std::min<std::int64_t>(a.src_hi - 1, a.src_pos + u1 / su + 1);
        for (std::int64_t s = from; s <= to; ++s) {
            const std::int64_t v0 = (s - a.src_pos) * su, v1 = v0 + su;
            std::int64_t w = std::min(u1, v1) - std::max(u0, v0);
            if (a.sampling == Sampling::Nearest) {
                // Doubling keeps the centre whole. Halving gives du = 2 and su = 1, so pixel 0 has
                // centre2 = 2 and takes source pixel 1, since 2 <= 2 < 4: a centre on a boundary
                // belongs to the higher pixel.
                const std::int64_t centre2 = u0 + u1;  // twice the centre
                w = 2 * v0 <= centre2 && centre2 < 2 * v1 ? 1 : 0;
            }
            if (w <= 0) continue;
            if (first < 0) first = int(s);
            last = int(s);
            taps.weight.push_back(w);
            total += w;
        }
        // Source positions only grow with px, so once a pixel after the first tapped one finds
        // nothing readable, no later one can. Skipping before and stopping after leaves one
        // unbroken run of pixels.
        if (first < 0) {
            if (started) break;
            continue;
        }
        if (!started) {
            taps.dst_begin = int(px);
            taps.src_begin = first;
            started = true;
        }
        taps.dst_end = int(px) + 1;
        // The last pixel of the run reaches furthest into the source, so overwriting src_end each
        // time leaves the right bound.
        taps.src_end = last + 1;
        taps.first.push_back(first);
        taps.total.push_back(total);
        taps.start.push_back(std::int32_t(taps.weight.size()));
    }
    return taps;
}

// A size mismatch returns from this function only, so the caller goes on to its next case unless
// it checks for failures itself.
void ExpectSameTaps(const Axis& a) {
    SCOPED_TRACE(::testing::Message()
                 << a.trigger << ": dst " << a.dst_pos << "+" << a.dst_len << " limit "
                 << a.dst_limit << ", src " << a.src_pos << "+" << a.src_len << " readable ["
                 << a.src_lo << ", " << a.src_hi << ")"
                 << (a.sampling == Sampling::Nearest ? ", nearest" : ""));
    const AxisTaps got = BuildAxisTaps(a.sampling, a.dst_pos, a.dst_len, a.dst_limit, a.src_pos,
                                       a.src_len, a.src_lo, a.src_hi);
    const AxisTaps want = ModelTaps(a);
    EXPECT_EQ(got.full_total, want.full_total);
    ASSERT_EQ(got.size(), want.size());
    // Without a tapped pixel the model never assigns the bounds, so they are compared only when
    // there is a run.
    if (want.size() > 0) {
        EXPECT_EQ(got.dst_begin, want.dst_begin);
        EXPECT_EQ(got.src_begin, want.src_begin);
        EXPECT_EQ(got.src_end, want.src_end);
    }
    EXPECT_EQ(got.first, want.first);
    EXPECT_EQ(got.start, want.start);
    EXPECT_EQ(got.weight, want.weight);
    EXPECT_EQ(got.total, want.total);
}

constexpr Sampling kArea = Sampling::Area;
constexpr Sampling kNearest = Sampling::Nearest;

// The cases one short test the clipped edge: halving 100 to 50 with source pixel 99 unreadable
// leaves pixel 49 a total of 1 against a full_total of 2, while nearest wants only pixel 99 there
// and the run ends before it. The huge lengths differ by one, so their gcd is 1 and the products
// need 64 bits.
const Axis kAxes[] = {
    {"halve", kArea, 0, 1500, 1500, 0, 3000, 0, 3000},
    {"shrink by a prime ratio", kArea, 0, 53, 53, 0, 311, 0, 311},
    {"shrink 2/3", kArea, 0, 40, 40, 0, 60, 0, 60},
    {"enlarge 3/2", kArea, 0, 45, 45, 0, 30, 0, 30},
    {"enlarge 7 -> 3001", kArea, 0, 3001, 3001, 0, 7, 0, 7},
    {"one source pixel to many", kArea, 0, 8000, 8000, 0, 1, 0, 1},
    {"many source pixels to one", kArea, 0, 1, 1, 0, 8000, 0, 8000},
    {"same size", kArea, 0, 545, 545, 0, 545, 0, 545},
    {"destination starts before its bitmap", kArea, -5, 40, 100, 0, 97, 0, 97},
    {"destination ends past its bitmap", kArea, 3, 200, 150, 0, 77, 0, 77},
    {"source starts before its bitmap", kArea, 0, 60, 60, -7, 31, 0, 31},
    {"source ends past its bitmap", kArea, 0, 60, 60, 5, 31, 0, 31},
    {"a band of source rows", kArea, 0, 211, 211, 0, 97, 30, 61},
    {"halve, readable rows end one short", kArea, 0, 50, 50, 0, 100, 0, 99},
    {"halve, readable rows start one in", kArea, 0, 50, 50, 0, 100, 1, 100},
    {"enlarge 10 -> 35, readable rows end one short", kArea, 0, 35, 35, 0, 10, 0, 9},
    {"a band of source rows, enlarging", kArea, 0, 703, 703, 0, 301, 100, 101},
    {"only a destination band", kArea, -120, 400, 90, 0, 1000, 0, 1000},
    {"nothing readable", kArea, 0, 50, 50, 200, 40, 0, 100},
    {"nothing readable, enlarging", kArea, 0, 50, 50, -60, 40, 0, 100},
    {"huge rectangles clipped to small bitmaps", kArea, -3, 0x7FFFFFFE, 40, -2, 0x7FFFFFFF,
     0, 40},
    {"nearest, halve", kNearest, 0, 1500, 1500, 0, 3000, 0, 3000},
    {"nearest, enlarge 3 -> 7", kNearest, 0, 7, 7, 0, 3, 0, 3},
    {"nearest, prime ratio", kNearest, 0, 523, 523, 0, 17, 0, 17},
    {"nearest, clipped both sides", kNearest, -9, 300, 250, -4, 100, 0, 90},
    {"nearest, a band of rows", kNearest, 0, 500, 500, 0, 1999, 700, 1400},
    {"nearest, halve, readable rows end one short", kNearest, 0, 50, 50, 0, 100, 0, 99},
};

TEST(AxisTaps, MatchOverlapsOfEveryPixel) {
    for (const Axis& a : kAxes) ExpectSameTaps(a);
}

// Random geometry, including rectangles reaching past both bitmaps and
// readable bands that cut the source.
TEST(AxisTaps, MatchOverlapsForRandomGeometry) {
    std::mt19937 rng(31);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int trial = 0; trial < 2000; ++trial) {
        const int src_width = in(1, 300);
        const int src_lo = in(0, src_width - 1);
        // Braces evaluate the in() calls from left to right, so the fixed seed repeats the same
        // cases with a given standard library. Even trials read a random band, never empty because
        // its end is drawn from src_lo + 1 up; odd trials, among them the nearest ones, read the
        // whole source.
        const Axis a{"random", trial % 4 == 3 ? kNearest : kArea, in(-20, 20), in(1, 400),
                     in(1, 350), in(-20, 20), in(1, 400), trial % 2 ? 0 : src_lo,
                     trial % 2 ? src_width : in(src_lo + 1, src_width)};
        ExpectSameTaps(a);
        // Stops at the first bad geometry, which the trace has already printed, instead of
        // repeating the failure for later trials.
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
