/*
 * Turns a command name and a flat list of values into a request packet, and a reply packet back
 * into the caller's outputs. A send looks the name up, fills its own copy of the record from the
 * front of the list and gives the encoded packet to the link; a waiting send also checks the
 * remaining values against the reply layout before anything goes out. One running position marks
 * where arguments end and outputs begin. The watchdog thread shares the connection, so its pointer
 * is swapped under the watchdog's device lock.
 */
#include "link/protocol/VornDevice.h"

#include "core/CoreString.h"
#include "core/CoreVariable.h"
#include "link/protocol/VornCommandTables.h"

#include <cstring>

namespace {

bool IsStringField(const CoreVariable* field)
{
    return field->GetTypeCode() == CORE_TYPE_STRING;
}

// Whether `value` can feed (input) or receive (output) `field`.
bool Matches(const CoreVariable* field, const VornValue& value, bool input)
{
    if (!field || !field->HasRecord())
        return false;
    if (IsStringField(field)) {
        // Text may be skipped only as an output: a reply's text can be ignored, but a request
        // needs something to encode.
        if (value.GetKind() == VornValue::Skip)
            return !input;
        return value.GetKind() == VornValue::Text && (input || value.GetStringOutput());
    }
    // As an input, a skip fits only a field of size 0, which has no bytes to supply.
    if (value.GetKind() == VornValue::Skip)
        return !input || field->GetSize() == 0;
    // Sizes must be equal because raw bytes are copied: a 4-byte number for a 2-byte field is
    // refused, not truncated.
    if (value.GetKind() != VornValue::Number || value.GetSize() != field->GetSize())
        return false;
    return input ? value.GetInput() != nullptr : value.GetOutput() != nullptr;
}

bool SetField(CoreVariable* field, const VornValue& value)
{
    if (IsStringField(field)) {
        // Text of 255 characters passes; 256 makes the whole request fail with BadArguments.
        if (value.GetTextLength() > 255)
            return false;
        CoreString text = CoreString::Create();
        CoreString::Assign(&text, value.GetText() ? value.GetText() : "");
        const bool stored = field->SetData(&text);
        CoreString::Free(&text);
        return stored;
    }
    return field->GetSize() == 0 || field->SetData(value.GetInput());
}

// Relies on Matches having accepted the value as an output: kind, size and pointer are not checked
// again, so a direct caller of ParseReply must see to that.
void CopyOut(const CoreVariable* field, const VornValue& value)
{
    if (value.GetKind() == VornValue::Skip)
        return;
    if (IsStringField(field)) {
        const auto* text = static_cast<const CoreString*>(field->GetData());
        // Copies by the stored length, not up to a terminator, so zero bytes inside the text
        // survive.
        value.GetStringOutput()->assign(text && text->text ? text->text : "",
                                        text ? size_t(text->length) : 0);
        return;
    }
    // A number without data leaves the caller's variable as it was.
    if (field->GetData())
        std::memcpy(value.GetOutput(), field->GetData(), field->GetSize());
}

} // namespace

VornDevice::VornDevice(const wxString& name, VornProtocolVariant variant)
    : m_variant(variant),
      m_async(nullptr),
      m_name(name)
{
    AddCommands(VornCommandTable(variant));
    m_link = std::make_unique<AsyncVorn>();
    m_link->SetVariant(variant);
    // Created last because it receives this object, whose table and link must exist by then.
    m_watchdog = std::make_unique<VornWatchDogThread>(this);
}

VornDevice::~VornDevice()
{
    Shutdown();
}

void VornDevice::Shutdown()
{
    Disconnect();
    m_watchdog.reset(); // removes its handler while the link exists
    if (m_link) {
        m_link->SetConnection(nullptr);
        m_link.reset();
    }
}

void VornDevice::Connect(std::unique_ptr<IOConnection> connection)
{
    if (connection && connection == m_connection) {
        connection.release(); // already held: disconnecting would delete it
        return;
    }
    // Comes before the null check, so passing no connection acts as a plain disconnect.
    if (m_connection)
        Disconnect();
    if (!connection)
        return;
    if (!m_link || !m_watchdog)
        return; // shutting down: nothing may use it any more, it goes here
    {
        rzMutexLocker device(m_watchdog->GetDeviceLock());
        // The raw pointer is taken before the move below, which leaves `connection` null.
        m_async.AttachConnection(connection.get());
        m_connection = std::move(connection);
    }
    m_link->SetConnection(&m_async);
    // Pings start last, once the link has a connection to write to.
    m_watchdog->SetPingEnabled(true);
}

void VornDevice::Disconnect()
{
    // Detached first: that wakes a synchronous caller with NotConnected, also one inside
    // a tick (a hook that waits), which the device lock below then does not wait for.
    if (m_link)
        m_link->SetConnection(nullptr);
    if (m_watchdog)
        m_watchdog->SetPingEnabled(false);
    // Outlives the lock scope below, so closing and deleting happen with the device lock released
    // and do not hold up a tick.
    std::unique_ptr<IOConnection> connection;
    {
        // Waits for a tick that may be reconnecting this connection.
        rzMutexLocker device(m_watchdog ? &m_watchdog->GetDeviceLock() : nullptr);
        m_async.AttachConnection(nullptr);
        connection = std::move(m_connection);
    }
    if (connection)
        connection->Close();
}

wxString VornDevice::GetConnectionDescription()
{
    IOConnection* connection = m_connection.get();
    if (!connection)
        return "Not Connected";
    std::unique_ptr<IOConnectionSettings> settings = connection->CopySettings();
    if (!settings)
        return "Error";
    return wxString::FromUTF8(settings->GetDescription().c_str());
}

std::unique_ptr<VornCommand> VornDevice::AddCommand(const VornCommand& command)
{
    auto copy = std::make_unique<VornCommand>(command);
    const std::string key = copy->GetName().utf8_string();
    std::unique_ptr<VornCommand> displaced;
    auto found = m_index.find(key);
    if (found != m_index.end()) {
        for (auto it = m_commands.begin(); it != m_commands.end(); ++it) {
            if (it->get() == found->second) {
                displaced = std::move(*it);
                // Later records move up one position, but index pointers stay valid because each
                // record is its own allocation. With A, B, C in the table, adding a new B leaves
                // A, C, B.
                m_commands.erase(it);
                break;
            }
        }
    }
    // Points the name at the new record before the old one goes to the caller, who may delete it.
    m_index[key] = copy.get();
    m_commands.push_back(std::move(copy));
    return displaced;
}

void VornDevice::AddCommands(const VornCommand* commands, size_t count)
{
    for (size_t k = 0; commands && k < count; ++k)
        AddCommand(commands[k]); // a displaced record is deleted here
}

void VornDevice::AddCommands(const std::vector<VornCommand>& commands)
{
    AddCommands(commands.data(), commands.size());
}

const VornCommand* VornDevice::FindCommand(const wxString& name) const
{
    auto found = m_index.find(name.utf8_string());
    return found == m_index.end() ? nullptr : found->second;
}

const VornCommand* VornDevice::GetCommand(size_t index) const
{
    return index < m_commands.size() ? m_commands[index].get() : nullptr;
}

VornStatus VornDevice::BuildRequest(VornPacket& packet, const VornCommand* record,
                                    const std::vector<VornValue>& values, size_t* next)
{
    // Reset before any check, so an early failure does not leave an earlier request in the packet.
    packet.Reset();
    if (!record)
        return VornStatus_UnknownCommand;
    VornCommand request(*record); // the table's record stays untouched
    CoreParameters& arguments = request.GetArguments();
    size_t index = next ? *next : 0;
    for (uint32_t k = 0; k < arguments.GetCount(); ++k, ++index) {
        CoreVariable* field = arguments.At(k);
        // The order matters: the bounds test guards values[index], and Matches guards the pointers
        // SetField uses.
        if (index >= values.size() || !Matches(field, values[index], true)
            || !SetField(field, values[index]))
            return VornStatus_BadArguments;
    }
    // With two arguments starting at 0 this leaves 2, the position of the first output.
    if (next)
        *next = index;
    return request.EncodeRequest(packet) == VornCodec_Ok ? VornStatus_Ok : VornStatus_BadArguments;
}

VornStatus VornDevice::ParseReply(VornPacket& packet, const VornCommand* record,
                                  const std::vector<VornValue>& values, size_t* next)
{
    if (!record)
        return VornStatus_UnknownCommand;
    VornCommand reply(*record);
    // The whole payload is decoded before the first copy, so a bad reply leaves every output
    // untouched.
    if (reply.DecodeReply(packet) != VornCodec_Ok)
        return VornStatus_BadReply;
    const CoreParameters& fields = reply.GetReply();
    size_t index = next ? *next : 0;
    // Stops at whichever list ends first: three reply fields and one output copy just the first
    // field.
    for (uint32_t k = 0; k < fields.GetCount() && index < values.size(); ++k, ++index)
        CopyOut(fields.At(k), values[index]);
    if (next)
        *next = index;
    return VornStatus_Ok;
}

namespace {

// Outputs may be left off at the end; those given must fit their fields.
bool OutputsMatch(const VornCommand* reply, const std::vector<VornValue>& values, size_t first)
{
    const CoreParameters& fields = reply->GetReply();
    // The subtraction cannot wrap, since a successful BuildRequest leaves `first` at most
    // values.size(). Five values with `first` at 2 need at least three reply fields.
    if (values.size() - first > fields.GetCount())
        return false;
    for (size_t k = 0; first + k < values.size(); ++k) {
        if (!Matches(fields.At(static_cast<uint32_t>(k)), values[first + k], false))
            return false;
    }
    return true;
}

} // namespace

bool VornDevice::SendValues(const wxString& name, const std::vector<VornValue>& values)
{
    const VornCommand* record = FindCommand(name);
    if (!record || !m_link)
        return false;
    VornPacket request;
    size_t next = 0;
    // Leftover values are refused, because a send without a reply could never fill them.
    if (BuildRequest(request, record, values, &next) != VornStatus_Ok || next != values.size())
        return false;
    return m_link->WritePacket(request);
}

VornStatus VornDevice::SendAndWaitValues(const wxString& name, const std::vector<VornValue>& values)
{
    const VornCommand* record = FindCommand(name);
    if (!record)
        return VornStatus_UnknownCommand;
    if (!m_link)
        return VornStatus_NoEngine;
    return Transact(record, record, values);
}

VornStatus VornDevice::Transact(const VornCommand* request, const VornCommand* reply,
                                const std::vector<VornValue>& values)
{
    if (!m_link)
        return VornStatus_NoEngine;
    if (!request || !reply)
        return VornStatus_UnknownCommand;
    VornPacket requestPacket;
    size_t next = 0;
    VornStatus status = BuildRequest(requestPacket, request, values, &next);
    if (status != VornStatus_Ok)
        return status;
    // Checked before sending, so a mistyped output cannot make the device carry out a command
    // whose reply could not be stored.
    if (!OutputsMatch(reply, values, next))
        return VornStatus_BadArguments;
    VornPacket replyPacket;
    replyPacket.Reset();
    // The extra time comes from the request's record, the awaited code from the reply's; the two
    // records may differ.
    status = m_link->SendAndWait(requestPacket, replyPacket, request->GetExtraTimeoutMs(),
                                 reply->GetCode());
    if (status != VornStatus_Ok)
        return status;
    return ParseReply(replyPacket, reply, values, &next);
}
