#pragma once
// Helpers for feeding damaged files to readers: a snapshot that tells whether a
// reader changed a file, and how far a call raised the resident memory.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace fscv::test {

// The bytes and modification time of a file, to see that a reader left it alone.
struct FileSnapshot
{
    std::string bytes;
    int64_t modifiedNanoseconds = 0;
    bool operator==(const FileSnapshot& other) const
    {
        return bytes == other.bytes && modifiedNanoseconds == other.modifiedNanoseconds;
    }
};

inline FileSnapshot Snapshot(const std::string& path)
{
    FileSnapshot snapshot;
    // Read whole, not byte by byte: tables take thousands of snapshots.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    snapshot.bytes = bytes.str();
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
        snapshot.modifiedNanoseconds =
            int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec);
    return snapshot;
}

inline uint64_t StatusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, std::strlen(key), key) == 0)
            return std::stoull(line.substr(std::strlen(key)));
    }
    return 0;
}

// How far a call raised the resident memory above where it started, in bytes;
// 0 where the kernel does not let the peak be reset.
inline uint64_t PeakMemoryGrowth(const std::function<void()>& call)
{
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5" << std::flush;
    const bool resettable = bool(reset);
    const uint64_t before = StatusKilobytes("VmRSS:");
    call();
    const uint64_t peak = StatusKilobytes("VmHWM:");
    return resettable && peak > before ? (peak - before) * 1024 : 0;
}

} // namespace fscv::test
