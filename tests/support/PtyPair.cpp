/*
 * Creates pseudo-terminals behind a stable symbolic link and moves bytes through the master end
 * under a deadline. Both constructors settle the link path and then call OpenPair, which Reopen
 * uses again after closing the old master. OpenPair stores the descriptor as its last step, so
 * m_master is either -1 or a fully set up pair, and the read and write loops test it before
 * touching the line. The destructor closes the master and then removes what the object put on
 * disk.
 */
#include "tests/support/PtyPair.h"

#include "tests/support/WaitUntil.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace fscv::test {

namespace {

using Clock = std::chrono::steady_clock;

// Raw mode on the slave before the program opens it, so early bytes stay untouched.
bool MakeSlaveRaw(const std::string& slavePath)
{
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
    int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        return false;
    termios attributes{};
    bool ok = tcgetattr(slave, &attributes) == 0;
    if (ok) {
        cfmakeraw(&attributes);
        ok = tcsetattr(slave, TCSANOW, &attributes) == 0;
    }
    close(slave);
    return ok;
}

} // namespace

PtyPair::PtyPair(const std::string& linkName)
{
    // mkdtemp fills in the X characters in place, hence the mutable string. On failure the paths
    // stay empty and the destructor has nothing to remove.
    std::string pattern = (std::filesystem::temp_directory_path() / "fscv-pty-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return;
    m_folder = pattern;
    m_linkPath = m_folder + "/" + linkName;
    OpenPair();
}

PtyPair::PtyPair(FixedPath, const std::string& linkPath)
    : m_folder(std::filesystem::path(linkPath).parent_path().string()),
      m_linkPath(linkPath),
      m_ownsFolder(false)
{
    OpenPair();
}

PtyPair PtyPair::AtPath(const std::string& linkPath)
{
    return PtyPair(FixedPath{}, linkPath);
}

PtyPair::PtyPair(PtyPair&& other) noexcept
    : m_folder(std::move(other.m_folder)),
      m_linkPath(std::move(other.m_linkPath)),
      m_slavePath(std::move(other.m_slavePath)),
      m_master(other.m_master),
      m_ownsFolder(other.m_ownsFolder)
{
    // The source must give up its descriptor and paths, or its destructor would close the master
    // and delete the link now held here.
    other.m_master = -1;
    other.m_folder.clear();
    other.m_linkPath.clear();
}

PtyPair::~PtyPair()
{
    CloseMaster();
    std::error_code ignored;
    if (m_ownsFolder && !m_folder.empty())
        std::filesystem::remove_all(m_folder, ignored);
    else if (!m_linkPath.empty())
        std::filesystem::remove(m_linkPath, ignored);
}

bool PtyPair::OpenPair()
{
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return false;
    char name[128];
    // The slave can be opened only after grantpt and unlockpt, so MakeSlaveRaw comes last in this
    // chain.
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0
        || !MakeSlaveRaw(name)) {
        close(master);
        return false;
    }
    // Non-blocking mode leaves the waiting to the poll calls, which is how Write and Read can keep
    // their timeouts.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    // Point the stable link at the new slave (replace atomically through a rename).
    std::string temporaryLink = m_linkPath + ".new";
    // A leftover temporary link would make symlink fail, as it does not replace an existing name.
    unlink(temporaryLink.c_str());
    if (symlink(name, temporaryLink.c_str()) != 0
        || rename(temporaryLink.c_str(), m_linkPath.c_str()) != 0) {
        close(master);
        return false;
    }
    m_slavePath = name;
    m_master = master;
    return true;
}

bool PtyPair::Write(const void* data, size_t count, int timeoutMs)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    // A write is tried before the deadline is checked, so even a zero timeout gets one attempt.
    // Partial writes advance done and the rest is sent from there.
    while (m_master >= 0 && done < count) {
        ssize_t n = write(m_master, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        int left = MillisecondsLeft(deadline);
        if (left == 0)
            return false;
        pollfd waitFor{m_master, POLLOUT, 0};
        // Waits in slices of at most 10 ms, then tries again.
        poll(&waitFor, 1, left < 10 ? left : 10);
    }
    return done == count;
}

std::vector<uint8_t> PtyPair::Read(size_t count, int timeoutMs)
{
    std::vector<uint8_t> received;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_master >= 0 && received.size() < count) {
        uint8_t buffer[4096];
        // Asks for no more than is still missing, so later bytes stay queued for the next call.
        // For a count of 5000 with 4096 already received, the next read asks for 904.
        size_t want = count - received.size();
        ssize_t n = read(m_master, buffer, want < sizeof buffer ? want : sizeof buffer);
        if (n > 0) {
            received.insert(received.end(), buffer, buffer + n);
            continue;
        }
        // EIO while the program has the slave closed: keep waiting, it may open it.
        if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO)
            break;
        int left = MillisecondsLeft(deadline);
        if (left == 0)
            break;
        pollfd waitFor{m_master, POLLIN, 0};
        if (poll(&waitFor, 1, left < 10 ? left : 10) > 0 && (waitFor.revents & POLLHUP))
            usleep(1000); // slave closed: POLLHUP returns at once, so do not spin
    }
    return received;
}

std::vector<uint8_t> PtyPair::ReadAvailable(size_t max, int timeoutMs)
{
    std::vector<uint8_t> received;
    if (m_master < 0)
        return received;
    // This single poll is the whole wait; the loop below drains what is queued and stops at the
    // first read that yields nothing.
    if (timeoutMs > 0) {
        pollfd waitFor{m_master, POLLIN, 0};
        poll(&waitFor, 1, timeoutMs);
    }
    while (received.size() < max) {
        uint8_t buffer[4096];
        size_t want = max - received.size();
        ssize_t n = read(m_master, buffer, want < sizeof buffer ? want : sizeof buffer);
        if (n <= 0)
            break;
        received.insert(received.end(), buffer, buffer + n);
    }
    return received;
}

void PtyPair::CloseMaster()
{
    // Resetting to -1 makes a repeated call harmless, as when the destructor follows Unplug.
    if (m_master >= 0) {
        close(m_master);
        m_master = -1;
    }
}

void PtyPair::Unplug()
{
    CloseMaster();
    if (!m_linkPath.empty())
        unlink(m_linkPath.c_str());
}

bool PtyPair::Reopen()
{
    // Closing first means a failed OpenPair leaves the object invalid rather than on the old pair.
    CloseMaster();
    return OpenPair();
}

} // namespace fscv::test
