#pragma once
// The switches every layer builds with.
//
// The vector code is SSE2. ROMWRIGHT_PORTABLE (a definition every target of
// the project sees) leaves it out, so that the plain code every other machine
// runs is built and tested on x86-64 too. Only sources include this: vector
// types stay out of the headers other code sees.
#if defined(__SSE2__) && !defined(ROMWRIGHT_PORTABLE)
#define ROMWRIGHT_SSE2 1
#include <emmintrin.h>
#endif

// For the few steps of a hot loop the compiler would otherwise call, and for
// the rare paths that must stay out of it.
#if defined(__GNUC__)
#define ROMWRIGHT_HOT_INLINE [[gnu::always_inline]] inline
#define ROMWRIGHT_NOINLINE [[gnu::noinline]]
#elif defined(_MSC_VER)
#define ROMWRIGHT_HOT_INLINE __forceinline
#define ROMWRIGHT_NOINLINE __declspec(noinline)
#else
#define ROMWRIGHT_HOT_INLINE inline
#define ROMWRIGHT_NOINLINE
#endif
