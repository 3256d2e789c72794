#pragma once
// VornCommand: one command of the Vorn device family or of the 6230 instrument: its
// name, its 16-bit code (the command id on the wire), an extra time-out, and two
// parameter sets built from layout descriptions: the arguments a request carries and
// the fields of the device's answer. Field order is layout order, which is payload order.
//
// The record turns its argument values into the ASCII-hex payload of a VornPacket
// (EncodeRequest) and the payload of a received packet back into its reply values
// (DecodeReply); the codec is in VornPayloadCodec.h.
//
// Copies are deep: a copy's values change independently of the original.
// Thread safety: none. Arguments are set and encoded in one call on the sending thread;
// a reply is decoded on the thread that waited for it.

#include "core/CoreParameters.h"
#include "link/protocol/VornPacket.h"

#include <cstdint>

#include <wx/string.h>

enum VornCodecResult : int
{
    VornCodec_Ok = 0,
    VornCodec_PayloadTooLong = 1, // the encoded arguments exceed VornPacket::kMaxPayload
    VornCodec_BadField = 2,       // a field without a type, or a string over 255 characters
    VornCodec_ShortPayload = 3,   // the reply payload ends before its last field
    VornCodec_NotHex = 4,         // the reply payload holds a character that is not a hex digit
};

class VornCommand
{
public:
    // Builds both sets from their layouts ("uint8 channel;uint16 value"; the empty text
    // gives no field). A malformed layout adds no field and makes IsValid false.
    VornCommand(const wxString& name, uint16_t code, const wxString& argumentLayout,
                const wxString& replyLayout, int32_t extraTimeoutMs = 0);

    const wxString& GetName() const { return m_name; }
    uint16_t GetCode() const { return m_code; }
    int32_t GetExtraTimeoutMs() const { return m_extraTimeoutMs; }
    bool IsValid() const { return m_valid; }

    CoreParameters& GetArguments() { return m_arguments; }
    const CoreParameters& GetArguments() const { return m_arguments; }
    CoreParameters& GetReply() { return m_reply; }
    const CoreParameters& GetReply() const { return m_reply; }

    // Copies one value of the field's type from `value` (a CoreString for a string
    // field) into the argument of that exact name; false when there is none.
    bool SetArgument(const wxString& fieldName, const void* value);

    // Resets `out`, then fills it with the code, the payload of the current argument
    // values, its length and the checksum. On failure `out` stays reset (command
    // 0xFFFF, empty payload) so that nothing half-built can be sent.
    VornCodecResult EncodeRequest(VornPacket& out) const;

    // Sets the reply values from `in`'s payload, reading no further than in.length
    // characters; `in` then carries this record's code, the length read and the
    // checksum over it. Reading stops at the first field that the payload does not
    // cover or that is not hex; that field and the later ones keep their values.
    VornCodecResult DecodeReply(VornPacket& in);

private:
    wxString m_name;
    uint16_t m_code;
    int32_t m_extraTimeoutMs;
    CoreParameters m_arguments;
    CoreParameters m_reply;
    bool m_valid;
};
