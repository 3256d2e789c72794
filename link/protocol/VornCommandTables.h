#pragma once
// The two command tables of the Vorn family, one record per row, code = position.
//
// A request and its reply carry the same code: the device answers a command with a
// packet of that command's code, whose payload follows the command's reply layout.
// (Three Sensor rows do not fit that rule and are kept only as table rows: "Read_ID"
// is answered by "ID_Report", and "Set_Sensor_IDs" has a reply layout but no
// arguments; nothing in the program sends them.)

#include "link/protocol/VornCommand.h"
#include "link/protocol/VornFraming.h"

#include <cstdint>
#include <vector>

enum VornGenericCommand : uint16_t
{
    VornGeneric_Ack = 0,
    VornGeneric_Nack = 1,
    VornGeneric_Ping = 2,
    VornGeneric_Reset = 3,
    VornGeneric_Error = 4,
    VornGeneric_Status = 5,
    VornGeneric_Stream = 6,
    VornGeneric_Bootload = 7,
    VornGeneric_GetDevType = 8,
    VornGeneric_GetDevId = 9,
    VornGeneric_SampleRate = 10,
    VornGeneric_Binary = 11,
    VornGeneric_Firmware = 12,
};

enum VornSensorCommand : uint16_t
{
    VornSensor_Ack = 0,
    VornSensor_Nack = 1,
    VornSensor_Ping = 2,
    VornSensor_Autozero = 3,
    VornSensor_DAZero = 4,
    VornSensor_DataReport = 5,
    VornSensor_GainReport = 6,
    VornSensor_StatusReport = 7,
    VornSensor_BiasReport = 8,
    VornSensor_SetBias = 9,
    VornSensor_GetDASpecs = 10,
    VornSensor_DASpecs = 11,
    VornSensor_ReadBias = 12,
    VornSensor_ReadGain = 13,
    VornSensor_Reset = 14,
    VornSensor_ReadID = 15,
    VornSensor_IDReport = 16,
    VornSensor_SetFosc = 17,
    VornSensor_SetGain = 18,
    VornSensor_GetGainSpecs = 19,
    VornSensor_GainSpecs = 20,
    VornSensor_SetID = 21,
    VornSensor_Bootload = 22,
    VornSensor_Sweep = 23,
    VornSensor_DataStreamOn = 24,
    VornSensor_DataStreamOff = 25,
    VornSensor_ClearErrorStatus = 26,
    VornSensor_SensorIDReport = 27,
    VornSensor_ReadSensorIDs = 28,
    VornSensor_SetSensorIDs = 29,
};

// The table of the variant, built once; the records are shared, so callers copy one
// before setting its arguments.
const std::vector<VornCommand>& VornCommandTable(VornProtocolVariant variant);
