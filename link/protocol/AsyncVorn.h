#pragma once
// AsyncVorn: the packet link of a device of the Vorn family.
//
// It listens to the device's asynchronous connection and collects the received bytes;
// its own thread, every 10 ms while it has work (bytes or packets waiting, requests
// with deadlines) and at once when bytes or a request come (without work it sleeps
// until then):
//   1. cuts packets out of the receive buffer (ParseVornFrames) into the packet queue;
//   2. hands each queued packet to the handlers of its command, then to the catch-all
//      handlers (id -1); a one-shot handler is removed after its first packet;
//   3. checks the deadlines of outstanding requests: an expired request is written
//      again (Retrying) up to three times, then its handler gets TimedOut. So an
//      unanswered request goes out four times, at about 0, T, 2T and 3T, and TimedOut
//      comes at about 4T, where T = the time-out (2000 ms) + the command's extra.
// A Reconnected event of the connection gives every catch-all handler one LinkLost
// event carrying the link-reset packet (command 3), on the connection's worker thread.
//
// SendAndWait sends a request and blocks until the first packet with the expected code
// arrives (Ok), the request times out (TimedOut), or the link is detached or destroyed
// meanwhile (NotConnected). The wait itself is bounded (4T + 1 s) even if the link
// thread stalls, and it is refused (OnLinkThread) on the link thread and on the
// connection's worker thread, whose work the reply needs.
//
// Thread safety: every public operation may be called from any thread. Callbacks run
// on the link thread with the table lock held, or (LinkLost) on the connection's worker
// thread with the table lock held; they may add and remove handlers and write packets,
// but must not call SetConnection or destroy the link.
// Lock order (outermost first): caller lock, then the table, receive and write locks;
// table lock before queue, write and reply lock; receive lock before queue lock. The
// reply lock is the innermost: a synchronous caller registers and sends its request
// without it and takes it only to wait. The write lock is never held while calling into
// the connection's listener list (SetConnection swaps the pointers under it and
// registers outside it), so a listener delivering on the worker thread can always take it.

#include "core/DataStore.h"
#include "core/rzCondition.h"
#include "core/rzMutex.h"
#include "core/rzThread.h"
#include "link/connections/AsyncIOConnection.h"
#include "link/connections/AsyncIOListener.h"
#include "link/protocol/VornEvent.h"
#include "link/protocol/VornFraming.h"
#include "link/protocol/VornPacket.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace DataStoreKinds {
// The link's queue of parsed packets: a record of packetSize-byte elements.
inline DataStore_base* NewVornPacketQueue(uint32_t packetSize)
{
    return DataStore_New("VornPacketQueue", "VornPacket", packetSize);
}
} // namespace DataStoreKinds

// A handler record of the link.
struct VornPendingRequest
{
    int32_t id = -1; // the command whose packets it receives; -1 every packet
    VornCallback callback = nullptr;
    void* userData = nullptr;
    bool oneShot = false;  // removed after its first packet and its final time-out
    VornPacket request;    // to resend; command 0xFFFF when there is none
    int64_t sent = 0;      // steady milliseconds at registration
    int64_t deadline = 0;  // steady milliseconds; 0 = no deadline
    uint32_t attempts = 0; // expired deadlines
    uint32_t extraTimeoutMs = 0;
    bool removed = false; // already taken out of the table (guarded by the table lock)
};

class AsyncVorn : public rzThread, public AsyncIOListener
{
public:
    static constexpr uint32_t kCyclePeriodMs = 10;
    static constexpr uint32_t kRetries = 3;
    static constexpr uint32_t kDefaultTimeoutMs = 2000;
    static constexpr uint32_t kInitialBufferReserve = 10000;
    static constexpr uint32_t kBufferLimit = 0x100000;
    static constexpr uint32_t kQueueLimit = 4096;
    static constexpr uint16_t kLinkResetCommand = 3;
    static constexpr int32_t kCatchAll = -1;

    // Without connection; the link thread runs from here until destruction.
    AsyncVorn();
    // Detaches first (with no lock held), wakes a synchronous caller with NotConnected,
    // stops the thread and waits for a synchronous call in progress to leave.
    ~AsyncVorn() override;

    void SetVariant(VornProtocolVariant variant) { m_variant.store(variant); }
    VornProtocolVariant GetVariant() const { return m_variant.load(); }

    // The attempt time-out T before the command's extra (2000 ms; tests shorten it).
    void SetTimeout(uint32_t milliseconds) { m_timeoutMs.store(milliseconds); }
    uint32_t GetTimeout() const { return m_timeoutMs.load(); }

    // Registers the link as listener of `connection` and writes frames through it;
    // null detaches. A synchronous call waiting meanwhile returns NotConnected.
    void SetConnection(AsyncIOConnection* connection);
    // A connection is attached and open.
    bool IsConnected();

    // A handler of every packet; with timeoutMs > 0 it also receives TimedOut at every
    // cycle after now + timeoutMs until it is removed. False without callback.
    bool AddCatchAllHandler(VornCallback callback, void* userData, uint32_t timeoutMs);
    // A lasting handler of the packets of one command. False without callback.
    bool AddHandler(int32_t id, VornCallback callback, void* userData);
    // Removes the first handler of `id` with this callback and user data.
    bool RemoveHandler(int32_t id, VornCallback callback, void* userData);

    // Frames the packet in the link's variant and writes it once. False without
    // connection, for a packet the variant cannot frame, or a short write.
    bool WritePacket(const VornPacket& packet);
    // Registers a one-shot handler of `replyCode` (the request's command for -1), with
    // the deadline now + T + extra, and writes the request. The result is the write's;
    // a failed first write is still retried at the deadlines.
    bool SendRequest(const VornPacket& request, VornCallback callback, void* userData,
                     int32_t extraTimeoutMs, int32_t replyCode = -1);
    // The synchronous call; see the header comment. Bytes and packets received before
    // the call are discarded. On Ok `reply` holds the received packet.
    VornStatus SendAndWait(const VornPacket& request, VornPacket& reply, int32_t extraTimeoutMs,
                           int32_t replyCode = -1);

    void OnIOEvent(AsyncIOEvent* event) override;

    // For tests: bytes waiting in the receive buffer, packets waiting in the queue.
    uint32_t GetBufferedByteCount();
    uint32_t GetQueuedPacketCount();
    // For tests: handlers registered under an id.
    size_t GetHandlerCount(int32_t id);

protected:
    int Entry() override;

private:
    using RecordPtr = std::shared_ptr<VornPendingRequest>;

    static int64_t NowMs();
    static void OnSyncReply(VornEvent* event);

    void Run();
    // Sleeps until bytes, a request or the end come, and at most one cycle while there
    // is work.
    void WaitForCycle();
    bool HasWork();
    // Ends an idle wait (bytes, a request with a deadline, destruction).
    void WakeLinkThread();
    // A handler that is not removed by its packets; timeoutMs > 0 gives it a deadline.
    bool AddLastingHandler(int32_t id, VornCallback callback, void* userData, uint32_t timeoutMs);
    void ParseFrames();
    void DispatchPackets();
    void CheckTimeouts();
    void AppendReceived(const uint8_t* bytes, uint32_t count);
    void QueuePacket(const VornPacket& packet);
    void Flush();
    // Calls every live record of the list of `id`, in order (table lock held).
    void DeliverToList(int32_t id, VornEvent& event);
    void RemoveRecord(const RecordPtr& record); // table lock held
    std::vector<RecordPtr> SnapshotAll();       // table lock held
    // Ends a synchronous call in progress with the status (none in progress: nothing).
    void WakeWaiter(VornStatus status);

    std::atomic<VornProtocolVariant> m_variant{VornProtocol_Generic};
    AsyncIOConnection* m_writer = nullptr; // guarded by the write lock
    AsyncIOConnection* m_source = nullptr; // guarded by the write lock
    std::atomic<uint32_t> m_timeoutMs{kDefaultTimeoutMs};

    DataStore_base* m_receiveBuffer; // "ByteBuffer"
    DataStore_base* m_packetQueue;   // "VornPacketQueue"

    rzMutex m_writeLock;
    rzMutex m_tableLock;
    rzMutex m_receiveLock;
    rzMutex m_queueLock;
    rzMutex m_callerLock;
    rzMutex m_replyLock;
    rzCondition m_replyCondition{m_replyLock};

    std::atomic<bool> m_running{true};
    VornPacket* m_replyTarget = nullptr; // guarded by the reply lock
    VornStatus m_replyStatus = VornStatus_TimedOut;
    bool m_replyDone = false;

    std::map<int32_t, std::vector<RecordPtr>> m_handlers; // guarded by the table lock

    // The link thread's idle wait; the innermost lock, held only to wait and to wake.
    std::mutex m_cycleMutex;
    std::condition_variable m_cycleWake;
    bool m_wakeRequested = false; // guarded by m_cycleMutex
};
