#pragma once
// Per-sample loops marked FSCV_VECTOR_CLONES are built three times on x86-64, for
// AVX-512, for AVX2 and for the baseline, and the loader picks the one the processor runs.
// Sanitizer builds keep one plain version.

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)                                \
    && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define FSCV_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define FSCV_VECTOR_CLONES
#endif
