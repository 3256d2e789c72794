#pragma once
// VornDevice: the base of every device of the Vorn family. It owns the device's byte
// connection, the asynchronous wrapper that polls it, the packet link (AsyncVorn), the
// watchdog and the command table of its protocol variant, and sends commands by name,
// with or without waiting for the reply.
//
// Life:
//   constructed   link, watchdog and connection-worker threads running; no connection
//   Connect(c)    c is owned, polled by the wrapper, the link listens, Pings start
//   Disconnect()  Pings stop, the link detaches, the connection is closed and deleted
//   destroyed     Shutdown(): disconnect, stop the watchdog, then the link
// Every derived class calls Shutdown() first in its own destructor, so that no thread
// calls a hook (OnReset) of a part that is already gone.
//
// Send and SendAndWait take the command's arguments and then its outputs, in layout
// order, as VornValue (see VornValue.h): SendAndWait("Firmware", &major, &minor, &build).
// Each call encodes from its own copy of the command record, so the GUI thread and the
// watchdog may send at the same time.
//
// Thread safety: Send, SendAndWait, GetName and GetConnectionDescription may run on
// any thread (synchronous sends are serialised by the link). Connect, Disconnect,
// AddCommand(s) and destruction belong to the owner's thread; commands are added while
// the device is built, before other threads send.

#include "core/DataStreamController.h"
#include "link/connections/AsyncIOConnection.h"
#include "link/connections/IOConnection.h"
#include "link/protocol/AsyncVorn.h"
#include "link/protocol/VornCommand.h"
#include "link/protocol/VornEvent.h"
#include "link/protocol/VornFraming.h"
#include "link/protocol/VornValue.h"
#include "link/protocol/VornWatchDogThread.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/string.h>

class VornDevice : public DataStreamController
{
public:
    VornDevice(const wxString& name, VornProtocolVariant variant);
    ~VornDevice() override;

    // Called by the watchdog after the device was reset or its connection re-established.
    virtual void OnReset() = 0;

    const wxString& GetName() const { return m_name; }
    VornProtocolVariant GetVariant() const { return m_variant; }

    // Disconnects a held connection, then takes `connection` (none: stays disconnected).
    // A connection that failed to open is attached all the same; the watchdog's
    // reconnects may open it later.
    void Connect(std::unique_ptr<IOConnection> connection);
    void Disconnect();
    // The device's own connection (null when disconnected). Use it on the owner's thread
    // or while holding the watchdog's device lock.
    IOConnection* GetConnection() const { return m_connection.get(); }
    // The connection settings' description; "Error" without settings; "Not Connected".
    wxString GetConnectionDescription();

    // Stores a deep copy. When the table held a command of that name, it leaves the list
    // (the copy goes to the end) and is handed back; otherwise null.
    std::unique_ptr<VornCommand> AddCommand(const VornCommand& command);
    // AddCommand for each record in order; displaced records are deleted.
    void AddCommands(const VornCommand* commands, size_t count);
    void AddCommands(const std::vector<VornCommand>& commands);
    // The command of that exact name, or null.
    const VornCommand* FindCommand(const wxString& name) const;
    size_t GetCommandCount() const { return m_commands.size(); }
    const VornCommand* GetCommand(size_t index) const;

    // Writes the request once: no reply expected, no retries, no waiting. False for an
    // unknown name, no link, arguments that do not match the layout, or a failed write.
    template <typename... Values>
    bool Send(const wxString& name, Values... values)
    {
        const std::vector<VornValue> list{VornValue(values)...};
        return SendValues(name, list);
    }
    // Sends the request and waits for the reply of the same command (Ok, TimedOut,
    // NotConnected; UnknownCommand, NoEngine, BadArguments, BadReply, OnLinkThread).
    template <typename... Values>
    VornStatus SendAndWait(const wxString& name, Values... values)
    {
        const std::vector<VornValue> list{VornValue(values)...};
        return SendAndWaitValues(name, list);
    }

    bool SendValues(const wxString& name, const std::vector<VornValue>& values);
    VornStatus SendAndWaitValues(const wxString& name, const std::vector<VornValue>& values);
    // Sends `request` with the arguments at the front of `values` and waits for a packet
    // of `reply`'s code, whose fields go to the rest of `values`.
    VornStatus Transact(const VornCommand* request, const VornCommand* reply,
                        const std::vector<VornValue>& values);

    // Resets `packet` and encodes `record` with the arguments from values[*next] on.
    static VornStatus BuildRequest(VornPacket& packet, const VornCommand* record,
                                   const std::vector<VornValue>& values, size_t* next);
    // Decodes `packet` by `record`'s reply layout into values[*next] on.
    static VornStatus ParseReply(VornPacket& packet, const VornCommand* record,
                                 const std::vector<VornValue>& values, size_t* next);

    AsyncVorn* GetLink() const { return m_link.get(); }
    VornWatchDogThread* GetWatchDog() const { return m_watchdog.get(); }
    AsyncIOConnection& GetAsyncConnection() { return m_async; }

protected:
    // Disconnects and stops the watchdog and the link. Idempotent.
    void Shutdown();

private:
    VornProtocolVariant m_variant;
    std::unique_ptr<IOConnection> m_connection;
    AsyncIOConnection m_async;
    wxString m_name;
    std::vector<std::unique_ptr<VornCommand>> m_commands;
    std::unordered_map<std::string, VornCommand*> m_index; // UTF-8 name -> record
    std::unique_ptr<AsyncVorn> m_link;
    std::unique_ptr<VornWatchDogThread> m_watchdog;
};
