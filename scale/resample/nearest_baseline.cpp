// Method 0 row kernel for any x86-64.
#define VS_NEAREST_ROWS NearestRowsBaseline
#include "nearest_rows.inc"
