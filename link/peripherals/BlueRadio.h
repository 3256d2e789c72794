#pragma once
// BlueRadio: prepares the Bluetooth radio module that carries the instrument's serial
// link, by sending it the command-mode sequence "+++\r", "AT\r", "ATMF\r" one character
// at a time with 100 ms after each character and after each text, so the whole
// sequence takes (12 + 3) x 100 ms = 1.5 s.
//
// The radio only sends; it does not join its connection's listeners.
//
// Thread safety: used on one thread (the GUI thread), which it blocks while sending.

#include "link/connections/AsyncIOConnection.h"
#include "link/connections/AsyncIOListener.h"

#include <functional>
#include <memory>

class BlueRadio : public AsyncIOListener
{
public:
    static constexpr int kCharacterDelayMs = 100;

    BlueRadio();
    // As SetConnection(nullptr).
    ~BlueRadio() override;
    BlueRadio(const BlueRadio&) = delete;
    BlueRadio& operator=(const BlueRadio&) = delete;

    // Removes the radio from the current connection's listeners, deletes that
    // connection when the radio owns it, and stores the new one, borrowed: its owner
    // keeps it alive until it is replaced or the radio is gone.
    void SetConnection(AsyncIOConnection* connection);
    // As SetConnection, but the radio owns the new connection: on release it deletes
    // the wrapper and the connection inside it.
    void TakeConnection(std::unique_ptr<AsyncIOConnection> connection);
    AsyncIOConnection* GetConnection() const { return m_connection; }

    // Writes the text one character at a time, 100 ms after each and 100 ms at the end.
    // False without text or connection, and as soon as a character cannot be written.
    bool SendSlowly(const char* text);
    // "+++\r", then "AT\r", then "ATMF\r"; false as soon as one fails.
    bool SendSetupSequence();

    // Replaces the sleep between characters (tests); null restores the real one.
    void SetSleepFunction(std::function<void(int milliseconds)> sleep);

    void OnIOEvent(AsyncIOEvent*) override {}

private:
    AsyncIOConnection* m_connection = nullptr; // borrowed, or the owned one below
    std::unique_ptr<AsyncIOConnection> m_ownedConnection;
    std::function<void(int)> m_sleep;
};
