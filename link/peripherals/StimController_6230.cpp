/*
 * Gives the stimulus controller's commands typed methods on top of the generic Vorn device. The
 * constructor registers a command table, and each method then names its command and passes
 * pointers to the values to send or fill in. A stimulus can also be fired on a thread of its own,
 * guarded by one flag and one lock.
 */
#include "link/peripherals/StimController_6230.h"

#include <vector>

const char* const StimController_6230::kDeviceName = "Generic Vorn";

namespace {

const std::vector<VornCommand>& StimCommands()
{
    // The two texts describe the request's fields and the reply's fields. The pointers given to
    // SendAndWait must match them in order and type.
    static const std::vector<VornCommand> commands = {
        VornCommand("Set DAC", StimController_SetDac, "uint16 value", ""),
        VornCommand("Get DAC", StimController_GetDac, "", "uint16 value"),
        VornCommand("Setup Stim", StimController_SetupStim,
                    "uint16 interval;uint16 width;uint16 num_pulses;uint8 biphasic", ""),
        VornCommand("Get Stim", StimController_GetStim, "",
                    "uint16 interval;uint16 width;uint16 num_pulses;uint8 biphasic"),
        VornCommand("Do Stim", StimController_DoStim, "", ""),
    };
    return commands;
}

} // namespace

StimController_6230::StimController_6230() : GenericVornDevice(kDeviceName, VornProtocol_Generic)
{
    AddCommands(StimCommands());
    Connect(nullptr);
}

StimController_6230::~StimController_6230()
{
    Disconnect(); // ends a fire in progress with NotConnected
    // The fire thread uses this object, so it must end before the link shuts down; destroying a
    // joinable std::thread would also terminate the program.
    JoinFire();
    Shutdown();
}

VornStatus StimController_6230::SetDac(uint16_t value)
{
    return SendAndWait("Set DAC", &value);
}

VornStatus StimController_6230::GetDac(uint16_t* value)
{
    return SendAndWait("Get DAC", value);
}

VornStatus StimController_6230::SetupStim(const StimSettings& settings)
{
    return SendAndWait("Setup Stim", &settings.interval, &settings.width, &settings.numPulses,
                       &settings.biphasic);
}

VornStatus StimController_6230::GetStim(StimSettings* settings)
{
    if (!settings)
        return VornStatus_BadArguments;
    return SendAndWait("Get Stim", &settings->interval, &settings->width, &settings->numPulses,
                       &settings->biphasic);
}

VornStatus StimController_6230::DoStim()
{
    return SendAndWait("Do Stim");
}

bool StimController_6230::DoStimAsync(std::function<void(VornStatus)> done)
{
    std::lock_guard<std::mutex> lock(m_fireLock);
    // Setting the flag and testing its old value is one step, so of two simultaneous calls just
    // one starts a fire.
    if (m_firing.exchange(true))
        return false;
    if (m_fireThread.joinable())
        m_fireThread.join(); // the previous fire has ended: it cleared the flag
    m_fireThread = std::thread([this, done = std::move(done)]() {
        const VornStatus status = DoStim();
        if (done)
            done(status);
        // Cleared after the callback, so IsFiring stays true while `done` runs.
        m_firing.store(false);
    });
    return true;
}

void StimController_6230::JoinFire()
{
    std::lock_guard<std::mutex> lock(m_fireLock);
    if (m_fireThread.joinable())
        m_fireThread.join();
}
