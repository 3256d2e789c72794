#pragma once
// VornWatchDogThread: supervises the connection of a Vorn device while it is connected.
//
// Loop, one tick every 100 ms while ping supervision is on or a reset is pending; with
// neither the thread sleeps until one comes (state lock, then device lock, held during
// the tick):
//   1. when a reset is pending, call the device's OnReset;
//   2. with ping supervision on: elapsed + the time since the last tick (on the
//      watchdog's steady clock; time with supervision off does not count); when
//      elapsed > 2000 ms x missed pings, missed + 1 and send "Ping" once (no reply
//      awaited; its answer clears missed), elapsed = 0; when more than 3 Pings are
//      unanswered, reopen the device's connection (Reconnect; on success OnReset),
//      write "WatchDog of %s - %s: Ping: Reconnecting, %s" to the log with "OK" or
//      "Fail", and start over with missed = 0.
// So a device that answers gets a Ping every tick, and a silent one gets Pings 0.1 s,
// 2.2 s, 6.3 s and 12.4 s after supervision starts, followed at once by the reconnect,
// however late a loaded machine runs the ticks.
//
// The catch-all handler OnPacket sees every packet the link dispatches (link thread)
// and LinkLost (connection worker): a Ping answer clears the missed count; a Reset
// packet (or the link-reset packet of LinkLost) followed by a Ping answer makes the
// next tick call OnReset.
//
// Thread safety: SetPingEnabled, the getters and OnPacket may run on any thread; the
// shared fields are atomic. SetDevice and destruction belong to the thread that builds
// or destroys the device. GetDeviceLock is taken by the device while it replaces or
// deletes its connection, so a tick never uses a deleted connection.
// Tests: SetManualTicks(true) stops the thread's own ticks; Tick() runs one at the
// clock's time (SetClockSource gives the clock a source the test moves on).

#include "core/SteadyClock.h"
#include "core/rzHighTime.h"
#include "core/rzMutex.h"
#include "core/rzThread.h"
#include "link/protocol/VornEvent.h"
#include "link/protocol/VornPacket.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include <wx/string.h>

class VornDevice;

// Writes one line to the application log; false when no log is open.
using VornLogFunction = std::function<bool(const wxString& text, const rzHighTime& time)>;

class VornWatchDogThread : public rzThread
{
public:
    static constexpr uint32_t kTickMs = 100;
    static constexpr uint32_t kPingIntervalMs = 2000;
    static constexpr uint32_t kMissedPingLimit = 3;

    // Registers the handler on the device's link and starts the thread; ping off.
    explicit VornWatchDogThread(VornDevice* device);
    // Stops the thread (waiting for a tick in progress), then removes the handler.
    ~VornWatchDogThread() override;

    // Moves the handler from the previous device's link to this device's.
    void SetDevice(VornDevice* device);

    // Off also waits for a tick in progress to end. Elapsed time and missed Pings keep
    // their values while supervision is off.
    void SetPingEnabled(bool on);
    bool IsPingEnabled() const { return m_pingEnabled.load(); }
    uint32_t GetMissedPings() const { return m_missedPings.load(); }
    uint32_t GetPingElapsed() const { return m_pingElapsed.load(); }
    bool IsResetPending() const { return m_resetPending.load(); }
    // A copy of the last packet the handler received (command 0xFFFF before any).
    VornPacket GetLastPacket() const;

    // Once this returns, the thread starts no tick of its own (a tick it had begun is over).
    void SetManualTicks(bool manual);
    // One tick of the loop.
    void Tick();
    // The clock that elapsed time is measured on.
    void SetClockSource(SteadyClock::Source source) { m_clock.SetSource(std::move(source)); }

    rzMutex& GetDeviceLock() { return m_deviceLock; }

    // Where the watchdog's log lines go (process-wide; none: they are dropped).
    static void SetLogFunction(VornLogFunction function);

    // The catch-all handler; the user data is the watchdog.
    static void OnPacket(VornEvent* event);

protected:
    int Entry() override;
    // The loop: one tick every 100 ms while there is something to watch, until
    // destruction begins.
    void Run();

private:
    // The tick of the thread itself; none while ticks are manual.
    void ThreadTick();
    // The body of a tick; the state lock is held.
    void TickLocked();
    void Reconnect(VornDevice* device);
    static bool WriteLog(const wxString& text);
    // Sleeps one tick period, or while nothing is to be watched until that changes.
    void WaitForTick();
    void WakeThread();

    std::atomic<bool> m_pingEnabled{false};
    std::atomic<uint32_t> m_pingElapsed{0};
    SteadyClock m_clock;
    SteadyClock::TimePoint m_lastTick{}; // guarded by the state lock
    // When supervision was last switched on; the next tick measures from there.
    std::atomic<SteadyClock::Duration::rep> m_enabledAt{0};
    std::atomic<bool> m_restartMeasuring{false};
    uint32_t m_pingIntervalMs = kPingIntervalMs;
    std::atomic<uint32_t> m_missedPings{0};
    uint32_t m_missedPingLimit = kMissedPingLimit;
    VornDevice* m_device = nullptr; // guarded by the device lock
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_manualTicks{false};
    rzMutex m_stateLock;
    rzMutex m_deviceLock;
    mutable std::mutex m_lastPacketLock;
    VornPacket m_lastPacket;
    std::atomic<bool> m_resetPending{false};
    std::atomic<bool> m_resetSeen{false};

    // The thread's wait between ticks; the innermost lock.
    std::mutex m_waitMutex;
    std::condition_variable m_waitChanged;
};
