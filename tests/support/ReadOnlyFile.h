#pragma once
// Makes one file read-only for everyone, root included, for the life of the object: the
// file is bind-mounted onto itself and the mount made read-only, so every write to it
// fails with "Read-only file system" as on read-only media, while the folder around it
// stays writable. Mounting needs the right to (root on the test machines); without it
// IsReadOnly() is false and the test skips.

#include <string>
#include <sys/mount.h>

namespace fscv::test {

class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const std::string& path) : m_path(path)
    {
        if (::mount(m_path.c_str(), m_path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return;
        m_bound = true;
        m_readOnly =
            ::mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
            == 0;
    }
    ~ReadOnlyFile()
    {
        if (m_bound)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool IsReadOnly() const { return m_readOnly; }

private:
    std::string m_path;
    bool m_bound = false;
    bool m_readOnly = false;
};

} // namespace fscv::test
