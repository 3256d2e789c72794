/*
 * Pings a device from its own thread and reopens the connection when answers stay away. Run
 * alternates WaitForTick with ThreadTick, and TickLocked does the work with the state lock and
 * then the device lock held. Packets arrive through OnPacket, which takes neither of those locks
 * and talks to the ticks through atomic flags and counters, so it is not held up by a tick that is
 * reconnecting. The constructor registers the handler before the thread starts; the destructor
 * ends the thread before removing it.
 */
#include "link/protocol/VornWatchDogThread.h"

#include "link/protocol/AsyncVorn.h"
#include "link/protocol/VornDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace {

std::mutex& LogFunctionLock()
{
    static std::mutex lock;
    return lock;
}

VornLogFunction& LogFunction()
{
    static VornLogFunction function;
    return function;
}

} // namespace

VornWatchDogThread::VornWatchDogThread(VornDevice* device)
{
    m_lastPacket.Reset();
    SetDevice(device);
    Start();
}

VornWatchDogThread::~VornWatchDogThread()
{
    {
        // TickLocked reads the flag under this same lock, so a later tick returns without touching
        // the device.
        rzMutexLocker state(m_stateLock);
        m_running.store(false);
    }
    WakeThread();
    Join();
    SetDevice(nullptr);
}

void VornWatchDogThread::SetDevice(VornDevice* device)
{
    rzMutexLocker lock(m_deviceLock);
    // The previous device is still called here, so it must exist until this is done.
    if (m_device && m_device->GetLink())
        m_device->GetLink()->RemoveHandler(AsyncVorn::kCatchAll, &VornWatchDogThread::OnPacket,
                                           this);
    m_device = device;
    if (m_device && m_device->GetLink())
        m_device->GetLink()->AddCatchAllHandler(&VornWatchDogThread::OnPacket, this, 0);
}

void VornWatchDogThread::SetPingEnabled(bool on)
{
    if (on && !m_pingEnabled.load()) {
        // Supervised time starts now; the time it was off does not count.
        m_enabledAt.store(m_clock.Now().time_since_epoch().count());
        // Set after the time it refers to, so a tick that sees the flag reads the new m_enabledAt.
        m_restartMeasuring.store(true);
    }
    m_pingEnabled.store(on);
    WakeThread();
    if (!on) {
        // A tick that already decided to ping or reconnect finishes before we return.
        rzMutexLocker device(m_deviceLock);
    }
}

VornPacket VornWatchDogThread::GetLastPacket() const
{
    std::lock_guard<std::mutex> lock(m_lastPacketLock);
    return m_lastPacket;
}

void VornWatchDogThread::SetLogFunction(VornLogFunction function)
{
    std::lock_guard<std::mutex> lock(LogFunctionLock());
    LogFunction() = std::move(function);
}

bool VornWatchDogThread::WriteLog(const wxString& text)
{
    std::lock_guard<std::mutex> lock(LogFunctionLock());
    // Runs under the lock, so the function must not call SetLogFunction itself: the mutex is not
    // recursive.
    return LogFunction() ? LogFunction()(text, rzHighTime::Now()) : false;
}

void VornWatchDogThread::SetManualTicks(bool manual)
{
    // Under the state lock, so that a thread tick that has read the old value is over.
    rzMutexLocker state(m_stateLock);
    m_manualTicks.store(manual);
}

int VornWatchDogThread::Entry()
{
    Run();
    return 0;
}

void VornWatchDogThread::Run()
{
    while (m_running.load()) {
        WaitForTick();
        if (!m_running.load())
            break;
        ThreadTick();
    }
}

void VornWatchDogThread::WaitForTick()
{
    std::unique_lock<std::mutex> lock(m_waitMutex);
    const auto watching = [this] { return m_pingEnabled.load() || m_resetPending.load(); };
    if (!watching())
        m_waitChanged.wait(lock, [&] { return !m_running.load() || watching(); });
    // Only shutdown cuts this period short, so an idle thread runs its first tick about 100 ms
    // after supervision is switched on.
    if (m_running.load())
        m_waitChanged.wait_for(lock, std::chrono::milliseconds(kTickMs),
                               [this] { return !m_running.load(); });
}

void VornWatchDogThread::WakeThread()
{
    {
        // Taken and released, so that a wait between its look at the flags and its
        // sleep cannot miss this.
        std::lock_guard<std::mutex> lock(m_waitMutex);
    }
    m_waitChanged.notify_all();
}

void VornWatchDogThread::ThreadTick()
{
    rzMutexLocker state(m_stateLock);
    if (!m_manualTicks.load())
        TickLocked();
}

void VornWatchDogThread::Tick()
{
    rzMutexLocker state(m_stateLock);
    TickLocked();
}

void VornWatchDogThread::TickLocked()
{
    if (!m_running.load())
        return;
    rzMutexLocker deviceLock(m_deviceLock);
    VornDevice* device = m_device;
    if (!device)
        return;
    // Cleared before OnReset runs, so a reset reported meanwhile is kept for the next tick.
    if (m_resetPending.exchange(false))
        device->OnReset();
    if (!m_pingEnabled.load())
        return;
    const SteadyClock::TimePoint now = m_clock.Now();
    if (m_restartMeasuring.exchange(false))
        m_lastTick = SteadyClock::TimePoint(SteadyClock::Duration(m_enabledAt.load()));
    // Supervision may be switched on after `now` was read, which makes the difference negative; it
    // then counts as 0.
    const int64_t sinceLastTick = std::max<int64_t>(ToMilliseconds(now - m_lastTick), 0);
    m_lastTick += std::chrono::milliseconds(sinceLastTick); // the part of a millisecond stays
    // Summed in 64 bits and capped, so the count cannot wrap to a small value.
    const uint32_t elapsed = static_cast<uint32_t>(
        std::min<int64_t>(int64_t(m_pingElapsed.load()) + sinceLastTick, UINT32_MAX));
    m_pingElapsed.store(elapsed);
    // With 0 missed, one elapsed millisecond is enough; with 1 it takes more than 2000, so at 100
    // ms ticks the Ping goes out at 2100.
    if (elapsed <= m_pingIntervalMs * m_missedPings.load())
        return;
    // Counted as unanswered before it goes out: an answer that comes back before this
    // tick has finished then clears it instead of being counted over. A failed write
    // stays an unanswered Ping.
    const uint32_t missed = m_missedPings.fetch_add(1) + 1;
    device->Send("Ping");
    if (missed > m_missedPingLimit) {
        Reconnect(device);
        m_missedPings.store(0);
    }
    m_pingElapsed.store(0);
}

void VornWatchDogThread::Reconnect(VornDevice* device)
{
    IOConnection* connection = device->GetConnection();
    const bool reopened = connection && connection->Reconnect();
    if (reopened)
        device->OnReset();
    WriteLog(wxString::Format("WatchDog of %s - %s: Ping: Reconnecting, %s", device->GetName(),
                              device->GetConnectionDescription(), reopened ? "OK" : "Fail"));
}

void VornWatchDogThread::OnPacket(VornEvent* event)
{
    auto* self = static_cast<VornWatchDogThread*>(event ? event->userData : nullptr);
    if (!self || !event->packet)
        return;
    const uint16_t command = event->packet->command;
    {
        std::lock_guard<std::mutex> lock(self->m_lastPacketLock);
        self->m_lastPacket = *event->packet;
    }
    if (command == AsyncVorn::kLinkResetCommand)
        self->m_resetSeen.store(true);
    if (command == 2) { // "Ping"
        self->m_missedPings.store(0);
        // The exchange uses up the reset, so later Ping answers do not trigger OnReset again.
        if (self->m_resetSeen.exchange(false)) {
            // Stored before the wake-up: with supervision off, this flag is what lets the sleeping
            // thread go on to a tick.
            self->m_resetPending.store(true);
            self->WakeThread();
        }
    }
}
