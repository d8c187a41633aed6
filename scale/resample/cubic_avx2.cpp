// Method 3 row kernel compiled for AVX2.
#define VS_CUBIC_ROWS CubicRowsAvx2
#include "cubic_rows.inc"
