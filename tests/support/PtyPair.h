#pragma once
// A pseudo-terminal pair standing in for a serial cable in tests.
//
// The program under test opens PortName() as its serial port; the test (or a simulated
// device) plays the far end through the master side. PortName() is a symbolic link in a
// private temporary folder pointing at the current slave device, so a test can "unplug"
// the cable (CloseMaster), "plug it in again" (Reopen: a new pair behind the same link)
// and let the program reopen the same port name.
//
// The slave is put in raw mode before anyone opens it, so bytes written to the master
// before the program opens the port are kept, not echoed or edited by a line discipline.
//
// Thread safety: the master-side calls may run on one thread while the program under
// test uses the slave on others. Reopen/CloseMaster must not race Write/Read on the
// same PtyPair.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fscv::test {

class PtyPair
{
public:
    // Opens the pair; IsValid() tells whether that worked. The link is named linkName
    // inside Folder(), so a port list scanning Folder() sees it like a USB adapter.
    explicit PtyPair(const std::string& linkName = "ttyUSB0");
    // The link at a path of the caller's choosing, whose folder must exist (a stale
    // link left there is replaced): a pair made anew there later, by another process,
    // comes back under the same port name as a re-plugged adapter does. The folder is
    // left in place; the link goes with the pair.
    static PtyPair AtPath(const std::string& linkPath);
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    PtyPair(PtyPair&& other) noexcept;
    PtyPair& operator=(PtyPair&&) = delete;

    bool IsValid() const { return m_master >= 0; }
    // The port name to open: a stable link to the current slave device.
    const std::string& PortName() const { return m_linkPath; }
    // The real slave device behind the link (/dev/pts/N).
    const std::string& SlavePath() const { return m_slavePath; }
    // The master descriptor (non-blocking), for fixtures that poll it themselves.
    int MasterFd() const { return m_master; }
    // The folder holding the link, for port-list tests that scan a device folder.
    const std::string& Folder() const { return m_folder; }

    // Writes every byte to the master (what the program will read from its port).
    // Waits for room up to timeoutMs in total; false when not all could be written.
    bool Write(const void* data, size_t count, int timeoutMs = 10000);
    bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }

    // Reads what the program wrote to its port: returns as soon as `count` bytes came,
    // or what arrived within timeoutMs.
    std::vector<uint8_t> Read(size_t count, int timeoutMs = 10000);
    // Reads whatever is waiting now, up to `max` bytes, waiting at most timeoutMs
    // for the first byte.
    std::vector<uint8_t> ReadAvailable(size_t max = 65536, int timeoutMs = 0);

    // Closes the master: the program's open port sees a hang-up (reads fail with EIO).
    void CloseMaster();
    // Closes the master and removes the link: the port name leads nowhere (and not to a
    // slave device number that another pair may take next) until Reopen.
    void Unplug();
    // Opens a new pair behind the same PortName(); false when that failed.
    bool Reopen();

private:
    struct FixedPath
    {};
    PtyPair(FixedPath, const std::string& linkPath);
    bool OpenPair();

    std::string m_folder;
    std::string m_linkPath;
    std::string m_slavePath;
    int m_master = -1;
    bool m_ownsFolder = true;
};

} // namespace fscv::test
