#pragma once
// StimController_6230: the external stimulus controller, a Vorn device on the Generic
// variant ("Generic Vorn") with the family's 13 generic commands and five of its own:
//   0x80 "Set DAC"     uint16 value
//   0x81 "Get DAC"     -> uint16 value
//   0x82 "Setup Stim"  uint16 interval; uint16 width; uint16 num_pulses; uint8 biphasic
//   0x83 "Get Stim"    -> the same four fields
//   0x84 "Do Stim"     fires one stimulus; the answer is any packet of code 0x84
// Values are in the controller's own units. It is normally reached over FTDI, but any
// IOConnection works.
//
// "Do Stim" waits up to about 8 s for a silent controller (four attempts of 2 s), so a
// window fires it with DoStimAsync, which waits on a thread of its own and reports the
// status there; the window posts it to the GUI thread itself.
//
// Thread safety: as VornDevice. DoStimAsync may be called from any thread; one fire
// runs at a time.

#include "link/protocol/GenericVornDevice.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

enum StimControllerCommand : uint16_t
{
    StimController_SetDac = 0x80,
    StimController_GetDac = 0x81,
    StimController_SetupStim = 0x82,
    StimController_GetStim = 0x83,
    StimController_DoStim = 0x84,
};

struct StimSettings
{
    uint16_t interval = 0;
    uint16_t width = 0;
    uint16_t numPulses = 0;
    uint8_t biphasic = 0;
};

class StimController_6230 : public GenericVornDevice
{
public:
    static const char* const kDeviceName; // "Generic Vorn"

    // Disconnected, with its link, watchdog and connection-worker threads running.
    StimController_6230();
    // Disconnects (a fire in progress returns NotConnected), waits for it, stops the threads.
    ~StimController_6230() override;

    VornStatus SetDac(uint16_t value);
    VornStatus GetDac(uint16_t* value);
    VornStatus SetupStim(const StimSettings& settings);
    VornStatus GetStim(StimSettings* settings);
    VornStatus DoStim();

    // Fires on a worker thread and calls `done` there with the status. False (and no
    // call) while an earlier fire is still running.
    bool DoStimAsync(std::function<void(VornStatus)> done);
    bool IsFiring() const { return m_firing.load(); }

private:
    void JoinFire();

    std::mutex m_fireLock; // guards the fire thread object
    std::thread m_fireThread;
    std::atomic<bool> m_firing{false};
};
