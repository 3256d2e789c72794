/*
 * Types text to the radio module one byte at a time through a connection that is borrowed or
 * owned, pausing after each byte; replies are not read.
 */
#include "link/peripherals/BlueRadio.h"

#include <chrono>
#include <thread>

namespace {

void RealSleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

BlueRadio::BlueRadio() : m_sleep(RealSleep) {}

BlueRadio::~BlueRadio()
{
    SetConnection(nullptr);
}

void BlueRadio::SetConnection(AsyncIOConnection* connection)
{
    if (m_connection && m_connection != connection) {
        m_connection->RemoveListener(this);
        // The wrapper has to exist while it deletes the connection inside it, so it is reset last.
        if (m_ownedConnection) {
            m_ownedConnection->DeleteConnection();
            m_ownedConnection.reset();
        }
    }
    m_connection = connection;
}

void BlueRadio::TakeConnection(std::unique_ptr<AsyncIOConnection> connection)
{
    // The old connection goes first; with the new one already stored as owned, SetConnection would
    // delete that instead.
    SetConnection(connection.get());
    m_ownedConnection = std::move(connection);
}

void BlueRadio::SetSleepFunction(std::function<void(int)> sleep)
{
    m_sleep = sleep ? std::move(sleep) : std::function<void(int)>(RealSleep);
}

bool BlueRadio::SendSlowly(const char* text)
{
    if (!text || !m_connection)
        return false;
    for (const char* c = text; *c; ++c) {
        if (m_connection->Write(c, 1) != 1)
            return false;
        m_sleep(kCharacterDelayMs);
    }
    // This pause separates texts: "AT\r" takes 3 x 100 + 100 = 400 ms.
    m_sleep(kCharacterDelayMs);
    return true;
}

bool BlueRadio::SendSetupSequence()
{
    return SendSlowly("+++\r") && SendSlowly("AT\r") && SendSlowly("ATMF\r");
}
