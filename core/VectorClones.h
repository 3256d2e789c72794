#pragma once
// Per-sample loops are built three times on x86-64, for AVX-512 (x86-64-v4), for AVX2
// and for the baseline, and each call runs the build of the path in use
// (core/VectorPath.h). A loop is written once, as a template on the path that may pick
// its lane width or its algorithm by it:
//   template <VectorPath Path>
//   FSCV_VECTOR_BODY void ScaleOn(const double* x, std::size_t n, double* y) { ... }
//   FSCV_VECTOR_PATHS(void, Scale, (const double* x, std::size_t n, double* y), (x, n, y))
// which defines Scale(x, n, y). Helpers the body calls are FSCV_LANE_INLINE, so that
// they too are built for each path.

#include "core/VectorPath.h"

#define FSCV_LANE_INLINE inline __attribute__((always_inline))
#define FSCV_VECTOR_BODY FSCV_LANE_INLINE

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FSCV_VECTOR_PATHS(result, name, params, args)                                              \
    __attribute__((target("arch=x86-64-v4"))) static result name##OnAvx512 params                  \
    {                                                                                              \
        return name##On<VectorPath::Avx512> args;                                                  \
    }                                                                                              \
    __attribute__((target("avx2"))) static result name##OnAvx2 params                              \
    {                                                                                              \
        return name##On<VectorPath::Avx2> args;                                                    \
    }                                                                                              \
    static result name##OnBaseline params                                                          \
    {                                                                                              \
        return name##On<VectorPath::Baseline> args;                                                \
    }                                                                                              \
    result name params                                                                             \
    {                                                                                              \
        switch (VectorPathInUse()) {                                                               \
        case VectorPath::Avx512:                                                                   \
            return name##OnAvx512 args;                                                            \
        case VectorPath::Avx2:                                                                     \
            return name##OnAvx2 args;                                                              \
        case VectorPath::Baseline:                                                                 \
            break;                                                                                 \
        }                                                                                          \
        return name##OnBaseline args;                                                              \
    }
#else
#define FSCV_VECTOR_PATHS(result, name, params, args)                                              \
    result name params                                                                             \
    {                                                                                              \
        return name##On<VectorPath::Baseline> args;                                                \
    }
#endif
