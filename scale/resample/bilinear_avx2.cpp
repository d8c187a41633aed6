// Method 2 row kernel compiled for AVX2.
#define VS_BILINEAR_ROWS BilinearRowsAvx2
#include "bilinear_rows.inc"
