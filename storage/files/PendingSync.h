#pragma once
// PendingSync: a sync asked for while a writer holds its lock and run once the
// lock is released, on the writer's thread, so that no thread waiting for the
// lock (the GUI's) waits for the disk. It holds a descriptor of its own, so
// the file may be closed meanwhile; it can also sync the folder entry of a
// file that was just created.
//
// Thread safety: NOT thread safe; one owner moves it and runs it.

#include <string>

namespace fscv::files {

class PendingSync
{
public:
    PendingSync() = default;
    // A sync of the file open as fd (duplicated now; none for -1) and, when
    // folderOf is not empty, then of the folder entry of that path.
    PendingSync(int fd, std::string folderOf);
    ~PendingSync();
    PendingSync(PendingSync&& other) noexcept;
    PendingSync& operator=(PendingSync&& other) noexcept;
    PendingSync(const PendingSync&) = delete;
    PendingSync& operator=(const PendingSync&) = delete;

    bool IsDue() const { return m_due; }
    // Runs the sync once (true at once when none is due); false with the
    // reason in errorText when the disk did not take the data.
    bool Run(std::string* errorText = nullptr);

private:
    void Release();

    int m_fd = -1;
    int m_dupError = 0; // why the descriptor could not be duplicated
    std::string m_folderOf;
    bool m_due = false;
};

} // namespace fscv::files
