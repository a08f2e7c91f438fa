#pragma once

// Forced inlining makes each span kernel one body, which is what optimised
// builds want of these small helpers. Unoptimised (the sanitised test build)
// it only makes huge functions that the compiler and the sanitizers'
// instrumentation take minutes over, for no gain.
#if defined(__OPTIMIZE__)
#define RASTER_INLINE [[gnu::always_inline]] inline
#define RASTER_LAMBDA_INLINE __attribute__((always_inline))
#else
#define RASTER_INLINE inline
#define RASTER_LAMBDA_INLINE
#endif
