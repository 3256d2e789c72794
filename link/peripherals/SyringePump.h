#pragma once
// SyringePump: a syringe pump driven by ASCII commands over a serial line, through an
// asynchronous connection whose worker delivers the pump's replies.
//
// Wire format of a command: the address prefix "0 ", the command text, CR, LF.
// Reply as read: STX, two address digits, a status letter, the data from byte 4 on
// (for rate and volume two unit letters after it), ETX. A '?' at byte 4 is a refusal.
//
// Every command, queries and settings alike, clears the reply state, sends and then
// waits for its own reply (until 2000 ms after the send on the steady clock; the end of
// a reply ends the wait at once), so that a late reply to a setting never passes for
// the answer of the next query. Queries give 0 when the
// command could not be sent, no reply came in time, the reply is too short for its
// data, or the pump refused; the settings and Run/Stop tell the same as a bool. All
// numbers are written and read in the C locale.
//
// Thread safety: OnIOEvent runs on the connection's worker thread and fills the reply
// ring under the pump's lock; the commands run on one other thread (the GUI thread)
// and take the ring under the same lock, never holding it while they wait. A command
// blocks its caller for up to 2 s. SetConnection and the destructor must not run while
// a command is in progress. The owner detaches the pump (SetConnection(nullptr))
// before it deletes the connection.

#include "core/SteadyClock.h"
#include "core/rzMutex.h"
#include "link/connections/AsyncIOConnection.h"
#include "link/connections/AsyncIOListener.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

enum SyringePumpDirection : int32_t
{
    SyringePumpDirection_None = 0,     // no word
    SyringePumpDirection_Infuse = 1,   // "INF"
    SyringePumpDirection_Withdraw = 2, // "WDR"
    SyringePumpDirection_Reverse = 3,  // "REV"
};

enum SyringePumpUnits : int32_t
{
    SyringePumpUnits_Unknown = 0,
    SyringePumpUnits_UM = 1, // microlitres per minute
    SyringePumpUnits_MM = 2, // millilitres per minute
    SyringePumpUnits_UH = 3, // microlitres per hour
    SyringePumpUnits_MH = 4, // millilitres per hour
    SyringePumpUnits_ML = 5, // millilitres
    SyringePumpUnits_UL = 6, // microlitres
};

class SyringePump : public AsyncIOListener
{
public:
    static constexpr int kReplyCapacity = 256;
    static constexpr int kReplyTimeoutMs = 2000;

    SyringePump();
    ~SyringePump() override;
    SyringePump(const SyringePump&) = delete;
    SyringePump& operator=(const SyringePump&) = delete;

    // Leaves the old connection's listeners, stores the new one (borrowed, may be
    // null) and joins its listeners.
    void SetConnection(AsyncIOConnection* connection);
    AsyncIOConnection* GetConnection() const { return m_connection; }

    float GetDiameter();                               // "DIA"
    bool SetRate(float rate);                          // "RAT  <rate %.3f> "
    float GetRate();                                   // "RAT"
    bool SetVolume(float volume);                      // "VOL <volume %.3f>"
    float GetVolume();                                 // "VOL"
    SyringePumpUnits GetVolumeUnits();                 // "VOL"
    bool SetDirection(SyringePumpDirection direction); // "DIR <word>"
    SyringePumpDirection GetDirection();               // "DIR": infuse, withdraw, or none
    bool Run();                                        // "RUN"
    bool Stop();                                       // "STP"

    // Receives the pump's bytes (worker thread): ignores every event but Data.
    void OnIOEvent(AsyncIOEvent* event) override;

    // Empties the reply ring and clears the reply-complete flag.
    void ClearReply();
    // Waits for one complete reply (see the class comment); true when it is valid.
    bool WaitForReply();
    // The reply assembled by the last WaitForReply (from its start-of-text byte).
    std::string LastReply() const;
    bool IsReplyComplete();

    // Why the last command failed ("No Error" after a success), for the user:
    // no connection, a failed write (with the connection's text), no reply in time,
    // a refused, garbled or empty reply.
    const std::string& GetLastErrorText() const { return m_lastError; }

    // The clock the reply wait is measured on (tests give it a source of their own).
    void SetClockSource(SteadyClock::Source source) { m_clock.SetSource(std::move(source)); }

private:
    // Clears the reply state and writes the framed command; false when not all of it
    // could be written (or there is no connection).
    bool Send(const std::string& command);
    // Sends and waits for the reply; false on any failure.
    bool Transact(const std::string& command);
    // The reply's data (from byte 4) without the last `cut` bytes, as a number; false
    // (with the error text) when the reply has no data left.
    bool ReplyNumber(int cut, float& value);
    // Why the reply just assembled is not valid; empty when it is.
    std::string ReplyProblem() const;
    // Moves ring bytes into the reply until an end-of-text byte; true when one came.
    bool DrainRing();

    AsyncIOConnection* m_connection = nullptr;
    char m_addressPrefix[12];
    int32_t m_addressPrefixLength;
    char m_command[1024];
    int32_t m_commandLength = 0;

    uint8_t m_ring[kReplyCapacity];
    int32_t m_ringWrite = 0;
    int32_t m_ringRead = 0;
    int32_t m_ringCount = 0;
    bool m_replyComplete = false;

    uint8_t m_reply[kReplyCapacity];
    int32_t m_replyLength = 0;

    rzMutex m_lock;
    // The reply wait: taken before m_lock; OnIOEvent notifies when a reply has ended.
    std::mutex m_waitMutex;
    std::condition_variable m_replyEnded;
    SteadyClock m_clock;
    std::string m_lastError = "No Error";
};
