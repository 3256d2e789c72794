/*
 * Translates between named parameter values and packet payloads, walking a layout's fields in
 * order and advancing by the count the codec returns for each. A request goes from SetArgument
 * through the argument set into EncodeRequest; an answer goes through DecodeReply into the
 * separate reply set, so neither disturbs the other.
 */
#include "link/protocol/VornCommand.h"

#include "core/CoreVariable.h"
#include "link/protocol/VornPayloadCodec.h"

VornCommand::VornCommand(const wxString& name, uint16_t code, const wxString& argumentLayout,
                         const wxString& replyLayout, int32_t extraTimeoutMs)
    : m_name(name),
      m_code(code),
      m_extraTimeoutMs(extraTimeoutMs),
      m_valid(true)
{
    m_valid = m_arguments.ParseLayout(argumentLayout);
    // ParseLayout stands left of the && so that the reply set is built even when the argument
    // layout has failed.
    m_valid = m_reply.ParseLayout(replyLayout) && m_valid;
}

bool VornCommand::SetArgument(const wxString& fieldName, const void* value)
{
    CoreVariable* field = m_arguments.Find(fieldName);
    return field != nullptr && field->SetData(value);
}

VornCodecResult VornCommand::EncodeRequest(VornPacket& out) const
{
    out.Reset();
    size_t written = 0;
    for (uint32_t i = 0; i < m_arguments.GetCount(); ++i) {
        const CoreVariable* field = m_arguments.At(i);
        // Testing the size first leaves a negative result of the encoder below to mean lack of
        // room.
        if (!field || VornEncodedSize(*field) < 0) {
            out.Reset();
            return VornCodec_BadField;
        }
        const int n =
            EncodeVornField(*field, out.data + written, VornPacket::kMaxPayload - written);
        if (n < 0) {
            out.Reset();
            return VornCodec_PayloadTooLong;
        }
        written += static_cast<size_t>(n);
    }
    out.command = m_code;
    // The terminator lies just past the payload; neither the length nor the checksum counts it.
    out.data[written] = '\0';
    out.length = static_cast<uint16_t>(written);
    out.checksum = VornChecksum(m_code, out.data, written);
    return VornCodec_Ok;
}

VornCodecResult VornCommand::DecodeReply(VornPacket& in)
{
    in.command = m_code;
    // A length beyond the data array is cut to the array's size, which keeps the reads inside it.
    const size_t available = in.length < VornPacket::kDataSize ? in.length : VornPacket::kDataSize;
    size_t read = 0;
    VornCodecResult result = VornCodec_Ok;
    for (uint32_t i = 0; i < m_reply.GetCount(); ++i) {
        CoreVariable* field = m_reply.At(i);
        if (!field) {
            result = VornCodec_BadField;
            break;
        }
        const int n = DecodeVornField(*field, in.data + read, available - read);
        if (n < 0) {
            // A field without a record is reported as such, whatever error number the codec gave.
            if (!field->HasRecord())
                result = VornCodec_BadField;
            else
                result = n == kVornDecodeShort ? VornCodec_ShortPayload : VornCodec_NotHex;
            break;
        }
        read += static_cast<size_t>(n);
    }
    // After a failure this covers just the fields decoded before it: if a Firmware payload ends
    // after minor, major and minor are set, build keeps its old value and the length stops behind
    // minor.
    in.length = static_cast<uint16_t>(read);
    in.checksum = VornChecksum(m_code, in.data, read);
    return result;
}
