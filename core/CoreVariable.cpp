/*
 * Creates, copies, frees and converts typed values held in heap records, where the record's type
 * code decides how its untyped data pointer is read. Free functions work on plain records;
 * CoreVariable wraps one record and adds a type handle and the change between wxString and UTF-8.
 * Text enters through FromString, which parses by type, checks the range and stores through
 * SetCoreVariableRecordValue, as SetData does. ToString reads the bytes back by the same code. The
 * ownsData flag separates a buffer the record must free from one it merely points to, so data and
 * ownsData must change together.
 */
#include "core/CoreVariable.h"

#include <cfloat>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/CoreString.h"
#include "core/CoreValueText.h"

namespace {

std::string ToUtf8(const wxString& text)
{
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

CoreString* StringValue(const CoreVariableRecord* record)
{
    return static_cast<CoreString*>(record->data);
}

// Allocates the value a record owns: an empty CoreString for "string", zeroed
// bytes for the other types, nothing for size 0. False when out of memory.
bool AllocateValue(CoreVariableRecord* record)
{
    if (record->code == CORE_TYPE_STRING) {
        CoreString* string = new (std::nothrow) CoreString(CoreString::Create());
        if (!string)
            return false;
        record->data = string;
    } else if (record->size > 0) {
        record->data = std::calloc(1, record->size);
        if (!record->data)
            return false;
    } else {
        return true;
    }
    // Reached only after an allocation; a type of size 0 has returned above with data still null
    // and nothing to own.
    record->ownsData = 1;
    return true;
}

// Gives each value back the way it was obtained: a string object came from new, the other values
// from calloc or malloc. A buffer that is not owned is only forgotten. The record's code must
// therefore not change while it owns a value.
void FreeValue(CoreVariableRecord* record)
{
    if (record->ownsData && record->data) {
        if (record->code == CORE_TYPE_STRING) {
            CoreString::Free(StringValue(record));
            delete StringValue(record);
        } else {
            std::free(record->data);
        }
    }
    record->data = nullptr;
    record->ownsData = 0;
}

// Gives the copy a value of its own even when the source merely points to a caller's buffer. A
// source without data leaves the copy without data, which counts as success. The copy's code and
// size must already be set, because FreeValue relies on the code if a later step fails.
bool CopyValue(CoreVariableRecord* copy, const CoreVariableRecord* source)
{
    if (!source->data)
        return true;
    if (source->code == CORE_TYPE_STRING) {
        CoreString* string = new (std::nothrow) CoreString(CoreString::Clone(*StringValue(source)));
        if (!string)
            return false;
        copy->data = string;
    } else if (source->size > 0) {
        copy->data = std::malloc(source->size);
        if (!copy->data)
            return false;
        std::memcpy(copy->data, source->data, source->size);
    } else {
        return true;
    }
    copy->ownsData = 1;
    return true;
}

// The value of type T held at bytes (which need not be aligned for it).
template <typename T>
double Loaded(const void* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return double(value);
}

// The numeric value held at bytes, for the limit checks; false for types
// without one.
bool NumericValue(CoreTypeCode code, const void* bytes, double* value)
{
    switch (code) {
    case CORE_TYPE_BOOL:
    case CORE_TYPE_UINT8:
        *value = Loaded<uint8_t>(bytes);
        return true;
    case CORE_TYPE_SINT8:
        *value = Loaded<int8_t>(bytes);
        return true;
    case CORE_TYPE_UINT16:
        *value = Loaded<uint16_t>(bytes);
        return true;
    case CORE_TYPE_SINT16:
        *value = Loaded<int16_t>(bytes);
        return true;
    case CORE_TYPE_UINT32:
        *value = Loaded<uint32_t>(bytes);
        return true;
    case CORE_TYPE_SINT32:
        *value = Loaded<int32_t>(bytes);
        return true;
    case CORE_TYPE_FLOAT:
        *value = Loaded<float>(bytes);
        return true;
    case CORE_TYPE_DOUBLE:
        *value = Loaded<double>(bytes);
        return true;
    default:
        return false;
    }
}

// Length is counted in UTF-8 bytes, not characters, and a null text is judged as the empty one.
// FromString applies this to the text of every type, so with allowedValues holding only "5", the
// text "05" is refused even for an integer.
bool TextAllowed(const CoreVariableLimits* limits, const char* text)
{
    if (!limits)
        return true;
    const std::string value = text ? text : "";
    if (value.size() > limits->maximumLength)
        return false;
    return limits->allowedValues.empty() || limits->allowedValues.count(value) > 0;
}

bool WithinLimits(const CoreVariableRecord* record, const void* source)
{
    const CoreVariableLimits* limits = record->limits;
    if (!limits)
        return true;
    // A string is judged by its text alone; minimum and maximum play no part.
    if (record->code == CORE_TYPE_STRING)
        return TextAllowed(limits, static_cast<const CoreString*>(source)->text);
    double value = 0.0;
    if (!NumericValue(record->code, source, &value))
        return true;
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused as soon as either bound is set.
    if (limits->hasMinimum && !(value >= limits->minimum))
        return false;
    if (limits->hasMaximum && !(value <= limits->maximum))
        return false;
    return true;
}

// Stores the low bytes of an integer that fit type T.
template <typename T>
bool StoredAs(CoreVariableRecord* record, int64_t value)
{
    // narrowed lives on the stack, so the record must already have a data buffer; otherwise
    // SetCoreVariableRecordValue would keep a pointer to this local. FromString checks that before
    // any parsing starts.
    const T narrowed = T(value);
    return SetCoreVariableRecordValue(record, &narrowed);
}

// Stores the low bytes of an integer that fit the record's type.
bool StoreInteger(CoreVariableRecord* record, int64_t value)
{
    switch (record->code) {
    case CORE_TYPE_BOOL:
    case CORE_TYPE_UINT8:
        return StoredAs<uint8_t>(record, value);
    case CORE_TYPE_SINT8:
        return StoredAs<int8_t>(record, value);
    case CORE_TYPE_UINT16:
        return StoredAs<uint16_t>(record, value);
    case CORE_TYPE_SINT16:
        return StoredAs<int16_t>(record, value);
    case CORE_TYPE_UINT32:
        return StoredAs<uint32_t>(record, value);
    case CORE_TYPE_SINT32:
        return StoredAs<int32_t>(record, value);
    default:
        return false;
    }
}

// The accepted integer range of each integer type. "uint32" also takes the
// negative numbers that its "%d" text form produces above 2147483647.
bool IntegerRange(CoreTypeCode code, int64_t* lowest, int64_t* highest)
{
    switch (code) {
    case CORE_TYPE_BOOL:
    case CORE_TYPE_UINT8:
        *lowest = 0;
        *highest = UINT8_MAX;
        return true;
    case CORE_TYPE_SINT8:
        *lowest = INT8_MIN;
        *highest = INT8_MAX;
        return true;
    case CORE_TYPE_UINT16:
        *lowest = 0;
        *highest = UINT16_MAX;
        return true;
    case CORE_TYPE_SINT16:
        *lowest = INT16_MIN;
        *highest = INT16_MAX;
        return true;
    case CORE_TYPE_UINT32:
        *lowest = INT32_MIN;
        *highest = UINT32_MAX;
        return true;
    case CORE_TYPE_SINT32:
        *lowest = INT32_MIN;
        *highest = INT32_MAX;
        return true;
    default:
        return false;
    }
}

// Parses into 64 bits first, so the range check sees the true number before it is narrowed. For
// "uint8", "256" is refused rather than stored as 0; for "uint32", "-1" passes and is stored as
// 4294967295.
bool IntegerFromText(CoreVariableRecord* record, const std::string& text)
{
    int64_t value = 0;
    int64_t lowest = 0, highest = 0;
    if (!CoreValueText::ParseInteger(text, &value)
        || !IntegerRange(record->code, &lowest, &highest))
        return false;
    if (value < lowest || value > highest)
        return false;
    return StoreInteger(record, value);
}

bool RealFromText(CoreVariableRecord* record, const std::string& text)
{
    double value = 0.0;
    if (!CoreValueText::ParseReal(text, &value))
        return false;
    if (record->code == CORE_TYPE_DOUBLE)
        return SetCoreVariableRecordValue(record, &value);
    // Compared as double, before narrowing: "1e39" is a valid double but is refused for "float".
    if (value > FLT_MAX || value < -FLT_MAX)
        return false; // would become infinite
    const float narrowed = static_cast<float>(value);
    return SetCoreVariableRecordValue(record, &narrowed);
}

// The number is tried first, so "300" is refused instead of falling through to the word test. The
// word must match exactly: "true" gives 1, while "True" and "yes" give 0 and still count as
// stored.
bool BoolFromText(CoreVariableRecord* record, const std::string& text)
{
    int64_t value = 0;
    if (CoreValueText::ParseInteger(text, &value)) {
        if (value < 0 || value > UINT8_MAX)
            return false;
        return StoreInteger(record, value);
    }
    return StoreInteger(record, text == "true" ? 1 : 0);
}

// Copies the bytes out rather than casting the pointer, since an adopted buffer may be unaligned.
// The caller must have checked that data is not null and must pick a T that fits the record's
// type.
template <typename T>
T ReadValue(const CoreVariableRecord* record)
{
    T value;
    std::memcpy(&value, record->data, sizeof value);
    return value;
}

wxString IntegerText(long long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    return wxString::FromAscii(text);
}

// Prints the pointer stored in the value, not the address of the value buffer; a stored 255 gives
// "0xFF".
wxString PointerText(const CoreVariableRecord* record)
{
    const uintptr_t pointer = ReadValue<uintptr_t>(record);
    char text[32];
    std::snprintf(text, sizeof text, "0x%" PRIXPTR, pointer);
    return wxString::FromAscii(text);
}

} // namespace

CoreVariableRecord* NewCoreVariableRecord(const char* typeName, const char* name, void* data,
                                          const CoreVariableLimits* limits)
{
    if (!typeName || !name)
        return nullptr;
    const CoreTypeDescriptor* type = FindCoreType(typeName);
    if (!type)
        return nullptr;
    CoreVariableRecord* record = new (std::nothrow) CoreVariableRecord;
    if (!record)
        return nullptr;
    // The descriptor is borrowed from the registry and is not freed with the record. Code and size
    // have to be set before AllocateValue, which chooses the kind and amount of storage from them.
    record->type = type;
    record->code = type->code;
    record->size = type->size;
    try {
        if (data) {
            record->data = data; // adopted, not owned
        } else if (!AllocateValue(record)) {
            // The nothrow failure is turned into an exception so that it shares one cleanup path
            // with the string and limits copies, which throw by themselves.
            throw std::bad_alloc();
        }
        record->name = name;
        if (limits)
            record->limits = new CoreVariableLimits(*limits);
    } catch (const std::bad_alloc&) {
        // A half-built record can be freed here because its pointers start as null and ownsData as
        // 0.
        FreeCoreVariableRecord(record);
        return nullptr;
    }
    return record;
}

CoreVariableRecord* CloneCoreVariableRecord(const CoreVariableRecord* source)
{
    if (!source)
        return nullptr;
    CoreVariableRecord* copy = new (std::nothrow) CoreVariableRecord;
    if (!copy)
        return nullptr;
    copy->type = source->type;
    copy->code = source->code;
    copy->size = source->size;
    try {
        copy->name = source->name;
        copy->description = source->description;
        if (!CopyValue(copy, source))
            throw std::bad_alloc();
        if (source->limits)
            copy->limits = new CoreVariableLimits(*source->limits);
    } catch (const std::bad_alloc&) {
        FreeCoreVariableRecord(copy);
        return nullptr;
    }
    return copy;
}

void FreeCoreVariableRecord(CoreVariableRecord* record)
{
    if (!record)
        return;
    // Must come before the record is deleted, as it reads the code and ownership flag from it.
    FreeValue(record);
    delete record->limits;
    delete record;
}

bool SetCoreVariableRecordName(CoreVariableRecord* record, const char* name)
{
    if (!record || !name)
        return false;
    // A failed string assignment leaves the old name in place, so false means nothing changed.
    try {
        record->name = name;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool SetCoreVariableRecordDescription(CoreVariableRecord* record, const char* text)
{
    if (!record)
        return false;
    try {
        record->description = text ? text : "";
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Central store for values, used by SetData and by the text parsers. It either adopts source, when
// the record has no buffer, or checks the limits and copies. The caller must pass a source of the
// record's own type, since only the address is given and record->size bytes are read from it.
bool SetCoreVariableRecordValue(CoreVariableRecord* record, const void* source)
{
    if (!record || !source)
        return false;
    if (!record->data) {
        // Nothing to copy into: the record refers to the caller's value instead.
        record->data = const_cast<void*>(source);
        // The caller's buffer must outlive the record's use of it and must be writable: the next
        // call finds data set and copies the new value into this same buffer.
        record->ownsData = 0;
        return true;
    }
    if (source == record->data)
        return true;
    // Checked before anything is written, so a refused value leaves the old one intact.
    if (!WithinLimits(record, source))
        return false;
    if (record->code == CORE_TYPE_STRING) {
        // Copy the text: copying the record bytes would share its buffer.
        const CoreString* text = static_cast<const CoreString*>(source);
        CoreString* value = StringValue(record);
        const char* wanted = text->text ? text->text : "";
        CoreString::Assign(value, wanted);
        // Assign keeps the old text when it cannot grow the buffer.
        return value->text && std::strcmp(value->text, wanted) == 0;
    }
    // memmove rather than memcpy, because source may overlap an adopted buffer that lies in the
    // caller's own memory.
    std::memmove(record->data, source, record->size);
    return true;
}

// The registry has to exist before the type lookup in NewCoreVariableRecord. When memory runs out
// the variable has no record, a state the other methods accept.
CoreVariable::CoreVariable()
{
    EnsureCoreTypeRegistry();
    record_ = NewCoreVariableRecord("void", "NULL", nullptr, nullptr);
}

CoreVariable::CoreVariable(const wxString& name, const wxString& type, void* data,
                           const CoreVariableLimits* limits)
{
    EnsureCoreTypeRegistry();
    const std::string typeName = ToUtf8(type);
    // The record copies the name, so the temporary UTF-8 string need only last for this call.
    record_ = NewCoreVariableRecord(typeName.c_str(), ToUtf8(name).c_str(), data, limits);
    if (record_)
        type_ = CoreTypeHandle::FromName(type);
}

CoreVariable::CoreVariable(const CoreVariable& other)
    : record_(CloneCoreVariableRecord(other.record_)),
      type_(other.type_)
{
    // Keeps record and type in step: without a record, whether other had none or the clone failed,
    // the handle falls back to "void".
    if (!record_)
        type_ = CoreTypeHandle();
}

CoreVariable& CoreVariable::operator=(const CoreVariable& other)
{
    if (this == &other)
        return *this;
    // Cloned before Release because other's record may point into a buffer that this variable owns
    // and is about to free. If the clone fails, the old value is still released and the variable
    // ends up without a record.
    CoreVariableRecord* copy = CloneCoreVariableRecord(other.record_);
    Release();
    record_ = copy;
    ownsRecord_ = 1;
    type_ = copy ? other.type_ : CoreTypeHandle();
    return *this;
}

CoreVariable::CoreVariable(CoreVariable&& other) noexcept
    : record_(other.record_),
      type_(other.type_),
      ownsRecord_(other.ownsRecord_)
{
    // Ownership passes with the pointer, so other's destructor must find nothing to free. The
    // record itself stays where it is, and pointers obtained from GetData remain valid.
    other.record_ = nullptr;
}

CoreVariable& CoreVariable::operator=(CoreVariable&& other) noexcept
{
    // Without this test a self-move would free the record and then lose it.
    if (this == &other)
        return *this;
    Release();
    record_ = other.record_;
    type_ = other.type_;
    ownsRecord_ = other.ownsRecord_;
    other.record_ = nullptr;
    return *this;
}

CoreVariable::~CoreVariable()
{
    Release();
}

// Clearing the pointer lets callers assign a new record afterwards, and a second call does
// nothing.
void CoreVariable::Release()
{
    if (ownsRecord_)
        FreeCoreVariableRecord(record_);
    record_ = nullptr;
}

wxString CoreVariable::GetName() const
{
    return record_ ? wxString::FromUTF8(record_->name.c_str()) : wxString("Unknown");
}

bool CoreVariable::SetName(const wxString& name)
{
    // A null record is passed on and refused there with false. The text travels as a C string, so
    // a name is cut at an embedded null character.
    return SetCoreVariableRecordName(record_, ToUtf8(name).c_str());
}

wxString CoreVariable::GetTypeName() const
{
    return record_ ? type_.GetName() : wxString("Unknown");
}

CoreTypeCode CoreVariable::GetTypeCode() const
{
    return record_ ? record_->code : CORE_TYPE_VOID;
}

uint32_t CoreVariable::GetSize() const
{
    return record_ ? record_->size : 0;
}

wxString CoreVariable::GetDescription() const
{
    return record_ ? wxString::FromUTF8(record_->description.c_str()) : wxString("NULL");
}

bool CoreVariable::SetDescription(const wxString& text)
{
    return SetCoreVariableRecordDescription(record_, ToUtf8(text).c_str());
}

const CoreVariableLimits* CoreVariable::GetLimits() const
{
    return record_ ? record_->limits : nullptr;
}

bool CoreVariable::SetData(const void* source)
{
    return SetCoreVariableRecordValue(record_, source);
}

wxString CoreVariable::ToString() const
{
    if (!record_)
        return "NULL";
    // A structure is let through without data because its text is a fixed word; the numeric,
    // string and pointer cases below read through data and need it.
    if (!record_->data && record_->code != CORE_TYPE_STRUCT)
        return "NULL";
    switch (record_->code) {
    case CORE_TYPE_VOID:
        return "NULL";
    case CORE_TYPE_BOOL:
        // Only the byte 1 reads as true; a byte of 2, which FromString accepts from "2", prints as
        // "false".
        return ReadValue<uint8_t>(record_) == 1 ? "true" : "false";
    case CORE_TYPE_UINT8:
        return IntegerText(ReadValue<uint8_t>(record_));
    case CORE_TYPE_SINT8:
        return IntegerText(ReadValue<int8_t>(record_));
    case CORE_TYPE_UINT16:
        return IntegerText(ReadValue<uint16_t>(record_));
    case CORE_TYPE_SINT16:
        return IntegerText(ReadValue<int16_t>(record_));
    // Printed as signed: the stored texts of every "uint32" have this form.
    case CORE_TYPE_UINT32:
        // For example 4294967295 becomes -1, which IntegerRange accepts when the text is read
        // back.
        return IntegerText(static_cast<int32_t>(ReadValue<uint32_t>(record_)));
    case CORE_TYPE_SINT32:
        return IntegerText(ReadValue<int32_t>(record_));
    case CORE_TYPE_FLOAT:
        return wxString::FromAscii(
            CoreValueText::FormatExponent(ReadValue<float>(record_)).c_str());
    case CORE_TYPE_DOUBLE:
        return wxString::FromAscii(
            CoreValueText::FormatExponent(ReadValue<double>(record_)).c_str());
    case CORE_TYPE_STRUCT:
        return "struct";
    case CORE_TYPE_STRING: {
        const CoreString* value = StringValue(record_);
        return value->text ? wxString::FromUTF8(value->text) : wxString();
    }
    case CORE_TYPE_POINTER:
        return PointerText(record_);
    }
    // Catches a code outside the enumeration, which no case above handles.
    return "NULL";
}

bool CoreVariable::FromString(const wxString& text)
{
    // Without a buffer of its own the parsed value would have nowhere to live.
    if (!record_ || !record_->data)
        return false;
    const std::string utf8 = ToUtf8(text);
    // Tests the raw text for every type, ahead of parsing; the numeric bounds are tested later, on
    // the parsed value, when it is stored.
    if (!TextAllowed(record_->limits, utf8.c_str()))
        return false;
    switch (record_->code) {
    case CORE_TYPE_BOOL:
        return BoolFromText(record_, utf8);
    case CORE_TYPE_UINT8:
    case CORE_TYPE_SINT8:
    case CORE_TYPE_UINT16:
    case CORE_TYPE_SINT16:
    case CORE_TYPE_UINT32:
    case CORE_TYPE_SINT32:
        return IntegerFromText(record_, utf8);
    case CORE_TYPE_FLOAT:
    case CORE_TYPE_DOUBLE:
        return RealFromText(record_, utf8);
    case CORE_TYPE_STRING: {
        // A temporary view of utf8's own bytes, with no copy made here. It need only last for the
        // call below, which copies the text; capacity counts the terminating null as well.
        CoreString source;
        source.text = const_cast<char*>(utf8.c_str());
        source.length = int32_t(utf8.size());
        source.capacity = int32_t(utf8.size() + 1);
        return SetCoreVariableRecordValue(record_, &source);
    }
    // "void", structures and pointers cannot be set from text.
    default:
        return false;
    }
}
