#pragma once
// Helpers of the database tests: a second, independent connection to look at a file as it
// is on disk, and a capture of the reported database errors.

#include "storage/database/DatabaseSupport.h"

#include <gtest/gtest.h>
#include <wx/wxsqlite3.h>

#include <fstream>
#include <string>
#include <vector>

namespace fscv::test {

// An independent connection to a database file.
class RawDatabase
{
public:
    explicit RawDatabase(const std::string& path, int busyTimeoutMs = 2000)
    {
        m_Database.Open(wxString::FromUTF8(path));
        m_Database.SetBusyTimeout(busyTimeoutMs);
    }
    ~RawDatabase()
    {
        if (m_Database.IsOpen())
            m_Database.Close();
    }
    wxSQLite3Database& Db() { return m_Database; }

    // The create statement SQLite keeps for the table ("" when there is none).
    std::string SchemaOf(const char* table)
    {
        wxSQLite3Statement s = m_Database.PrepareStatement(
            "SELECT sql FROM sqlite_master WHERE type='table' AND name=?;");
        s.Bind(1, wxString(table));
        wxSQLite3ResultSet r = s.ExecuteQuery();
        return r.NextRow() ? r.GetString(0).utf8_string() : std::string();
    }
    std::vector<std::string> TableNames()
    {
        std::vector<std::string> names;
        wxSQLite3ResultSet r = m_Database.ExecuteQuery(
            "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;");
        while (r.NextRow())
            names.push_back(r.GetString(0).utf8_string());
        return names;
    }
    // "name type" of every column in order.
    std::vector<std::string> ColumnsOf(const char* table)
    {
        std::vector<std::string> columns;
        wxSQLite3ResultSet r =
            m_Database.ExecuteQuery(wxString("PRAGMA table_info(") + table + ");");
        while (r.NextRow())
            columns.push_back((r.GetString(1) + " " + r.GetString(2)).utf8_string());
        return columns;
    }
    int CountRows(const char* table)
    {
        return m_Database.ExecuteScalar(wxString("SELECT count(*) FROM ") + table + ";");
    }
    int ExecuteScalarInt(const wxString& sql) { return m_Database.ExecuteScalar(sql); }
    // Every row of the query, its columns joined with "|".
    std::vector<std::string> Rows(const wxString& sql)
    {
        std::vector<std::string> rows;
        wxSQLite3ResultSet r = m_Database.ExecuteQuery(sql);
        while (r.NextRow()) {
            std::string row;
            for (int i = 0; i < r.GetColumnCount(); ++i)
                row += (i ? "|" : "") + r.GetAsString(i).utf8_string();
            rows.push_back(row);
        }
        return rows;
    }

private:
    wxSQLite3Database m_Database;
};

// Collects the reported database errors while it lives (and keeps them off stderr).
class CapturedDatabaseErrors
{
public:
    CapturedDatabaseErrors()
    {
        SetDatabaseErrorSink(
            [this](const wxString& line) { m_Lines.push_back(line.utf8_string()); });
    }
    ~CapturedDatabaseErrors() { SetDatabaseErrorSink(nullptr); }
    const std::vector<std::string>& Lines() const { return m_Lines; }
    bool Contains(const std::string& part) const
    {
        for (const std::string& line : m_Lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

private:
    std::vector<std::string> m_Lines;
};

// Zeroes the page that holds the table's rows, as a disk error would: the file still opens
// and its schema reads, but every statement on that table fails ("malformed").
inline void ZeroTablePage(const std::string& path, const char* table)
{
    int root = 0;
    int pageSize = 0;
    {
        RawDatabase raw(path);
        wxSQLite3Statement s =
            raw.Db().PrepareStatement("SELECT rootpage FROM sqlite_master WHERE name=?;");
        s.Bind(1, wxString(table));
        wxSQLite3ResultSet r = s.ExecuteQuery();
        root = r.NextRow() ? r.GetInt(0) : 0;
        pageSize = raw.ExecuteScalarInt("PRAGMA page_size;");
    }
    ASSERT_GT(root, 1) << table;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(root - 1) * pageSize);
    const std::string zeros(size_t(pageSize), '\0');
    file.write(zeros.data(), std::streamsize(zeros.size()));
    ASSERT_TRUE(file.good());
}

// Texts that would change a statement if they were pasted into it.
inline std::vector<wxString> HostileTexts()
{
    return {
        "'",
        "''",
        "it's",
        "'; DROP TABLE user_preferences_table; --",
        "x' OR '1'='1",
        "\"double\" and 'single'",
        "-- not a comment",
        "/* not a comment either",
        "semi;colon;",
        "%s %d %e %%",
        "line\nbreak\ttab",
        wxString::FromUTF8("\xc3\xa9t\xc3\xa9 \xe2\x80\x99"
                           "curly\xe2\x80\x99"),
        "back\\slash\\'",
    };
}

} // namespace fscv::test
