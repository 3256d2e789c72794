/*
 * Holds the command records of the two protocol variants and hands out the table that fits a
 * variant. Each row gives a name, a code, the argument layout and the reply layout, and the
 * VornCommand constructor parses both layouts while the table is built. The tables are shared and
 * constant, so a caller copies a record before setting arguments or decoding a reply into it.
 */
#include "link/protocol/VornCommandTables.h"

namespace {

std::vector<VornCommand> BuildGenericTable()
{
    // A query and its answer share one record here: Get_Dev_Type takes no arguments and its reply
    // layout holds the type. Such a request suits the link's default reply code, which is the
    // request's own command. The extra 10000 ms of Get_Dev_Id makes T 2000 + 10000 = 12000 ms at
    // the default time-out, so an unanswered request ends in TimedOut only after about 48 s.
    return {
        VornCommand("Ack", VornGeneric_Ack, "", ""),
        VornCommand("Nack", VornGeneric_Nack, "", ""),
        VornCommand("Ping", VornGeneric_Ping, "", ""),
        VornCommand("Reset", VornGeneric_Reset, "", ""),
        VornCommand("Error", VornGeneric_Error, "", "uint16 error"),
        VornCommand("Status", VornGeneric_Status, "", ""),
        VornCommand("Stream", VornGeneric_Stream, "uint8 enable", ""),
        VornCommand("Bootload", VornGeneric_Bootload, "", ""),
        VornCommand("Get_Dev_Type", VornGeneric_GetDevType, "", "uint16 type"),
        VornCommand("Get_Dev_Id", VornGeneric_GetDevId, "", "uint16 id", 10000),
        VornCommand("Sample_Rate", VornGeneric_SampleRate, "", "uint16 sample_rate"),
        VornCommand("Binary", VornGeneric_Binary, "", "uint16 size"),
        VornCommand("Firmware", VornGeneric_Firmware, "", "uint8 major;uint8 minor;uint16 build"),
    };
}

std::vector<VornCommand> BuildSensorTable()
{
    // Values sent by the device mostly have report records of their own here: Read_ID has two
    // empty layouts, while ID_Report lists the fields. Whoever waits for such a report must pass
    // its code as the reply code, since the default would wait for the request's own command. The
    // order of fields in a layout string is the payload order, so swapping two of them changes how
    // the bytes are read.
    return {
        VornCommand("Ack", VornSensor_Ack, "", ""),
        VornCommand("Nack", VornSensor_Nack, "", ""),
        VornCommand("Ping", VornSensor_Ping, "", ""),
        VornCommand("Autozero", VornSensor_Autozero, "", ""),
        VornCommand("DA_Zero", VornSensor_DAZero, "uint8 channel", ""),
        VornCommand("Data_Report", VornSensor_DataReport, "", "string report"),
        VornCommand("Gain_Report", VornSensor_GainReport, "", "string report"),
        VornCommand("Status_Report", VornSensor_StatusReport, "", "string report"),
        VornCommand("Bias_Report", VornSensor_BiasReport, "", "string report"),
        VornCommand("Set_Bias", VornSensor_SetBias, "uint8 channel;uint16 value", ""),
        VornCommand("Get_DA_Specs", VornSensor_GetDASpecs, "", ""),
        VornCommand("DA_Specs", VornSensor_DASpecs, "", "float span;float value;uint8 numBits"),
        VornCommand("Read_Bias", VornSensor_ReadBias, "", ""),
        VornCommand("Read_Gain", VornSensor_ReadGain, "", ""),
        VornCommand("Reset", VornSensor_Reset, "", ""),
        VornCommand("Read_ID", VornSensor_ReadID, "", ""),
        VornCommand("ID_Report", VornSensor_IDReport, "",
                    "uint16 model;uint8 hardwareRevision;string softwareVersion;uint16 id;float "
                    "sampleRate"),
        VornCommand("Set_Fosc", VornSensor_SetFosc, "uint8 frequency", ""),
        VornCommand("Set_Gain", VornSensor_SetGain, "string gain", ""),
        VornCommand("Get_Gain_Specs", VornSensor_GetGainSpecs, "", ""),
        VornCommand("Gain_Specs", VornSensor_GainSpecs, "",
                    "uint8 numChannels;uint8 numBits;float lowGain;float highGain;float "
                    "postGain;uint8 notchType"),
        VornCommand("Set_ID", VornSensor_SetID, "uint16 id", ""),
        VornCommand("Bootload", VornSensor_Bootload, "", ""),
        VornCommand("Sweep", VornSensor_Sweep, "", ""),
        VornCommand("Data_Stream_On", VornSensor_DataStreamOn, "", ""),
        VornCommand("Data_Stream_Off", VornSensor_DataStreamOff, "", ""),
        VornCommand("Clear_Error_Status", VornSensor_ClearErrorStatus, "", ""),
        VornCommand("Sensor_ID_Report", VornSensor_SensorIDReport, "", "string report"),
        VornCommand("Read_Sensor_IDs", VornSensor_ReadSensorIDs, "", ""),
        VornCommand("Set_Sensor_IDs", VornSensor_SetSensorIDs, "", "uint32 ID1;uint32 ID2"),
    };
}

} // namespace

// The reference stays valid until the static objects are destroyed at program end. A variant other
// than VornProtocol_Sensor gets the generic table, so there is no failure result to check.
const std::vector<VornCommand>& VornCommandTable(VornProtocolVariant variant)
{
    // Both tables are built on the first call, whichever variant it asks for; C++ guards the
    // initialization of local statics, so threads calling at the same time wait for it to finish.
    static const std::vector<VornCommand> generic = BuildGenericTable();
    static const std::vector<VornCommand> sensor = BuildSensorTable();
    return variant == VornProtocol_Sensor ? sensor : generic;
}
