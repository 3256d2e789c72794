#include "link/protocol/VornWatchDogThread.h"

#include "link/protocol/AsyncVorn.h"
#include "link/protocol/VornDevice.h"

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
        rzMutexLocker state(m_stateLock);
        m_running.store(false);
    }
    Join();
    SetDevice(nullptr);
}

void VornWatchDogThread::SetDevice(VornDevice* device)
{
    rzMutexLocker lock(m_deviceLock);
    if (m_device && m_device->GetLink())
        m_device->GetLink()->RemoveHandler(AsyncVorn::kCatchAll, &VornWatchDogThread::OnPacket,
                                           this);
    m_device = device;
    if (m_device && m_device->GetLink())
        m_device->GetLink()->AddCatchAllHandler(&VornWatchDogThread::OnPacket, this, 0);
}

void VornWatchDogThread::SetPingEnabled(bool on)
{
    m_pingEnabled.store(on);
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
        rzThread::Sleep(kTickMs);
        if (!m_running.load())
            break;
        ThreadTick();
    }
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
    if (m_resetPending.exchange(false))
        device->OnReset();
    if (!m_pingEnabled.load())
        return;
    const uint32_t elapsed = m_pingElapsed.load() + kTickMs;
    m_pingElapsed.store(elapsed);
    if (elapsed <= m_pingIntervalMs * m_missedPings.load())
        return;
    device->Send("Ping"); // a failed write counts as an unanswered Ping
    if (m_missedPings.fetch_add(1) + 1 > m_missedPingLimit) {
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
        if (self->m_resetSeen.exchange(false))
            self->m_resetPending.store(true);
    }
}
