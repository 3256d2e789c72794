#pragma once
// MaestroServo: moves a servo on a Maestro servo controller to a target position over
// the controller's own serial line, with the compact set-target command:
//   0x84, channel, v & 0x7F, (v >> 7) & 0x7F   where v = target x 4
// (targets are in microseconds; the controller counts quarter-microseconds in 14 bits,
// so targets are clamped to 0..4095 instead of wrapping to a far-off position).
//
// The servo only sends; it listens to its connection but ignores the events.
//
// Thread safety: SetTarget may be called from one thread at a time (the GUI thread or
// the instrument's worker); its bytes pass through the connection's own lock. The
// owner sets the connection before use and detaches it (SetConnection(nullptr))
// before deleting the connection.

#include "link/connections/AsyncIOConnection.h"
#include "link/connections/AsyncIOListener.h"

#include <cstdint>

class MaestroServo : public AsyncIOListener
{
public:
    static constexpr uint8_t kSetTargetCommand = 0x84;
    static constexpr uint16_t kMaxTarget = 4095;

    MaestroServo() = default;
    ~MaestroServo() override;
    MaestroServo(const MaestroServo&) = delete;
    MaestroServo& operator=(const MaestroServo&) = delete;

    // Leaves the old connection's listeners, stores the new one (borrowed, may be
    // null) and joins its listeners.
    void SetConnection(AsyncIOConnection* connection);
    AsyncIOConnection* GetConnection() const { return m_connection; }

    // Moves channel 0 to the target. False without a connection or when a byte could
    // not be written (the rest of the command is then not sent).
    bool SetTarget(uint16_t target);
    // The same on another channel (0..127).
    bool SetTarget(uint8_t channel, uint16_t target);

    // The four command bytes for a target (after clamping).
    static void EncodeSetTarget(uint8_t channel, uint16_t target, uint8_t bytes[4]);

    void OnIOEvent(AsyncIOEvent*) override {}

private:
    AsyncIOConnection* m_connection = nullptr;
};
