#pragma once
// Which build of the per-sample loops runs (see core/VectorClones.h): the one for
// AVX-512, the one for AVX2 or the one for any x86-64 processor. The program takes the
// widest one the processor runs, unless the environment variable FSCV_VECTOR_PATH
// (avx512, avx2 or baseline) names another one it runs; it is read once, at the first
// loop that asks. Tests and benchmarks switch paths in one program with UseVectorPath.
// Thread safe.

#include <optional>
#include <string>
#include <vector>

enum class VectorPath
{
    Baseline,
    Avx2,
    Avx512,
};

const char* VectorPathName(VectorPath path);
std::optional<VectorPath> VectorPathNamed(const std::string& name);

bool ProcessorRuns(VectorPath path);
// From the plainest; the baseline always.
std::vector<VectorPath> VectorPathsOfThisProcessor();
// The widest path the processor runs: the one taken when nothing names another.
VectorPath OwnVectorPath();

VectorPath VectorPathInUse();
// False, and nothing changes, for a path this processor does not run.
bool UseVectorPath(VectorPath path);
