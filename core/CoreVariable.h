#pragma once
// CoreVariable: one named value of a registered type (core/CoreTypeRegistry.h),
// with conversion to and from text. Variables are the fields of parameter sets,
// command arguments and replies, stream headers and stored settings.
//
// Text forms (C locale, whatever the user's locale):
//   bool      "true" when the byte is 1, else "false"
//   integers  decimal; a "uint32" above 2147483647 prints as a negative number
//   float     "%e" of the value widened to double, double "%e"; the exponent has
//             at least three digits ("1.500000e+000")
//   string    the text itself; struct "struct"; void "NULL"; "void *" "0x" + hex
// FromString accepts a complete base-10 integer (leading blanks and a sign
// allowed, nothing after it) in the type's range, or a complete decimal or
// exponent real within the type's range; anything else is rejected (false) and
// the value is left unchanged. A "bool" takes an integer 0 to 255 as its byte,
// else 1 for exactly "true" and 0 for any other text. "uint32" accepts
// -2147483648 to 4294967295, so its own printed form reads back.
//
// Thread safety: none; the owner of a variable (or of its parameter set) guards it.

#include <cstdint>
#include <set>
#include <string>

#include <wx/string.h>

#include "core/CoreTypeRegistry.h"

// Bounds for a variable's value. Nothing in the program sets them yet; when a
// variable has limits, FromString and SetData refuse values outside them.
struct CoreVariableLimits
{
    uint8_t hasMinimum = 0;
    double minimum = -1.7976931348623157e308; // most negative finite double
    uint8_t hasMaximum = 0;
    double maximum = 1.7976931348623157e308;
    uint32_t maximumLength = 2147483647; // of a string value
    std::string defaultText = "*";
    std::set<std::string> allowedValues; // empty: any text
};

struct CoreVariableRecord
{
    std::string name; // UTF-8
    const CoreTypeDescriptor* type = nullptr;
    CoreTypeCode code = CORE_TYPE_VOID; // copies of the descriptor's code and size
    uint32_t size = 0;
    std::string description;              // empty: none
    void* data = nullptr;                 // size bytes; a CoreString for "string"
    uint8_t ownsData = 0;                 // set when the record allocated data
    CoreVariableLimits* limits = nullptr; // the record's own copy, or null
};

// Null for a missing type or name, an unregistered type, or when out of memory.
// With data the record adopts the pointer without owning it; without, it owns a
// new zeroed value (an empty CoreString for "string", nothing for size 0).
CoreVariableRecord* NewCoreVariableRecord(const char* typeName, const char* name, void* data,
                                          const CoreVariableLimits* limits);
// A deep copy that owns its value; null for a missing record or out of memory.
CoreVariableRecord* CloneCoreVariableRecord(const CoreVariableRecord* record);
void FreeCoreVariableRecord(CoreVariableRecord* record);
bool SetCoreVariableRecordName(CoreVariableRecord* record, const char* name);
// A null text leaves no description (true).
bool SetCoreVariableRecordDescription(CoreVariableRecord* record, const char* text);
// Copies one value from source (for "string" source is a CoreString whose text is
// copied). A record without a value buffer adopts the source pointer unowned.
bool SetCoreVariableRecordValue(CoreVariableRecord* record, const void* source);

class CoreVariable
{
public:
    // Type "void", named "NULL".
    CoreVariable();
    // A variable of the named type. data, when given, is adopted (not owned) as the
    // value buffer; otherwise the variable owns a zeroed value. An unknown type
    // name gives a variable without a record (see HasRecord).
    CoreVariable(const wxString& name, const wxString& type, void* data = nullptr,
                 const CoreVariableLimits* limits = nullptr);
    CoreVariable(const CoreVariable& other);            // deep copy
    CoreVariable& operator=(const CoreVariable& other); // deep copy
    CoreVariable(CoreVariable&& other) noexcept;
    CoreVariable& operator=(CoreVariable&& other) noexcept;
    ~CoreVariable();

    bool HasRecord() const { return record_ != nullptr; }
    // "Unknown" without a record.
    wxString GetName() const;
    bool SetName(const wxString& name);
    // "Unknown" without a record.
    wxString GetTypeName() const;
    CoreTypeHandle GetType() const { return type_; }
    CoreTypeCode GetTypeCode() const;
    // Bytes of one value of the type (0 without a record).
    uint32_t GetSize() const;
    // "NULL" without a record; empty when there is none.
    wxString GetDescription() const;
    bool SetDescription(const wxString& text);
    const CoreVariableLimits* GetLimits() const;

    // Copies GetSize() bytes from source into the value (for "string" source is a
    // CoreString whose text is copied). A variable without a value buffer adopts
    // source unowned. False without a record or source, or outside the limits.
    bool SetData(const void* source);
    // The value buffer (a CoreString* for "string"); null without one.
    void* GetData() { return record_ ? record_->data : nullptr; }
    const void* GetData() const { return record_ ? record_->data : nullptr; }
    bool OwnsData() const { return record_ && record_->ownsData; }

    // "NULL" without a record.
    wxString ToString() const;
    // True when the text was stored; see the header comment.
    bool FromString(const wxString& text);

    CoreVariableRecord* GetRecord() const { return record_; }

private:
    void Release();

    CoreVariableRecord* record_ = nullptr;
    CoreTypeHandle type_;
    int32_t ownsRecord_ = 1;
};
