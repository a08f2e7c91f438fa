#pragma once

// Forced inlining makes each span kernel one body, which is what optimised
// builds want of these small helpers. Unoptimised, or optimised under the
// sanitizers (the sanitised test build draws at -O2), it only makes huge
// functions that the compiler and the sanitizers' instrumentation take minutes
// over: there the compiler's own inlining is left to choose.
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
#define RASTER_INLINE [[gnu::always_inline]] inline
#define RASTER_LAMBDA_INLINE __attribute__((always_inline))
#else
#define RASTER_INLINE inline
#define RASTER_LAMBDA_INLINE
#endif
