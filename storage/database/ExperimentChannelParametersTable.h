#pragma once
// Typed rows of one channel (channel_id, name, type, value) in
// "experiment_channel_parameters_table"; the channel id is stored as decimal text.

#include "storage/database/ParametersTable.h"

#include <cstdint>

class ExperimentChannelParametersTable : public ParametersTable
{
public:
    static const char* const kTableName; // "experiment_channel_parameters_table"

    explicit ExperimentChannelParametersTable(int32_t channelId = -1);
    ~ExperimentChannelParametersTable() override;

    bool SetDatabase(wxSQLite3Database* database) override;
    CoreVariable Read(const wxString& name) override;
    bool Write(const CoreVariable& variable) override;

    int32_t GetChannelId() const { return m_ChannelId; }
    void SetChannelId(int32_t channelId) { m_ChannelId = channelId; }

    static wxString CreateStatement();
    static bool TableExists(wxSQLite3Database* database);
    static bool CreateTable(wxSQLite3Database* database);

private:
    KeyColumns Keys() const;

    int32_t m_ChannelId; // -1: no channel
};
