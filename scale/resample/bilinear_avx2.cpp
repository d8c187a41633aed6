// Method 2 row kernel compiled for AVX2 (avx2_rows.inc).
#include <cstring>
#include <vector>

#include "band_kernels.h"

#define VS_BILINEAR_ROWS BilinearRowsAvx2
#define VS_ROWS_FILE "bilinear_rows.inc"
#include "avx2_rows.inc"
