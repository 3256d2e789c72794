#pragma once
// A folder on a small disk of its own (a tmpfs of the given size mounted on a
// fresh temporary folder), where writes past its room fail with "No space left
// on device" as on a real full disk: files already written keep their blocks,
// new ones get none. Unlike FileSizeLimit this also reaches files that do not
// grow, such as a database's journal. Mounting needs the right to (root on the
// test machines); without it IsMounted() is false and the test skips.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace fscv::test {

class SmallDisk
{
public:
    explicit SmallDisk(uint64_t bytes)
    {
        char pattern[] = "/tmp/fscv-small-disk-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        m_path = pattern;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH); // its files go with it
        if (!m_path.empty())
            ::rmdir(m_path.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool IsMounted() const { return m_mounted; }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

    // Takes every block left with a filler file; the disk is full afterwards.
    void Fill()
    {
        const int fd = ::open(File(kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return;
        const std::vector<char> block(4096, 0);
        // Whole blocks first, then what room a partial block leaves.
        for (size_t size = block.size(); size > 0; size /= 2)
            while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {}
        ::close(fd);
    }
    // Gives the filler's room back.
    void Free() { ::unlink(File(kFiller).c_str()); }

private:
    static constexpr const char* kFiller = ".filler";
    std::string m_path;
    bool m_mounted = false;
};

} // namespace fscv::test
