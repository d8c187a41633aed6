// Method 3 row kernel compiled for AVX2 (avx2_rows.inc).
#include <algorithm>
#include <cstring>
#include <vector>

#include "band_kernels.h"
#include "core/rounding.h"

#define VS_CUBIC_ROWS CubicRowsAvx2
#define VS_ROWS_FILE "cubic_rows.inc"
#include "avx2_rows.inc"
