#pragma once
// Per-instrument preference rows (ProductNumber, SerialNumber, name, type, value) in
// "device_preferences_table", kept in "preferences.db3" and in every experiment database.
// A table without a product number above 0 or without a serial number reads nothing and
// refuses every write.

#include "storage/database/ParametersTable.h"

#include <cstdint>

class DevicePreferencesTable : public ParametersTable
{
public:
    static const char* const kTableName; // "device_preferences_table"

    explicit DevicePreferencesTable(const wxString& serialNumber = wxString(),
                                    int32_t productNumber = -1);
    ~DevicePreferencesTable() override;

    bool SetDatabase(wxSQLite3Database* database) override;
    CoreVariable Read(const wxString& name) override;
    bool Write(const CoreVariable& variable) override;

    int32_t GetProductNumber() const { return m_ProductNumber; }
    void SetProductNumber(int32_t productNumber) { m_ProductNumber = productNumber; }
    const wxString& GetSerialNumber() const { return m_SerialNumber; }
    void SetSerialNumber(const wxString& serialNumber) { m_SerialNumber = serialNumber; }

    static wxString CreateStatement();
    static bool TableExists(wxSQLite3Database* database);
    static bool CreateTable(wxSQLite3Database* database);

private:
    bool HasDevice() const { return m_ProductNumber > 0 && !m_SerialNumber.empty(); }
    KeyColumns Keys() const;

    int32_t m_ProductNumber; // -1: none
    wxString m_SerialNumber;
};
