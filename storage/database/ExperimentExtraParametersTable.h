#pragma once
// The settings of a recording as typed rows (name, type, value) in
// "experiment_extra_parameters_table" of its experiment database.

#include "storage/database/ParametersTable.h"

class ExperimentExtraParametersTable : public ParametersTable
{
public:
    static const char* const kTableName; // "experiment_extra_parameters_table"

    ExperimentExtraParametersTable();
    ~ExperimentExtraParametersTable() override;

    bool SetDatabase(wxSQLite3Database* database) override;
    CoreVariable Read(const wxString& name) override;
    bool Write(const CoreVariable& variable) override;

    static wxString CreateStatement();
    static bool TableExists(wxSQLite3Database* database);
    // Creates the table unless it exists; false without a connection or after an error.
    static bool CreateTable(wxSQLite3Database* database);
};
