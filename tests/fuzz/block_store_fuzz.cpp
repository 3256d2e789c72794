// Coverage-guided fuzz target of the KVFS block store (clang's libFuzzer): each input
// is a store file or a script of steps over one (tests/support/BlockStoreScript.h).
// An input that loses acknowledged data aborts, as do the sanitizers' reports, so
// libFuzzer keeps it as a finding. Built and run by scripts/fuzz; its corpus
// (tests/corpus/block_store) is replayed by the ordinary test suite.

#include "tests/support/BlockStoreScript.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& StorePath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string name = std::string(folder && *folder ? folder : "/tmp")
                         + "/fscv-fuzz-block-store-" + std::to_string(::getpid()) + ".kvfs";
        std::atexit([] { ::unlink(StorePath().c_str()); });
        return name;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fscv::test::BlockStoreRunResult result =
        fscv::test::RunBlockStoreInput(data, size, StorePath());
    if (!result.ok) {
        std::fprintf(stderr, "block store lost acknowledged data: %s\n", result.failure.c_str());
        std::abort();
    }
    return 0;
}
