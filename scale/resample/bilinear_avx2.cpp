// Method 2 row kernel compiled for AVX2.
//
// Only the kernel's own functions are compiled for AVX2, by a target pragma
// that starts after every header: inline functions and templates of shared
// headers (the standard library's, the dividers') keep one copy for the
// whole program, and a copy compiled for AVX2 could then be the one that
// runs on a processor without it.
#include <cstring>
#include <vector>

#include <immintrin.h>

#include "band_kernels.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#define VS_ROWS_AVX2 1
#define VS_BILINEAR_ROWS BilinearRowsAvx2
#include "bilinear_rows.inc"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
