// Method 0 row kernel compiled for AVX2 (avx2_rows.inc).
#include <cstring>

#include "band_kernels.h"

#define VS_NEAREST_ROWS NearestRowsAvx2
#define VS_ROWS_FILE "nearest_rows.inc"
#include "avx2_rows.inc"
