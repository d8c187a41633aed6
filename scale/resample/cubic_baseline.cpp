// Method 3 row kernel for any x86-64.
#define VS_CUBIC_ROWS CubicRowsBaseline
#include "cubic_rows.inc"
