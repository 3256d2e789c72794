#pragma once
// k6230: the model of the 6230 acquisition instrument: its command set and the
// parameter records the commands carry, the framing of a command packet, the wait for
// an answer, the mode operations, the reconnect handling, and the receive path that
// turns sweep frames into currents published on the data stream "Voltamagrams".
//
// Command packet: STX, the command id as four hex digits, the arguments as uppercase
// hex (VornCommand), two hex digits of checksum, ETX; formatted "%c%04X%s%02X%c".
// After writing it, the sender polls the answer every 1 ms, at most the poll limit
// (2000) times: any received byte answers, a Nack packet refuses (false).
//
// Threads:
//   - GUI thread: every Send*, Configure*, Calculate*, Set* and Get* operation. Sends
//     are serialised by one lock; the settings have a lock of their own, so Get*/Set*
//     never wait for a send in progress.
//   - Connection worker thread: OnIOEvent. Data events feed the answer monitor and the
//     frame assembly and publish sweeps on "Voltamagrams" (the stream's listeners run
//     there, synchronously). A Reconnected event in continuous mode re-sends Stim,
//     Setup and Continuous from the stored settings. The worker itself delivers the
//     answers, so it writes the three packets without waiting for them, with copies
//     of those commands of its own (it never takes the send lock).
//   - The ADC converter is read by the worker per sweep and changed by the GUI thread
//     (gain); the frame assembler guards it.
//
// Settings that the instrument cannot take are refused (false, nothing stored, nothing
// sent) rather than sent as wrapped codes: voltages outside the 12-bit DAC, slopes that
// give a DAC step of 0 or above 255, stimulation widths no multiplier reaches, periods
// and delays that do not fit their byte (a start delay of 255 ms is reserved for "no
// stimulus"), 10-us parts of 100 or more, gain indices above 32 and DoStim counts
// outside 0..255. A stimulus level beyond the DAC is clamped to its nearest end.

#include "core/DataStream.h"
#include "core/DataStreamController.h"
#include "link/connections/AsyncIOListener.h"
#include "link/protocol/VornCommand.h"
#include "link/protocol/VornPacket.h"
#include "voltammetry/DataConverter.h"
#include "voltammetry/InstrumentReplyMonitor.h"
#include "voltammetry/SweepArithmetic.h"
#include "voltammetry/SweepFrameAssembler.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class AsyncIOConnection;
class CoreVariable;

// The instrument's command ids on the wire.
enum k6230_Command : uint16_t
{
    k6230_Ack = 0,
    k6230_Nack = 1,
    k6230_Ping = 2,
    k6230_Reset = 3,
    k6230_Status = 5,
    k6230_DevType = 8,
    k6230_Setup = 100,
    k6230_Stim = 101,
    k6230_Cycle = 102,
    k6230_Begin = 103,
    k6230_Condition = 104,
    k6230_Idle = 105,
    k6230_Continuous = 106,
    k6230_SetGain = 107,
    k6230_DoStim = 108,
};

// The payload records of the commands with arguments. On the wire the fields follow
// the order of the command's argument layout, not the order in memory.
struct SweepParameters // "Setup"
{
    uint8_t dac_step = 0;
    uint8_t ad_step = 0;
    uint16_t dac_start = 0;
    uint16_t dac_end = 0;
    uint8_t sweep_trigger = 199;    // sweep period, whole ms
    uint8_t sweep_trigger_10us = 0; // rest of the period in 10 us (0, 10 .. 90)
    uint8_t sweep_width_cf = 8;
    uint8_t sweep_width_cf_10us = 40;
};

struct StimParameters // "Stim"
{
    uint8_t trigger = 16; // start delay, whole ms; 255: no stimulus
    uint8_t trigger_10us = 7;
    uint8_t interval = 16; // stimulation period, whole ms
    uint8_t interval_10us = 7;
    uint16_t dac = 375;       // amplitude code (multiplier 8.5)
    uint16_t width_count = 0; // 65535 - ticks per multiplier step
    uint8_t width_mult = 0;
};

struct CycleParameters // "Cycle"
{
    uint8_t count = 200;
};

struct GainParameters // "SetGain"
{
    uint8_t gain = 7;
};

struct DoStimParameters // "DoStim"
{
    uint8_t sweep1 = 0;
    uint8_t stim = 0;
    uint8_t sweep2 = 0;
};

// The sweep settings: the Setup record with the slope and voltages it comes from and
// the values derived with it.
struct k6230SweepSettings : SweepParameters
{
    double desired_slope = 400.0; // V/s
    double high_voltage = 1.1;    // V
    double low_voltage = -0.4;    // V
    double span = 0.0;            // V
    uint16_t steps = 0;
    uint16_t sample_value = 0; // samples per sweep
    double actual_slope = 0.0; // V/s
};

// The stimulation settings: the Stim record and the width it achieves.
struct k6230StimSettings : StimParameters
{
    double achieved_width = 0.002; // s
};

// Computes the delay, period, width and stimulus code fields of stim from the user's
// values (the other fields keep theirs). False, with stim unchanged, when the
// instrument cannot take them.
bool ComputeStimSettings(const DataConverter& dac, double multiplier, double start_delay_ms,
                         double width_s, double period_ms, k6230StimSettings& stim);

class k6230 : public AsyncIOListener, public DataStreamController
{
public:
    // The command table, in table order.
    enum Command
    {
        CmdAck,
        CmdNack,
        CmdPing,
        CmdReset,
        CmdStatus,
        CmdDevType,
        CmdSetup,
        CmdStim,
        CmdCycle,
        CmdBegin,
        CmdCondition,
        CmdIdle,
        CmdContinuous,
        CmdSetGain,
        CmdDoStim,
        CommandCount
    };

    static const char* const kSweepStreamName; // "Voltamagrams"
    static constexpr int32_t kDefaultPollLimit = 2000;

    k6230();
    ~k6230() override;
    k6230(const k6230&) = delete;
    k6230& operator=(const k6230&) = delete;

    // --- Connection ------------------------------------------------------------------
    // Leaves the current connection, listens to the new one (not owned) and puts the
    // instrument into the condition state; without a connection only detaches (false).
    bool SetConnection(AsyncIOConnection* connection);
    AsyncIOConnection* GetConnection() const { return m_Connection.load(); }
    // True when a connection is attached and reports open.
    bool IsConnectionOpen() const;

    // --- Sweep -----------------------------------------------------------------------
    // Stores the period and the sweep, computes the codes, clears the raw sample bytes
    // and sends Setup. Refused settings change nothing and send nothing.
    bool ConfigureSweep(uint8_t sweep_trigger, uint8_t sweep_trigger_10us, double low, double high,
                        double slope);
    // Stores the six codes and sends Setup. Codes that differ from the stored ones
    // (edited by hand) also renew the span, steps, samples per sweep and actual slope;
    // the slope and voltages stay as they were. Codes the instrument cannot take (see
    // SweepArithmetic::DeriveSweepFromCodes) are refused: nothing stored or sent.
    bool SetSweepCodes(uint8_t dac_step, uint8_t ad_step, uint16_t dac_start, uint16_t dac_end,
                       uint8_t sweep_trigger, uint8_t sweep_trigger_10us);
    // Stores the slope and voltages and computes the codes, without sending.
    bool CalculateSweep(double slope, double low, double high);
    // Stores the sweep period (whole ms and the rest in 10 us) without sending; a rest
    // of 100 or more carries into the milliseconds. False when it does not fit a byte.
    bool SetSweepPeriod(uint8_t sweep_trigger, uint8_t sweep_trigger_10us);
    SweepArithmetic::SweepCodeResult GetLastSweepResult() const;
    bool SendSetup();

    // --- Cycle, stimulation, gain ------------------------------------------------------
    bool SendCycle();
    // Splits the delay and the period, finds the width code and the amplitude code and
    // stores them, without sending.
    bool CalculateStim(double multiplier, double start_delay_ms, double width_s, double period_ms);
    // CalculateStim, then SendStim.
    bool ConfigureStim(double multiplier, double start_delay_ms, double width_s, double period_ms);
    // Stores width_mult, width_count and the achieved width for a width in seconds.
    bool SetStimWidth(double width_s);
    bool SendStim();
    bool SendDoStim(int sweep1, int stim, int sweep2);
    // Sends the gain index; once answered, the gain value becomes the table entry and the
    // ADC converter's gain that entry x 1e-9.
    bool SendGain();

    // --- Modes -------------------------------------------------------------------------
    bool SendBegin();
    bool SendIdle();
    bool SendCondition();
    // Also switches on the connection's reconnect after 10 s of silence.
    bool SendContinuous();

    // The one path by which a command goes out.
    bool SendCommand(VornCommand& command);
    bool SendCommand(Command command);
    VornCommand& GetCommand(Command command) { return m_Commands[command]; }
    uint32_t GetCommandCount() const { return static_cast<uint32_t>(m_Commands.size()); }
    // The command of that exact name, or null.
    VornCommand* FindCommand(const wxString& name);

    // --- Receive path (worker thread) --------------------------------------------------
    void OnIOEvent(AsyncIOEvent* event) override;
    void AppendReceivedBytes(const uint8_t* data, uint32_t count);

    // --- Settings (any thread) ---------------------------------------------------------
    k6230SweepSettings GetSweepSettings() const;
    k6230StimSettings GetStimSettings() const;
    // Stores stimulation fields set one by one (for example trigger 255 for "no
    // stimulus"); refuses 10-us parts of 100 or more and amplitude codes above 4095.
    bool SetStimSettings(const k6230StimSettings& settings);
    uint8_t GetCycleCount() const;
    void SetCycleCount(uint8_t count);
    double GetGainValue() const;
    uint8_t GetGainIndex() const;
    // False for an index above 32.
    bool SetGainIndex(uint8_t index);
    // Gain value and ADC gain (value x 1e-9) without a command; false when not positive.
    bool SetGainValue(double gain);
    uint16_t GetSamplesPerSweep() const;
    bool IsContinuous() const { return m_Continuous.load(); }

    DataConverter GetAdcConverter() const { return m_Assembler.GetConverter(); }
    DataConverter GetStimulusDacConverter() const { return m_StimulusDac; }
    DataConverter GetSpareConverter() const { return m_SpareConverter; }

    void SetPollLimit(int32_t polls);
    int32_t GetPollLimit() const { return m_PollLimit.load(); }

    // --- Sweeps --------------------------------------------------------------------------
    DataStream& GetSweepStream() { return m_SweepStream; }
    // The last sweep's 1000 currents (nA) and codes; read them inside the stream's
    // notification. The stream's header variable "FSCV" holds the currents' address.
    const float* GetCurrents() const { return m_Assembler.Currents(); }
    const int32_t* GetCodes() const { return m_Assembler.Codes(); }
    void CopyRawSamples(uint8_t* out) const { m_Assembler.CopyRawSamples(out); }
    SweepFrameStatistics GetFrameStatistics() const { return m_Assembler.GetStatistics(); }
    // Answers that were only sweep-frame bytes (no reply packet) since construction.
    uint64_t GetAnswersBySweepDataOnly() const { return m_AnswersBySweepData.load(); }
    // Refuses frames whose trailer checksum does not match (off by default).
    void SetRejectBadChecksum(bool reject) { m_Assembler.SetRejectBadChecksum(reject); }

private:
    void Initialise();
    void BuildCommandTable();
    void SetDefaults();
    bool SendMode(Command command, bool continuousMode, bool changesFlag);
    bool WaitForAnswer();
    void PublishSweep(const DecodedSweep& sweep);
    void ResendAfterReconnect();
    // Encodes the command into `packet` and frames it into `frame`; its length, 0 when
    // it cannot be encoded or does not fit.
    static uint32_t FormatFrame(const VornCommand& command, VornPacket& packet, char* frame,
                                size_t room);

    // Sending (guarded by m_SendLock).
    std::recursive_mutex m_SendLock;
    VornPacket m_Packet;
    std::vector<VornCommand> m_Commands;
    char m_Frame[VornPacket::kMaxPayload + 9] = {};
    uint32_t m_FrameLength = 0;

    // The reconnect re-send's own commands and buffers (connection worker only).
    std::unique_ptr<VornCommand> m_ResendStim;
    std::unique_ptr<VornCommand> m_ResendSetup;
    std::unique_ptr<VornCommand> m_ResendContinuous;
    VornPacket m_ResendPacket;
    char m_ResendFrame[VornPacket::kMaxPayload + 9] = {};

    // Not owned: the instrument never closes its connection.
    std::atomic<AsyncIOConnection*> m_Connection{nullptr};

    DataConverter m_SpareConverter;
    DataConverter m_StimulusDac;

    // Settings (guarded by m_SettingsLock).
    mutable std::mutex m_SettingsLock;
    k6230SweepSettings m_Sweep;
    k6230StimSettings m_Stim;
    uint8_t m_CycleCount = 200;
    double m_GainValue = 44200.0;
    uint8_t m_GainIndex = 7;
    SweepArithmetic::SweepCodeResult m_LastSweepResult = SweepArithmetic::SweepCodeResult::Ok;

    // Receive path.
    SweepFrameAssembler m_Assembler;
    InstrumentReplyMonitor m_Replies;
    DataStream m_SweepStream;
    CoreVariable* m_HeaderVariable = nullptr; // "FSCV", owned by the stream's header
    DataStreamEvent m_Event;

    std::atomic<int32_t> m_PollLimit{kDefaultPollLimit};
    std::atomic<bool> m_Continuous{false};
    std::atomic<uint64_t> m_AnswersBySweepData{0};
};
