#pragma once
// VornStatus: results of the Vorn link's calls (zero and positive) and events of the
// link (negative). VornEvent: what the link hands to a handler's callback.
//
// VornEvent is a wxEvent of the null event type: it is never posted, only passed to
// callbacks by direct call, on the link thread (packets, time-outs) or on the
// connection's worker thread (LinkLost). The packet it points at is valid only during
// the call; a callback that keeps it copies it (Clone copies the fields, not the packet).

#include "link/protocol/VornPacket.h"

#include <cstdint>

#include <wx/event.h>

enum VornStatus : int32_t
{
    VornStatus_Ok = 0,             // a reply packet arrived; a call succeeded
    VornStatus_NoEngine = 1,       // the device has no link
    VornStatus_UnknownCommand = 3, // the request or reply name is not in the device's table
    VornStatus_NotConnected = 5,   // the link has no open connection (or lost it while waiting)
    VornStatus_BadArguments = 6,   // the values given do not match the command's layout
    VornStatus_OnLinkThread = 7,   // a synchronous call from a thread that must deliver its reply
    VornStatus_BadReply = 8,       // the reply's payload does not cover its layout
    VornStatus_TimedOut = static_cast<int32_t>(0x80000001u), // the last attempt expired
    VornStatus_Retrying = static_cast<int32_t>(0x80000003u), // an attempt expired; sent again
    VornStatus_LinkLost = static_cast<int32_t>(0x80000004u), // the connection was re-established
};

class VornEvent : public wxEvent
{
public:
    VornEvent(uint16_t command = VornPacket::kNoCommand, VornPacket* packet = nullptr,
              VornStatus status = VornStatus_Ok, void* userData = nullptr)
        : wxEvent(0, wxEVT_NULL),
          command(command),
          packet(packet),
          status(status),
          userData(userData)
    {}
    wxEvent* Clone() const override { return new VornEvent(*this); }

    uint16_t command;   // 0xFFFF: none
    VornPacket* packet; // null in time-out events
    VornStatus status;
    void* userData; // the handler's, set before each callback
};

// A handler's callback. Matching a handler for removal compares the function and the
// user data, so callbacks are plain functions.
using VornCallback = void (*)(VornEvent* event);
