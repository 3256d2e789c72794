#pragma once
// Tests that run on every vector path this processor runs (core/VectorPath.h): a
// fixture whose parameter is the path, taken for the test and given back after it,
//   class MedianOnEveryPath : public VectorPathTest {};
//   TEST_P(MedianOnEveryPath, ...) { ... }
//   FSCV_ON_EVERY_VECTOR_PATH(MedianOnEveryPath);
// and ForEachVectorPath for a test that compares the paths with one another.

#include "core/VectorPath.h"

#include <gtest/gtest.h>

#include <string>

class VectorPathTest : public testing::TestWithParam<VectorPath>
{
protected:
    void SetUp() override { ASSERT_TRUE(UseVectorPath(GetParam())) << VectorPathName(GetParam()); }
    void TearDown() override { UseVectorPath(m_Before); }

private:
    VectorPath m_Before = VectorPathInUse();
};

#define FSCV_ON_EVERY_VECTOR_PATH(fixture)                                                         \
    INSTANTIATE_TEST_SUITE_P(Path, fixture, testing::ValuesIn(VectorPathsOfThisProcessor()),       \
                             [](const testing::TestParamInfo<VectorPath>& info) {                  \
                                 return std::string(VectorPathName(info.param));                   \
                             })

// Calls run() once on each path, the path in use meanwhile, and gives the path back.
template <typename Run>
void ForEachVectorPath(Run run)
{
    const VectorPath before = VectorPathInUse();
    for (VectorPath path : VectorPathsOfThisProcessor()) {
        SCOPED_TRACE(testing::Message() << "on the " << VectorPathName(path) << " path");
        ASSERT_TRUE(UseVectorPath(path));
        run(path);
    }
    UseVectorPath(before);
}
