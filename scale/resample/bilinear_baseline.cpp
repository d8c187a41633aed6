// Method 2 row kernel for any x86-64.
#define VS_BILINEAR_ROWS BilinearRowsBaseline
#include "bilinear_rows.inc"
