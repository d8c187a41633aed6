// The engine's AVX2 step across of the bilinear method, which the engine
// keeps to its own files, reached through the one name it gives it for
// benchmarks.
#include "intrinsic_kernels.h"

#include "bilinear_rows.h"

namespace vs_dispatch {

void IntrinsicShuffledPairs(const std::uint8_t* vert, const scale::BilinearMethod::RowTables& t,
                            std::uint8_t* out, std::size_t n) {
    scale::ShuffledPairsAvx2(vert, t, out, n);
}

}  // namespace vs_dispatch
