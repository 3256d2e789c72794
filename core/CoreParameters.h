#pragma once
// CoreParameters: an ordered set of typed variables with an index by name. It
// carries stream headers and the arguments and replies of device commands.
//
// The set owns its variables and deletes them on Clear and destruction. A name
// maps to the last variable added under it; the array keeps every variable.
//
// Layout descriptions name each field's type and name in order, cut at blank,
// tab, carriage return, line feed and ";" with exactly one delimiter between
// tokens: "uint16 dac_start;uint16 dac_end;uint8 dac_step". One delimiter at the
// very end is allowed; the empty text describes no field. A layout with an
// unknown type, a type without a name, or an empty token (two delimiters in a
// row, a leading delimiter) is rejected as a whole and adds nothing.
//
// Thread safety: none; the owner guards the set (a stream's header is changed by
// its owner only, a command's sets are used on the sending thread).

#include <cstdint>
#include <string>
#include <unordered_map>

#include <wx/string.h>

#include "core/CoreVariableArray.h"

class CoreVariable;

class CoreParameters
{
public:
    CoreParameters() = default;
    ~CoreParameters();
    // Deep copies: every variable is copied and added in order.
    CoreParameters(const CoreParameters& other);
    CoreParameters& operator=(const CoreParameters& other);

    // Takes ownership of the variable, appends it and indexes it under its name
    // (replacing an earlier variable of that name in the index). Null is ignored.
    void Add(CoreVariable* variable);
    // The last variable added under the exact (case-sensitive) name, or null.
    CoreVariable* Find(const wxString& name) const;

    uint32_t GetCount() const { return variables_.GetCount(); }
    // The variable at a position (order of addition); null out of range.
    CoreVariable* At(uint32_t index) const;
    CoreVariable* GetCurrent() const { return current_; }
    const CoreVariableArray& GetArray() const { return variables_; }

    // Deletes every variable and empties the array and the index.
    void Clear();

    // Adds the fields of a layout description in order. On a malformed layout
    // nothing is added, false is returned and *error (when given) says why.
    bool ParseLayout(const wxString& layout, wxString* error = nullptr);
    // Checks a layout without adding anything.
    static bool IsValidLayout(const wxString& layout, wxString* error = nullptr);

private:
    void CopyFrom(const CoreParameters& other);

    CoreVariable* current_ = nullptr;
    CoreVariableArray variables_;
    std::unordered_map<std::string, CoreVariable*> names_; // UTF-8 name -> variable
};
