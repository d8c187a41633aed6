// Two of today's AVX2 kernels written again with Google Highway, compiled
// once per target by foreach_target and chosen at run time, to measure what
// that way of dispatching costs against function-level target attributes.
//
// ShuffledPairs is the bilinear method's horizontal pass over its shuffle
// tables (16-bit (left, right) pairs by byte shuffles, one multiply-add per
// eight bytes, division by the high half of a 32 x 32-bit product);
// BlockMeans is the halftone stretch's means of neighbouring pixels. Both
// give the same bytes as the intrinsics kernels.

// SVE's vectors have no size known when compiling, which the tables'
// layout needs; arm64 takes NEON.
#define HWY_DISABLED_TARGETS (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "highway_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "highway_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace vs_dispatch {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Eight (or four) 32-bit numerators divided by the high halves of their
// products with m, shifted by `rest` more: the even lanes' products moved
// down, the odd lanes' taken in place.
template <class D32>
HWY_INLINE hn::VFromD<D32> DivideHigh(D32 d, hn::VFromD<D32> n, hn::VFromD<D32> m, int rest) {
    const hn::Repartition<std::uint64_t, D32> d64;
    const auto even = hn::ShiftRight<32>(hn::MulEven(n, m));
    const auto odd = hn::MulEven(hn::BitCast(d, hn::ShiftRight<32>(hn::BitCast(d64, n))), m);
    return hn::ShiftRightSame(hn::OddEven(hn::BitCast(d, odd), hn::BitCast(d, even)), rest);
}

// The tables' layout is AVX2's: a block of 32 destination bytes is four
// vectors, each with one 16-byte window per 128-bit half. Vectors of 32
// bytes take both halves at once; vectors of 16 take one half a pass.
#if HWY_TARGET != HWY_SCALAR
template <class D8>
HWY_INLINE void ShuffledPairsIn(D8 d8, const std::uint8_t* vert, const std::int32_t* start,
                                const std::uint8_t* mask, const std::int16_t* weight,
                                std::uint32_t m, int rest, std::uint8_t* out, std::size_t n,
                                const std::uint8_t* ahead, const std::uint8_t* ahead_end) {
    constexpr std::size_t kLanes = hn::MaxLanes(D8());
    static_assert(kLanes == 16 || kLanes == 32, "the tables are for 16- or 32-byte vectors");
    constexpr std::size_t kPasses = 32 / kLanes;
    const hn::Half<D8> dh8;
    const hn::Repartition<std::int16_t, D8> d16;
    const hn::Repartition<std::int32_t, D8> d32;
    const hn::Repartition<std::uint32_t, D8> du32;
    const hn::Rebind<std::uint8_t, decltype(d16)> d8_of_16;
    const auto vm = hn::Set(du32, m);
    constexpr std::ptrdiff_t kLine = 64;
    const std::ptrdiff_t blocks = std::ptrdiff_t((n + 31) / 32);
    const std::ptrdiff_t lines_per_block = ((ahead_end - ahead) / kLine + blocks) / blocks;
    HWY_ALIGN std::uint8_t last[32];
    for (std::size_t b = 0; b < n; b += 32, start += 8, mask += 128, weight += 64) {
        for (std::ptrdiff_t j = 0; j < lines_per_block && ahead < ahead_end; ++j, ahead += kLine) {
            hwy::Prefetch(ahead);
        }
        std::uint8_t* dst = b + 32 <= n ? out + b : last;
        for (std::size_t pass = 0; pass < kPasses; ++pass) {
            // Vector e: bytes 4e .. 4e + 3 of each 16-byte half of the block.
            const auto quotients = [&](int e) {
                hn::VFromD<D8> window;
                if constexpr (kLanes == 32) {
                    window = hn::Combine(d8, hn::LoadU(dh8, vert + start[2 * e + 1]),
                                         hn::LoadU(dh8, vert + start[2 * e]));
                } else {
                    window = hn::LoadU(d8, vert + start[2 * e + pass]);
                }
                const auto pairs =
                    hn::TableLookupBytesOr0(window, hn::LoadU(d8, mask + 32 * e + 16 * pass));
                auto odd_sums = hn::Zero(d32);
                const auto sums = hn::ReorderWidenMulAccumulate(
                    d32, hn::BitCast(d16, pairs), hn::LoadU(d16, weight + 16 * e + 8 * pass),
                    hn::Zero(d32), odd_sums);
                return DivideHigh(du32, hn::BitCast(du32, hn::RearrangeToOddPlusEven(sums, odd_sums)),
                                  vm, rest);
            };
            const auto q0 = quotients(0), q1 = quotients(1), q2 = quotients(2), q3 = quotients(3);
            // Below 256, so the saturating narrowings are exact. The 32-bit
            // to 16-bit step keeps each 128-bit half apart, as the tables
            // expect; the 16-bit to 8-bit one has no such form here and
            // its halves are put back by 64-bit interleaves.
            const auto w01 = hn::ReorderDemote2To(d16, hn::BitCast(d32, q0), hn::BitCast(d32, q1));
            const auto w23 = hn::ReorderDemote2To(d16, hn::BitCast(d32, q2), hn::BitCast(d32, q3));
            const auto a = hn::DemoteTo(d8_of_16, w01);
            const auto c = hn::DemoteTo(d8_of_16, w23);
            if constexpr (kLanes == 32) {
                const hn::Repartition<std::uint64_t, decltype(d8_of_16)> d64;
                const auto lo = hn::InterleaveLower(d64, hn::BitCast(d64, a), hn::BitCast(d64, c));
                const auto hi = hn::InterleaveUpper(d64, hn::BitCast(d64, a), hn::BitCast(d64, c));
                hn::StoreU(hn::Combine(d8, hn::BitCast(d8_of_16, hi), hn::BitCast(d8_of_16, lo)), d8,
                           dst);
            } else {
                hn::StoreU(hn::Combine(d8, c, a), d8, dst + 16 * pass);
            }
        }
        // The row's last bytes: padding and the next row are not ours.
        if (dst == last) std::memcpy(out + b, last, n - b);
    }
}
#endif

#if HWY_TARGET == HWY_SCALAR
// One lane has no byte shuffles: the same tables read one pair at a time,
// a mask byte with its high bit set standing for a zero.
void ShuffledPairs(const ShuffleRow& row, std::uint8_t* out, std::size_t n) {
    const auto byte = [&](const std::int32_t* start, const std::uint8_t* mask) {
        return *mask & 0x80 ? 0u : std::uint32_t(row.vert[*start + *mask]);
    };
    for (std::size_t b = 0; b < n; ++b) {
        const std::size_t g = b / 32, h = b % 32 / 16, e = b % 16 / 4, j = b % 4;
        const std::int32_t* start = row.window_start + 8 * g + 2 * e + h;
        const std::uint8_t* mask = row.pair_mask + 128 * g + 32 * e + 16 * h + 4 * j;
        const std::int16_t* weight = row.pair_weight + 64 * g + 16 * e + 8 * h + 2 * j;
        const std::uint32_t num = byte(start, mask) * std::uint32_t(weight[0]) +
                                  byte(start, mask + 2) * std::uint32_t(weight[1]);
        out[b] = std::uint8_t(((std::uint64_t{num} * row.multiplier) >> 32) >> row.rest);
    }
}
#else
void ShuffledPairs(const ShuffleRow& row, std::uint8_t* out, std::size_t n) {
    ShuffledPairsIn(hn::CappedTag<std::uint8_t, 32>(), row.vert, row.window_start, row.pair_mask,
                    row.pair_weight, row.multiplier, row.rest, out, n, row.ahead, row.ahead_end);
}
#endif

void BlockMeans(const std::uint32_t* sums, int taps, int lanes, std::uint32_t half,
                std::uint32_t m, unsigned s, std::uint8_t* out) {
    int k = 0;
    // One lane has no 64-bit view of two: the scalar target takes the
    // loop below for every lane.
#if HWY_TARGET != HWY_SCALAR
    const hn::ScalableTag<std::uint32_t> d;
    const hn::Repartition<std::uint64_t, decltype(d)> d64;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const auto vm = hn::Set(d, m);
    const auto vh = hn::Set(d, half);
    const int lanes_per_vector = int(hn::Lanes(d));
    for (; k + lanes_per_vector <= lanes; k += lanes_per_vector) {
        auto sum = hn::Add(hn::LoadU(d, sums + k), vh);
        for (int t = 1; t < taps; ++t) sum = hn::Add(sum, hn::LoadU(d, sums + k + 3 * t));
        const auto even = hn::ShiftRightSame(hn::MulEven(sum, vm), int(s));
        const auto odd = hn::ShiftRightSame(
            hn::MulEven(hn::BitCast(d, hn::ShiftRight<32>(hn::BitCast(d64, sum))), vm), int(s));
        const auto q = hn::OddEven(hn::BitCast(d, hn::ShiftLeft<32>(odd)), hn::BitCast(d, even));
        hn::StoreU(hn::U8FromU32(q), d8, out + k);
    }
#endif
    for (; k < lanes; ++k) {
        std::uint32_t sum = half;
        for (int t = 0; t < taps; ++t) sum += sums[k + 3 * t];
        out[k] = std::uint8_t((std::uint64_t{sum} * m) >> s);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace vs_dispatch
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vs_dispatch {

HWY_EXPORT(ShuffledPairs);
HWY_EXPORT(BlockMeans);

const char* HighwayBestTarget() { return hwy::TargetName(hwy::SupportedAndGeneratedTargets()[0]); }

// As a caller would use it: through the dispatch table at every call.
namespace {
void BestShuffledPairs(const ShuffleRow& row, std::uint8_t* out, std::size_t n) {
    HWY_DYNAMIC_DISPATCH(ShuffledPairs)(row, out, n);
}
void BestBlockMeans(const std::uint32_t* sums, int taps, int lanes, std::uint32_t half,
                    std::uint32_t m, unsigned s, std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(BlockMeans)(sums, taps, lanes, half, m, s, out);
}
}  // namespace

HighwayKernels HighwayBest() { return {BestShuffledPairs, BestBlockMeans}; }

std::optional<HighwayKernels> HighwayTarget(Target target) {
    [[maybe_unused]] const auto has = [](std::int64_t t) { return (hwy::SupportedTargets() & t) != 0; };
    switch (target) {
#if HWY_TARGETS & HWY_AVX2
        case Target::Avx2:
            if (has(HWY_AVX2)) return HighwayKernels{N_AVX2::ShuffledPairs, N_AVX2::BlockMeans};
            break;
#endif
#if HWY_TARGETS & HWY_SSE4
        case Target::Sse4:
            if (has(HWY_SSE4)) return HighwayKernels{N_SSE4::ShuffledPairs, N_SSE4::BlockMeans};
            break;
#endif
        default: break;
    }
    return std::nullopt;
}

}  // namespace vs_dispatch
#endif
