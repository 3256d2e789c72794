#pragma once
// ParametersTable: the base of every SQLite table that keeps named, typed values as text
// rows (key columns of the subclass, then "name", "type" and "value"). Values travel as
// CoreVariable objects, whose text forms are what the table stores.
//
// Every value reaches SQL as a bound parameter; table and column names come from fixed
// lists of the subclasses. Database errors are caught per operation: reads give the void
// variable (type "void", named "NULL"), writes give false, and the error is reported
// through ReportDatabaseError and kept in GetLastError.
//
// Thread safety: a table may share a lock with the owner of its connection (SetLock);
// every operation then holds it. Without a lock the table belongs to one thread.

#include "core/CoreVariable.h"
#include "core/rzMutex.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

class wxSQLite3Database;
class wxSQLite3Exception;
class wxSQLite3Statement;

class ParametersTable
{
public:
    explicit ParametersTable(const wxString& tableName);
    virtual ~ParametersTable();
    ParametersTable(const ParametersTable&) = delete;
    ParametersTable& operator=(const ParametersTable&) = delete;

    // Binds the table to a connection (null unbinds); creates the table when missing.
    virtual bool SetDatabase(wxSQLite3Database* database) = 0;
    // The stored value of that name, or the void variable.
    virtual CoreVariable Read(const wxString& name) = 0;
    // Stores the variable under its own name (type and value replace an existing row).
    virtual bool Write(const CoreVariable& variable) = 0;

    // Read of prefix + name; the result carries the name without the prefix.
    CoreVariable ReadVariable(const wxString& prefix, const wxString& name);
    // Write under prefix + the variable's name; the variable keeps its own name.
    bool WriteVariable(const wxString& prefix, CoreVariable& variable);

    // The value stored under the name (with the table's prefix) in the destination's
    // type: a row of the same type is copied, another type is converted through its
    // text and refused (false, destination untouched) when the text does not fit.
    // False when there is no row. A null destination only asks whether the row exists.
    template <typename T>
    bool GetValue(const wxString& name, T* destination);
    bool GetValue(const wxString& name, std::nullptr_t);

    bool SetBool(const wxString& name, const uint8_t& value);
    bool SetUint8(const wxString& name, const uint8_t& value);
    bool SetUint16(const wxString& name, const uint16_t& value);
    bool SetUint32(const wxString& name, const uint32_t& value);
    bool SetSint32(const wxString& name, const int32_t& value);
    bool SetFloat(const wxString& name, const float& value);
    bool SetDouble(const wxString& name, const double& value);

    // The stored value of the name (no prefix) as text; false, destination untouched,
    // when there is none.
    bool GetString(const wxString& name, wxString& destination);
    // Stores the text under the name (no prefix): parsed as the stored type of an
    // existing row (a text that does not parse writes the old value back), as a new
    // "string" row otherwise.
    bool SetString(const wxString& name, const wxString& text);

    const wxString& GetTableName() const { return m_TableName; }
    wxSQLite3Database* GetDatabase() const { return m_Database; }
    const wxString& GetNamePrefix() const { return m_NamePrefix; }
    // The lock of the connection's owner, held by every operation (null: none).
    void SetLock(rzMutex* lock) { m_Lock = lock; }
    // The last database error of this table ("" when none yet).
    const wxString& GetLastError() const { return m_LastError; }

    // A value that counts as missing: no record (unknown type) or type "void".
    static bool IsMissing(const CoreVariable& variable);

protected:
    // One key column and the value it must hold.
    struct KeyColumn
    {
        wxString column;
        bool isInteger;
        wxString text;
        int64_t number;
    };
    using KeyColumns = std::vector<KeyColumn>;
    static KeyColumn TextKey(const wxString& column, const wxString& text);
    static KeyColumn IntegerKey(const wxString& column, int64_t number);

    // "a = ? AND b = ? AND " for the key columns, and their values bound from parameter
    // number first on; gives the number of the next parameter.
    static wxString KeyCondition(const KeyColumns& keys);
    static int BindKeys(wxSQLite3Statement& statement, const KeyColumns& keys, int first);

    // The row sequences shared by the subclasses; the caller has checked its guards.
    CoreVariable ReadRow(const KeyColumns& keys, const wxString& name);
    bool WriteRow(const KeyColumns& keys, const CoreVariable& variable);

    // Stores the connection; null → true; creates the table with the statement when
    // it is missing.
    bool BindAndCreate(wxSQLite3Database* database, const wxString& createStatement);

    void NoteError(const wxString& where, const wxSQLite3Exception& error);

    wxString m_TableName;
    wxSQLite3Database* m_Database = nullptr;
    wxString m_NamePrefix;
    rzMutex* m_Lock = nullptr;
    wxString m_LastError;

private:
    bool GetValueAs(const wxString& name, CoreTypeCode code, void* destination, size_t size);
    bool SetTyped(const wxString& name, const char* type, const void* value);
};

namespace parameters_table_detail {
template <typename T>
struct TypeCodeOf;
template <>
struct TypeCodeOf<bool>
{
    static constexpr CoreTypeCode value = CORE_TYPE_BOOL;
};
template <>
struct TypeCodeOf<uint8_t>
{
    static constexpr CoreTypeCode value = CORE_TYPE_UINT8;
};
template <>
struct TypeCodeOf<int8_t>
{
    static constexpr CoreTypeCode value = CORE_TYPE_SINT8;
};
template <>
struct TypeCodeOf<uint16_t>
{
    static constexpr CoreTypeCode value = CORE_TYPE_UINT16;
};
template <>
struct TypeCodeOf<int16_t>
{
    static constexpr CoreTypeCode value = CORE_TYPE_SINT16;
};
template <>
struct TypeCodeOf<uint32_t>
{
    static constexpr CoreTypeCode value = CORE_TYPE_UINT32;
};
template <>
struct TypeCodeOf<int32_t>
{
    static constexpr CoreTypeCode value = CORE_TYPE_SINT32;
};
template <>
struct TypeCodeOf<float>
{
    static constexpr CoreTypeCode value = CORE_TYPE_FLOAT;
};
template <>
struct TypeCodeOf<double>
{
    static constexpr CoreTypeCode value = CORE_TYPE_DOUBLE;
};
} // namespace parameters_table_detail

template <typename T>
bool ParametersTable::GetValue(const wxString& name, T* destination)
{
    return GetValueAs(name, parameters_table_detail::TypeCodeOf<T>::value, destination, sizeof(T));
}
