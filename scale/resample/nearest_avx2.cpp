// Method 0 row kernel compiled for AVX2.
#define VS_NEAREST_ROWS NearestRowsAvx2
#include "nearest_rows.inc"
