/*
 * Chooses which build of the vector loops runs and keeps that choice in one atomic for the whole
 * process. The first query sets it from the environment when that names a path the processor runs,
 * and otherwise to the widest supported path; UseVectorPath can replace it later.
 */
#include "core/VectorPath.h"

#include <atomic>
#include <cstdlib>

namespace {

// Ordered from plainest to widest. OwnVectorPath takes the last supported entry, so a new path has
// to be placed by its width.
constexpr VectorPath kPaths[] = {VectorPath::Baseline, VectorPath::Avx2, VectorPath::Avx512};

std::atomic<VectorPath>& PathInUse()
{
    // A function-local static is initialised once even when several threads race for the first
    // call, so the environment is read a single time.
    static std::atomic<VectorPath> path{[] {
        const char* named = std::getenv("FSCV_VECTOR_PATH");
        const std::optional<VectorPath> asked =
            named != nullptr ? VectorPathNamed(named) : std::nullopt;
        // An unknown name and a path the processor lacks both fall back to the widest one without
        // a message.
        return asked && ProcessorRuns(*asked) ? *asked : OwnVectorPath();
    }()};
    return path;
}

} // namespace

const char* VectorPathName(VectorPath path)
{
    switch (path) {
    case VectorPath::Avx512:
        return "avx512";
    case VectorPath::Avx2:
        return "avx2";
    case VectorPath::Baseline:
        break;
    }
    return "baseline";
}

std::optional<VectorPath> VectorPathNamed(const std::string& name)
{
    for (VectorPath path : kPaths) {
        if (name == VectorPathName(path))
            return path;
    }
    return std::nullopt;
}

// The extensions the clones are built with: x86-64-v4 for AVX-512 (F, BW, CD, DQ, VL),
// AVX2 alone for the middle one.
bool ProcessorRuns(VectorPath path)
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    switch (path) {
    case VectorPath::Avx512:
        // The v4 target also lets the compiler emit AVX2, FMA and BMI2 instructions, so they are
        // checked along with the AVX-512 ones.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
            && __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq")
            && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2")
            && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2");
    case VectorPath::Avx2:
        return __builtin_cpu_supports("avx2");
    case VectorPath::Baseline:
        break;
    }
    return true;
#else
    return path == VectorPath::Baseline;
#endif
}

std::vector<VectorPath> VectorPathsOfThisProcessor()
{
    std::vector<VectorPath> paths;
    for (VectorPath path : kPaths) {
        if (ProcessorRuns(path))
            paths.push_back(path);
    }
    return paths;
}

VectorPath OwnVectorPath()
{
    // back() needs a non-empty list; ProcessorRuns accepts the baseline in both of its builds, so
    // there is at least one entry.
    return VectorPathsOfThisProcessor().back();
}

VectorPath VectorPathInUse()
{
    // Relaxed order is enough because the value stands alone: no other data is published through
    // it.
    return PathInUse().load(std::memory_order_relaxed);
}

bool UseVectorPath(VectorPath path)
{
    if (!ProcessorRuns(path))
        return false;
    PathInUse().store(path, std::memory_order_relaxed);
    return true;
}
