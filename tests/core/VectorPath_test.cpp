// Choosing the vector path: by name, by what the processor runs, by the environment.
#include "core/VectorPath.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(VectorPath, NamesTellThePathsApart)
{
    for (VectorPath path : {VectorPath::Baseline, VectorPath::Avx2, VectorPath::Avx512})
        EXPECT_EQ(path, VectorPathNamed(VectorPathName(path)));
    EXPECT_EQ(VectorPath::Avx2, VectorPathNamed("avx2"));
    for (const char* other : {"", "AVX2", "avx", "sse2", "avx512 "})
        EXPECT_FALSE(VectorPathNamed(other)) << other;
}

TEST(VectorPath, TheProcessorRunsTheBaselineAndItsOwnPathIsItsWidest)
{
    const std::vector<VectorPath> paths = VectorPathsOfThisProcessor();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(VectorPath::Baseline, paths.front());
    EXPECT_EQ(paths.back(), OwnVectorPath());
    // A wider path needs every extension of the narrower ones.
    if (ProcessorRuns(VectorPath::Avx512))
        EXPECT_TRUE(ProcessorRuns(VectorPath::Avx2));
}

// Run with FSCV_VECTOR_PATH set too (tests/CMakeLists.txt): the path named there when
// the processor runs it, else the processor's own.
TEST(VectorPath, StartsOnThePathTheEnvironmentNames)
{
    const char* named = std::getenv("FSCV_VECTOR_PATH");
    const std::optional<VectorPath> asked = named ? VectorPathNamed(named) : std::nullopt;
    const VectorPath expected = asked && ProcessorRuns(*asked) ? *asked : OwnVectorPath();
    EXPECT_EQ(expected, VectorPathInUse()) << (named ? named : "(not set)");
}

TEST(VectorPath, UseSwitchesToAnyPathTheProcessorRuns)
{
    const VectorPath before = VectorPathInUse();
    for (VectorPath path : {VectorPath::Baseline, VectorPath::Avx2, VectorPath::Avx512}) {
        const bool runs = ProcessorRuns(path);
        const VectorPath was = VectorPathInUse();
        EXPECT_EQ(runs, UseVectorPath(path)) << VectorPathName(path);
        EXPECT_EQ(runs ? path : was, VectorPathInUse()) << VectorPathName(path);
    }
    UseVectorPath(before);
}
