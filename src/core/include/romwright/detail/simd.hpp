#pragma once
// The vector code is SSE2. ROMWRIGHT_PORTABLE (a public definition of the
// core, so every file that sees this agrees) leaves it out, so that the plain
// code every other machine runs is built and tested on x86-64 too.
#if defined(__SSE2__) && !defined(ROMWRIGHT_PORTABLE)
#define ROMWRIGHT_SSE2 1
#include <emmintrin.h>
#endif
