/*
 * Turns typed values into text rows and back for tables that differ only in their name and key
 * columns. The typed setters build a CoreVariable and pass it through WriteVariable to the
 * subclass's Write, which can hand it to WriteRow with its keys; reading goes the same way through
 * ReadVariable and Read to ReadRow. BindAndCreate must have stored a connection before the row
 * methods can do anything. Public operations nest under one lock, so a lock given to the table
 * must let the same thread take it again.
 */
#include "storage/database/ParametersTable.h"

#include "storage/database/DatabaseSupport.h"

#include <wx/wxsqlite3.h>

#include <cstring>

namespace {

// Gives the type name from which GetValueAs builds its conversion target. The cases match the
// specializations of TypeCodeOf in the header, so a new one there needs a case here too.
const char* TypeNameOf(CoreTypeCode code)
{
    switch (code) {
    case CORE_TYPE_BOOL:
        return "bool";
    case CORE_TYPE_UINT8:
        return "uint8";
    case CORE_TYPE_SINT8:
        return "sint8";
    case CORE_TYPE_UINT16:
        return "uint16";
    case CORE_TYPE_SINT16:
        return "sint16";
    case CORE_TYPE_UINT32:
        return "uint32";
    case CORE_TYPE_SINT32:
        return "sint32";
    case CORE_TYPE_FLOAT:
        return "float";
    case CORE_TYPE_DOUBLE:
        return "double";
    default:
        return nullptr;
    }
}

} // namespace

// The trailing AND lets the callers append "name = ?" directly. Without keys the text is empty and
// the WHERE clause is still valid.
wxString ParametersTable::KeyCondition(const KeyColumns& keys)
{
    wxString condition;
    for (const KeyColumn& key : keys)
        condition += key.column + " = ? AND ";
    return condition;
}

// Walks the keys in the same order as KeyCondition, which is what matches each value to its
// placeholder. Two keys bound from 3 on take 3 and 4, and 5 comes back for the name.
int ParametersTable::BindKeys(wxSQLite3Statement& statement, const KeyColumns& keys, int first)
{
    for (const KeyColumn& key : keys) {
        if (key.isInteger)
            statement.Bind(first++, wxLongLong(key.number));
        else
            statement.Bind(first++, key.text);
    }
    return first;
}

ParametersTable::ParametersTable(const wxString& tableName) : m_TableName(tableName) {}

ParametersTable::~ParametersTable() = default;

bool ParametersTable::IsMissing(const CoreVariable& variable)
{
    return !variable.HasRecord() || variable.GetTypeCode() == CORE_TYPE_VOID;
}

ParametersTable::KeyColumn ParametersTable::TextKey(const wxString& column, const wxString& text)
{
    return KeyColumn{column, false, text, 0};
}

ParametersTable::KeyColumn ParametersTable::IntegerKey(const wxString& column, int64_t number)
{
    return KeyColumn{column, true, wxString(), number};
}

void ParametersTable::NoteError(const wxString& where, const wxSQLite3Exception& error)
{
    m_LastError = ReportDatabaseError(m_TableName + " " + where, error);
}

CoreVariable ParametersTable::ReadVariable(const wxString& prefix, const wxString& name)
{
    rzMutexLocker lock(m_Lock);
    CoreVariable variable = Read(prefix + name);
    // A missing result is left alone, so the void variable keeps its own name.
    if (variable.HasRecord() && !IsMissing(variable))
        variable.SetName(name);
    return variable;
}

bool ParametersTable::WriteVariable(const wxString& prefix, CoreVariable& variable)
{
    rzMutexLocker lock(m_Lock);
    const wxString ownName = variable.GetName();
    // Write stores a variable under the name it carries, so the prefixed name is lent to it for
    // the call and taken back afterwards, also when the write fails.
    variable.SetName(prefix + ownName);
    const bool written = Write(variable);
    variable.SetName(ownName);
    return written;
}

bool ParametersTable::GetValue(const wxString& name, std::nullptr_t)
{
    return !IsMissing(ReadVariable(m_NamePrefix, name));
}

// Compares the stored type with the wanted one and either copies the bytes or converts through
// text. The destination is written only at the end, so each refusal before that leaves it
// untouched.
bool ParametersTable::GetValueAs(const wxString& name, CoreTypeCode code, void* destination,
                                 size_t size)
{
    const CoreVariable stored = ReadVariable(m_NamePrefix, name);
    if (IsMissing(stored))
        return false;
    if (destination == nullptr)
        return true;
    const void* bytes = nullptr;
    CoreVariable converted;
    // The size is checked along with the type because the copy at the end takes exactly size bytes
    // from this buffer.
    if (stored.GetTypeCode() == code && stored.GetSize() == size) {
        bytes = stored.GetData();
    } else {
        // Another stored type: the value's text must make sense in the destination's type.
        converted = CoreVariable(name, TypeNameOf(code));
        if (!converted.HasRecord() || converted.GetSize() != size)
            return false;
        wxString text = stored.ToString();
        // A bool prints as a word, which a number cannot parse, so it is turned into a digit
        // first: a stored true asked for as a double gives 1.
        if (stored.GetTypeCode() == CORE_TYPE_BOOL)
            text = text == "true" ? "1" : "0";
        if (!converted.FromString(text))
            return false;
        bytes = converted.GetData();
    }
    if (bytes == nullptr)
        return false;
    if (code == CORE_TYPE_BOOL) {
        // A C++ bool may hold only 0 or 1; the byte counts as true when it prints "true".
        const uint8_t flag = *static_cast<const uint8_t*>(bytes) == 1 ? 1 : 0;
        std::memcpy(destination, &flag, 1);
    } else {
        std::memcpy(destination, bytes, size);
    }
    return true;
}

// Common path of the typed setters. The type name decides how many bytes are read from value, so
// it must match the type of the variable behind the pointer.
bool ParametersTable::SetTyped(const wxString& name, const char* type, const void* value)
{
    CoreVariable variable(name, type);
    if (!variable.SetData(value))
        return false;
    return WriteVariable(m_NamePrefix, variable);
}

bool ParametersTable::SetBool(const wxString& name, const uint8_t& value)
{
    return SetTyped(name, "bool", &value);
}

bool ParametersTable::SetUint8(const wxString& name, const uint8_t& value)
{
    return SetTyped(name, "uint8", &value);
}

bool ParametersTable::SetUint16(const wxString& name, const uint16_t& value)
{
    return SetTyped(name, "uint16", &value);
}

bool ParametersTable::SetUint32(const wxString& name, const uint32_t& value)
{
    return SetTyped(name, "uint32", &value);
}

bool ParametersTable::SetSint32(const wxString& name, const int32_t& value)
{
    return SetTyped(name, "sint32", &value);
}

bool ParametersTable::SetFloat(const wxString& name, const float& value)
{
    return SetTyped(name, "float", &value);
}

bool ParametersTable::SetDouble(const wxString& name, const double& value)
{
    return SetTyped(name, "double", &value);
}

bool ParametersTable::GetString(const wxString& name, wxString& destination)
{
    rzMutexLocker lock(m_Lock);
    const CoreVariable stored = Read(name);
    if (IsMissing(stored))
        return false;
    destination = stored.ToString();
    return true;
}

bool ParametersTable::SetString(const wxString& name, const wxString& text)
{
    // Held over both the read and the write, so no other user of the lock can change the row in
    // between.
    rzMutexLocker lock(m_Lock);
    CoreVariable variable = Read(name);
    if (IsMissing(variable))
        variable = CoreVariable(name, "string");
    // For an existing row a text that does not parse keeps the stored value.
    variable.FromString(text);
    return Write(variable);
}

CoreVariable ParametersTable::ReadRow(const KeyColumns& keys, const wxString& name)
{
    rzMutexLocker lock(m_Lock);
    if (m_Database == nullptr)
        return CoreVariable();
    try {
        wxSQLite3Statement select =
            m_Database->PrepareStatement("SELECT type, value FROM " + m_TableName + " WHERE "
                                         + KeyCondition(keys) + "name = ? ORDER BY rowid LIMIT 1;");
        // BindKeys runs first as the argument and gives the name's number: 1 without keys, 2 with
        // one key.
        select.Bind(BindKeys(select, keys, 1), name);
        wxSQLite3ResultSet row = select.ExecuteQuery();
        if (!row.NextRow())
            return CoreVariable();
        const wxString type = row.GetString(0);
        const wxString value = row.GetString(1);
        CoreVariable variable(name, type);
        if (!variable.HasRecord())
            return CoreVariable(); // a type that names no registered type reads as missing
        variable.FromString(value);
        return variable;
    } catch (const wxSQLite3Exception& error) {
        NoteError("read of \"" + name + "\"", error);
        return CoreVariable();
    }
}

// Tries an update first and inserts only when no row matched. Should a name have several rows, the
// update changes all of them, while ReadRow reads the one with the lowest rowid.
bool ParametersTable::WriteRow(const KeyColumns& keys, const CoreVariable& variable)
{
    rzMutexLocker lock(m_Lock);
    if (m_Database == nullptr)
        return false;
    const wxString name = variable.GetName();
    const wxString type = variable.GetTypeName();
    const wxString value = variable.ToString();
    wxString columnList;
    wxString placeholders;
    // Both lists grow together, one "?" for each key column, each ending in a comma because the
    // name, type and value always follow.
    for (const KeyColumn& key : keys) {
        columnList += key.column + ", ";
        placeholders += "?, ";
    }
    try {
        // Update and insert in one unit, so two writers cannot both insert the name.
        DatabaseWriteScope scope(*m_Database);
        wxSQLite3Statement update =
            m_Database->PrepareStatement("UPDATE " + m_TableName + " SET type = ?, value = ? WHERE "
                                         + KeyCondition(keys) + "name = ?;");
        update.Bind(1, type);
        update.Bind(2, value);
        // Parameters 1 and 2 are the new type and value, so the keys start at 3; with one key the
        // name becomes parameter 4.
        update.Bind(BindKeys(update, keys, 3), name);
        // SQLite counts the rows that matched, even if their values stay the same, so writing an
        // equal value again does not add a second row.
        if (update.ExecuteUpdate() == 0) {
            wxSQLite3Statement insert = m_Database->PrepareStatement(
                "INSERT INTO " + m_TableName + " (" + columnList + "name, type, value) VALUES ("
                + placeholders + "?, ?, ?);");
            const int next = BindKeys(insert, keys, 1);
            insert.Bind(next, name);
            insert.Bind(next + 1, type);
            insert.Bind(next + 2, value);
            insert.ExecuteUpdate();
        }
        // An exception in either statement skips this line, and the scope ends without a commit
        // before the handler runs.
        scope.Commit();
        return true;
    } catch (const wxSQLite3Exception& error) {
        NoteError("write of \"" + name + "\"", error);
        return false;
    }
}

bool ParametersTable::BindAndCreate(wxSQLite3Database* database, const wxString& createStatement)
{
    rzMutexLocker lock(m_Lock);
    // Stored before the table is made, so the connection stays bound even when the creation fails
    // and false is returned.
    m_Database = database;
    if (database == nullptr)
        return true;
    return CreateTableIfMissing(database, m_TableName, createStatement, &m_LastError);
}
