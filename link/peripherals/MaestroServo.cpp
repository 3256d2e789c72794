/*
 * Turns a channel and a target into a four-byte command and writes it byte by byte to a borrowed
 * connection.
 */
#include "link/peripherals/MaestroServo.h"

#include <wx/log.h>

#include <algorithm>

MaestroServo::~MaestroServo()
{
    SetConnection(nullptr);
}

void MaestroServo::SetConnection(AsyncIOConnection* connection)
{
    if (m_connection)
        m_connection->RemoveListener(this);
    m_connection = connection;
    if (m_connection)
        m_connection->AddListener(this);
}

void MaestroServo::EncodeSetTarget(uint8_t channel, uint16_t target, uint8_t bytes[4])
{
    // The largest product, 4095 x 4 = 16380, still fits in 14 bits. Target 1500 gives 6000, sent
    // as 0x70 and then 0x2E (46 x 128 + 112).
    const uint16_t v = static_cast<uint16_t>(std::min(target, kMaxTarget) * 4);
    bytes[0] = kSetTargetCommand;
    // Data bytes keep the top bit clear, so channel 128 would become 0.
    bytes[1] = channel & 0x7F;
    bytes[2] = v & 0x7F;
    bytes[3] = (v >> 7) & 0x7F;
}

bool MaestroServo::SetTarget(uint16_t target)
{
    return SetTarget(0, target);
}

bool MaestroServo::SetTarget(uint8_t channel, uint16_t target)
{
    if (!m_connection)
        return false;
    if (target > kMaxTarget)
        wxLogDebug("Servo target %u clamped to %u", static_cast<unsigned>(target),
                   static_cast<unsigned>(kMaxTarget));
    uint8_t bytes[4];
    EncodeSetTarget(channel, target, bytes);
    for (uint8_t byte : bytes)
        if (!m_connection->WriteByte(byte))
            return false;
    return true;
}
