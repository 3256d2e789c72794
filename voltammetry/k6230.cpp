/*
 * Turns stored sweep, stimulation, cycle and gain settings into framed commands for the
 * instrument, waits for each answer, and publishes the sweeps that come back. Setters and
 * calculators check and store values under m_SettingsLock; the Send methods copy them, fill an
 * entry of m_Commands under m_SendLock and pass it to SendCommand, which writes the frame and
 * blocks in WaitForAnswer. OnIOEvent, on the connection's thread, feeds the received bytes first
 * to the reply monitor, which ends that wait, and then to the frame assembler, whose sink is
 * PublishSweep. A connection must be attached with SetConnection before a send can succeed.
 */
#include "voltammetry/k6230.h"

#include "core/CoreVariable.h"
#include "link/connections/AsyncIOConnection.h"
#include "link/connections/AsyncIOEvent.h"

#include <chrono>
#include <cstdio>
#include <memory>

using namespace SweepArithmetic;

const char* const k6230::kSweepStreamName = "Voltamagrams";

namespace {

// `arguments` lists "type name" pairs separated by semicolons. The Fill functions set fields by
// these names, so a name changed here must change there too.
struct CommandEntry
{
    const char* name;
    k6230_Command code;
    const char* arguments;
};

// The order must match k6230::Command, because SendCommand, GetCommand and the Send methods index
// m_Commands with that enum. The index is not the wire id: CmdSetup is 6 while k6230_Setup is 100.
// A forgotten row would still compile and leave a zeroed entry at the end.
const CommandEntry kCommandTable[k6230::CommandCount] = {
    {"Ack", k6230_Ack, ""},
    {"Nack", k6230_Nack, ""},
    {"Ping", k6230_Ping, ""},
    {"Reset", k6230_Reset, ""},
    {"Status", k6230_Status, ""},
    {"DevType", k6230_DevType, ""},
    {"Setup", k6230_Setup,
     "uint16 dac_start;uint16 dac_end;uint8 dac_step;uint8 ad_step;uint8 sweep_trigger;"
     "uint8 sweep_trigger_10us;uint8 sweep_width_cf;uint8 sweep_width_cf_10us"},
    {"Stim", k6230_Stim,
     "uint8 trigger;uint8 trigger_10us;uint16 width_count;uint8 width_mult;uint8 interval;"
     "uint8 interval_10us;uint16 dac"},
    {"Cycle", k6230_Cycle, "uint8 count"},
    {"Begin", k6230_Begin, ""},
    {"Condition", k6230_Condition, ""},
    {"Idle", k6230_Idle, ""},
    {"Continuous", k6230_Continuous, ""},
    {"SetGain", k6230_SetGain, "uint8 gain"},
    {"DoStim", k6230_DoStim, "uint8 sweep1;uint8 stim;uint8 sweep2"},
};

// A 10-us part of 100 or more is whole milliseconds: carry it rather than let BCD drop
// the hundreds. False when the whole part then exceeds its byte.
bool NormalisePeriod(uint8_t& whole, uint8_t& part10us, unsigned maxWhole)
{
    // 16 ms with a part of 250 becomes 18 ms and 50. 254 ms with a part of 200 gives 256, above a
    // limit of 255, and is refused before either argument is changed.
    const unsigned total = whole + part10us / 100u;
    if (total > maxWhole)
        return false;
    whole = static_cast<uint8_t>(total);
    part10us = static_cast<uint8_t>(part10us % 100u);
    return true;
}

// The caller holds m_SettingsLock. The period, the desired slope and the two voltages are left
// alone, since `codes` does not carry them into the settings here.
void StoreCodes(k6230SweepSettings& sweep, const SweepCodes& codes)
{
    sweep.dac_start = codes.dac_start;
    sweep.dac_end = codes.dac_end;
    sweep.dac_step = codes.dac_step;
    sweep.ad_step = codes.ad_step;
    sweep.span = codes.span;
    sweep.steps = codes.steps;
    sweep.sample_value = codes.sample_value;
    sweep.actual_slope = codes.actual_slope;
}

// The pointer refers to the by-value parameter and is valid only during the call. Choose SetU8 or
// SetU16 by the type that kCommandTable gives the field.
bool SetU8(VornCommand& command, const char* field, uint8_t value)
{
    return command.SetArgument(field, &value);
}

bool SetU16(VornCommand& command, const char* field, uint16_t value)
{
    return command.SetArgument(field, &value);
}

// The arguments of "Setup" in wire order; the 10-us parts go as packed BCD.
bool FillSetup(VornCommand& setup, const SweepParameters& s)
{
    // The chain stops at the first field refused, leaving earlier fields already set in the
    // command, so callers send only on true. Packed BCD holds two decimal digits, 40 becoming
    // 0x40, which is why the 10-us parts must be below 100.
    return SetU16(setup, "dac_start", s.dac_start) && SetU16(setup, "dac_end", s.dac_end)
        && SetU8(setup, "dac_step", s.dac_step) && SetU8(setup, "ad_step", s.ad_step)
        && SetU8(setup, "sweep_trigger", s.sweep_trigger)
        && SetU8(setup, "sweep_trigger_10us", ToPackedBcd(s.sweep_trigger_10us))
        && SetU8(setup, "sweep_width_cf", s.sweep_width_cf)
        && SetU8(setup, "sweep_width_cf_10us", ToPackedBcd(s.sweep_width_cf_10us));
}

// The arguments of "Stim" in wire order.
bool FillStim(VornCommand& stim, const StimParameters& s)
{
    return SetU8(stim, "trigger", s.trigger)
        && SetU8(stim, "trigger_10us", ToPackedBcd(s.trigger_10us))
        && SetU16(stim, "width_count", s.width_count) && SetU8(stim, "width_mult", s.width_mult)
        && SetU8(stim, "interval", s.interval)
        && SetU8(stim, "interval_10us", ToPackedBcd(s.interval_10us)) && SetU16(stim, "dac", s.dac);
}

bool FillCycle(VornCommand& cycle, const CycleParameters& p)
{
    return SetU8(cycle, "count", p.count);
}

bool FillGain(VornCommand& setGain, const GainParameters& p)
{
    return SetU8(setGain, "gain", p.gain);
}

bool FillDoStim(VornCommand& doStim, const DoStimParameters& p)
{
    return SetU8(doStim, "sweep1", p.sweep1) && SetU8(doStim, "stim", p.stim)
        && SetU8(doStim, "sweep2", p.sweep2);
}

} // namespace

k6230::k6230()
    : m_Assembler(),
      m_SweepStream(kSweepStreamName, "nA", CORE_TYPE_STRUCT, true, 0, 1.0)
{
    Initialise();
}

// Clearing the pointer before removing the listener means that a later load finds no connection.
// The connection itself stays open, as it belongs to someone else.
k6230::~k6230()
{
    if (AsyncIOConnection* connection = m_Connection.exchange(nullptr))
        connection->RemoveListener(this);
}

void k6230::Initialise()
{
    m_Continuous = false;
    // The sink captures this object, so each sweep the assembler decodes comes back through
    // PublishSweep.
    m_Assembler.SetSink([this](const DecodedSweep& sweep) { PublishSweep(sweep); });

    // The header variable "FSCV" holds the address of the currents array.
    m_HeaderVariable = new CoreVariable("FSCV", "void *");
    const void* currents = m_Assembler.Currents();
    // The variable's value is the address itself, hence the pointer to a pointer. It is set once
    // here, so the currents array must stay at the same place for as long as the stream is used.
    m_HeaderVariable->SetData(&currents);
    m_SweepStream.GetHeader().Add(m_HeaderVariable);
    AddStream(&m_SweepStream);
    m_Event.type = DSE_DATA;
    m_Event.data = m_HeaderVariable;
    m_Event.source = this;
    m_Event.index = 0;

    DataConverter adc;
    // The gain 4.42e-5 is the default m_GainValue of 44200 x 1e-9, the same scaling SendGain and
    // SetGainValue use. Change this and the value in SetDefaults together, or the reported gain
    // and the currents disagree until the next gain change.
    adc.Configure(18, 4.42e-5, 3.3, 0.0);
    m_Assembler.SetConverter(adc);
    m_StimulusDac.Configure(12, 1.0, 0.0, 10.0);
    m_SpareConverter.Configure(16, 1.0, 5.0, 0.0);
    m_AnswerTimeoutMs = kDefaultAnswerTimeoutMs;

    BuildCommandTable();
    SetDefaults();
}

void k6230::BuildCommandTable()
{
    std::lock_guard<std::recursive_mutex> lock(m_SendLock);
    // The table is built once, from the constructor. Rebuilding it later would invalidate the
    // references and pointers handed out by GetCommand and FindCommand.
    m_Commands.clear();
    m_Commands.reserve(CommandCount);
    for (const CommandEntry& entry : kCommandTable)
        m_Commands.emplace_back(entry.name, entry.code, entry.arguments, "");
    // These copies are separate objects, taken after the table is filled, so ResendAfterReconnect
    // can set their arguments while a send is using the originals.
    m_ResendStim = std::make_unique<VornCommand>(m_Commands[CmdStim]);
    m_ResendSetup = std::make_unique<VornCommand>(m_Commands[CmdSetup]);
    m_ResendContinuous = std::make_unique<VornCommand>(m_Commands[CmdContinuous]);
}

void k6230::SetDefaults()
{
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    m_Sweep = k6230SweepSettings();
    m_Stim = k6230StimSettings();
    StimWidthCode width;
    if (ComputeStimWidth(0.002, width)) {
        m_Stim.width_mult = width.width_mult;
        m_Stim.width_count = width.width_count;
        m_Stim.achieved_width = width.achieved_width;
    }
    m_CycleCount = 200;
    m_GainValue = 44200.0;
    m_GainIndex = 7;
    SweepCodes codes;
    // With the struct's defaults this is a 400 V/s sweep between -0.4 V and 1.1 V. Should the
    // computation fail, the codes stay 0 and GetLastSweepResult tells why.
    m_LastSweepResult =
        ComputeSweepCodes(m_Sweep.desired_slope, m_Sweep.low_voltage, m_Sweep.high_voltage, codes);
    if (m_LastSweepResult == SweepCodeResult::Ok) {
        StoreCodes(m_Sweep, codes);
    }
}

// --- Connection ------------------------------------------------------------------------

bool k6230::SetConnection(AsyncIOConnection* connection)
{
    // The old connection is dropped first, so its events no longer reach this object when the new
    // one starts, and a null argument leaves the object detached.
    if (AsyncIOConnection* previous = m_Connection.exchange(nullptr))
        previous->RemoveListener(this);
    if (!connection)
        return false;
    // Listening starts before the first write, because the answer to SendCondition arrives through
    // OnIOEvent. The pointer must also be stored before that call, which reads it. False from the
    // send does not detach: the connection stays attached even if the instrument refused or did
    // not answer. Calling this on the connection's worker thread would block the delivery of that
    // answer.
    connection->AddListener(this);
    m_Connection = connection;
    return SendCondition();
}

bool k6230::IsConnectionOpen() const
{
    // One load serves both the null test and the call, so a SetConnection in between cannot turn
    // the tested pointer into null.
    AsyncIOConnection* connection = m_Connection.load();
    return connection && connection->IsOpen();
}

// --- Sending ---------------------------------------------------------------------------

bool k6230::SendCommand(Command command)
{
    if (command < 0 || command >= CommandCount)
        return false;
    // The overload called next takes the same lock again, and so do the Send methods above it;
    // this is why the mutex is recursive.
    std::lock_guard<std::recursive_mutex> lock(m_SendLock);
    return SendCommand(m_Commands[command]);
}

VornCommand* k6230::FindCommand(const wxString& name)
{
    // The pointer returned refers to the table entry itself, so arguments set through it are the
    // ones a following SendCommand encodes.
    for (VornCommand& command : m_Commands)
        if (command.GetName() == name)
            return &command;
    return nullptr;
}

uint32_t k6230::FormatFrame(const VornCommand& command, VornPacket& packet, char* frame,
                            size_t room)
{
    if (command.EncodeRequest(packet) != VornCodec_Ok)
        return 0;
    const int length =
        std::snprintf(frame, room, "%c%04X%s%02X%c", 0x02, static_cast<unsigned>(packet.command),
                      packet.data, static_cast<unsigned>(packet.checksum), 0x03);
    // The 8 extra characters are STX, four id digits, two checksum digits and ETX, so a
    // two-character payload gives a frame of 10. A payload whose string ends before packet.length
    // fails this test. The terminating NUL is not counted and so is not sent.
    if (length != packet.length + 8)
        return 0;
    return static_cast<uint32_t>(length);
}

bool k6230::SendCommand(VornCommand& command)
{
    AsyncIOConnection* connection = m_Connection.load();
    if (!connection)
        return false;
    // Held until the answer is in or the wait ends. It guards m_Packet and m_Frame, and it keeps a
    // single command outstanding, so that received bytes are not taken as the answer to another
    // thread's command.
    std::lock_guard<std::recursive_mutex> lock(m_SendLock);
    // Arming must precede the write: the worker can deliver the reply before Write even returns,
    // and arming afterwards could lose it.
    m_Replies.Arm();
    m_FrameLength = FormatFrame(command, m_Packet, m_Frame, sizeof m_Frame);
    if (m_FrameLength == 0)
        return false;
    if (connection->Write(m_Frame, m_FrameLength) != m_FrameLength)
        return false; // nothing (or not all) went out: there is no answer to wait for
    return WaitForAnswer();
}

bool k6230::WaitForAnswer()
{
    using Verdict = InstrumentReplyMonitor::Verdict;
    // Shared by both successful exits, so an answer without a reply packet is counted once,
    // whether it came before the deadline or at it.
    auto answered = [this]() {
        if (!m_Replies.SawReplyPacket())
            ++m_AnswersBySweepData;
        return true;
    };
    // Fixed once, before the loop, so that wake-ups by data that settles nothing do not extend the
    // wait.
    const SteadyClock::TimePoint deadline =
        m_Clock.Now() + std::chrono::milliseconds(m_AnswerTimeoutMs.load());
    std::unique_lock<std::mutex> lock(m_AnswerMutex);
    for (;;) {
        const Verdict verdict = m_Replies.GetVerdict();
        if (verdict == Verdict::Refused)
            return false;
        if (verdict == Verdict::Answered)
            return answered();
        const int waitMs = m_Clock.RealWaitMs(deadline);
        if (waitMs == 0) // a reply still arriving at the time-out counts as an answer
            return m_Replies.SawBytes() && answered();
        // Sleeping releases m_AnswerMutex, which OnIOEvent needs to feed the monitor. A wake-up
        // proves nothing by itself, as it may be spurious or come from a partial reply, so the
        // loop looks at the verdict again.
        m_AnswerChanged.wait_for(lock, std::chrono::milliseconds(waitMs));
    }
}

bool k6230::SendSetup()
{
    // The lock covers both the filling and the sending, so another Send method cannot change the
    // arguments in between. GetSweepSettings returns a copy and releases m_SettingsLock before the
    // wait. Keep this order: m_SettingsLock may be taken inside m_SendLock, but no send may start
    // while m_SettingsLock is held.
    std::lock_guard<std::recursive_mutex> lock(m_SendLock);
    return FillSetup(m_Commands[CmdSetup], GetSweepSettings()) && SendCommand(CmdSetup);
}

bool k6230::SendCycle()
{
    std::lock_guard<std::recursive_mutex> lock(m_SendLock);
    CycleParameters cycle;
    cycle.count = GetCycleCount();
    return FillCycle(m_Commands[CmdCycle], cycle) && SendCommand(CmdCycle);
}

bool k6230::SendStim()
{
    std::lock_guard<std::recursive_mutex> lock(m_SendLock);
    return FillStim(m_Commands[CmdStim], GetStimSettings()) && SendCommand(CmdStim);
}

bool k6230::SendDoStim(int sweep1, int stim, int sweep2)
{
    // Checked as int, before the casts, because 256 would otherwise wrap to 0 and go out as a
    // different request.
    for (int count : {sweep1, stim, sweep2})
        if (count < 0 || count > 255)
            return false;
    std::lock_guard<std::recursive_mutex> lock(m_SendLock);
    DoStimParameters counts;
    counts.sweep1 = static_cast<uint8_t>(sweep1);
    counts.stim = static_cast<uint8_t>(stim);
    counts.sweep2 = static_cast<uint8_t>(sweep2);
    return FillDoStim(m_Commands[CmdDoStim], counts) && SendCommand(CmdDoStim);
}

// If the command is refused or gets no answer, m_GainValue and the converter keep the previous
// gain, while m_GainIndex keeps the index that was asked for.
bool k6230::SendGain()
{
    std::lock_guard<std::recursive_mutex> lock(m_SendLock);
    const uint8_t index = GetGainIndex();
    if (index >= kGainTableSize)
        return false;
    GainParameters gain;
    gain.gain = index;
    if (!FillGain(m_Commands[CmdSetGain], gain) || !SendCommand(CmdSetGain))
        return false;
    // Only a gain the instrument took rescales the currents.
    const double entry = GainTableEntry(index);
    {
        std::lock_guard<std::mutex> settings(m_SettingsLock);
        m_GainValue = entry;
    }
    m_Assembler.SetConverterGain(entry * 1e-9);
    return true;
}

bool k6230::SendMode(Command command, bool continuousMode, bool changesFlag)
{
    AsyncIOConnection* connection = m_Connection.load();
    if (!connection)
        return false;
    // The reconnect setting and m_Continuous change before the command goes out, so a reconnect
    // during the wait already acts on the new mode. Neither is put back if the send then fails.
    connection->SetReconnectOnSilence(continuousMode);
    if (changesFlag)
        m_Continuous = continuousMode;
    return SendCommand(command);
}

bool k6230::SendBegin()
{
    return SendMode(CmdBegin, false, true);
}
bool k6230::SendIdle()
{
    // Unlike the other modes, this leaves m_Continuous as it was, although it switches the
    // reconnect on silence off.
    return SendMode(CmdIdle, false, false);
}
bool k6230::SendCondition()
{
    return SendMode(CmdCondition, false, true);
}
bool k6230::SendContinuous()
{
    return SendMode(CmdContinuous, true, true);
}

// --- Sweep settings --------------------------------------------------------------------

bool k6230::CalculateSweep(double slope, double low, double high)
{
    SweepCodes codes;
    // Computed into a local outside the lock. The result code is stored on failure too, for
    // GetLastSweepResult, while m_Sweep changes only on Ok.
    const SweepCodeResult result = ComputeSweepCodes(slope, low, high, codes);
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    m_LastSweepResult = result;
    if (result != SweepCodeResult::Ok)
        return false;
    m_Sweep.desired_slope = slope;
    m_Sweep.low_voltage = low;
    m_Sweep.high_voltage = high;
    StoreCodes(m_Sweep, codes);
    return true;
}

bool k6230::ConfigureSweep(uint8_t sweep_trigger, uint8_t sweep_trigger_10us, double low,
                           double high, double slope)
{
    // The period is checked before CalculateSweep stores anything, so a bad period cannot leave a
    // half-applied sweep.
    if (!NormalisePeriod(sweep_trigger, sweep_trigger_10us, 255))
        return false;
    if (!CalculateSweep(slope, low, high))
        return false;
    // Cannot fail here: the period was normalised above, and normalising it again changes nothing.
    SetSweepPeriod(sweep_trigger, sweep_trigger_10us);
    m_Assembler.ClearRawSamples();
    return SendSetup();
}

bool k6230::SetSweepCodes(uint8_t dac_step, uint8_t ad_step, uint16_t dac_start, uint16_t dac_end,
                          uint8_t sweep_trigger, uint8_t sweep_trigger_10us)
{
    if (!NormalisePeriod(sweep_trigger, sweep_trigger_10us, 255))
        return false;
    SweepCodes derived;
    const SweepCodeResult result =
        DeriveSweepFromCodes(dac_step, ad_step, dac_start, dac_end, derived);
    {
        // This scope must close before SendSetup, which reads the settings through
        // GetSweepSettings. m_SettingsLock is not recursive, so calling it from inside would
        // deadlock.
        std::lock_guard<std::mutex> lock(m_SettingsLock);
        m_LastSweepResult = result;
        if (result != SweepCodeResult::Ok)
            return false;
        // Codes edited by hand change the samples per sweep that the intake relies on;
        // the codes just computed from the voltages keep the values derived from those.
        const bool edited = dac_step != m_Sweep.dac_step || ad_step != m_Sweep.ad_step
                         || dac_start != m_Sweep.dac_start || dac_end != m_Sweep.dac_end;
        if (edited)
            StoreCodes(m_Sweep, derived);
        m_Sweep.sweep_trigger = sweep_trigger;
        m_Sweep.sweep_trigger_10us = sweep_trigger_10us;
    }
    m_Assembler.ClearRawSamples();
    return SendSetup();
}

bool k6230::SetSweepPeriod(uint8_t sweep_trigger, uint8_t sweep_trigger_10us)
{
    if (!NormalisePeriod(sweep_trigger, sweep_trigger_10us, 255))
        return false;
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    m_Sweep.sweep_trigger = sweep_trigger;
    m_Sweep.sweep_trigger_10us = sweep_trigger_10us;
    return true;
}

SweepCodeResult k6230::GetLastSweepResult() const
{
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    return m_LastSweepResult;
}

// --- Stimulation -----------------------------------------------------------------------

bool k6230::SetStimWidth(double width_s)
{
    StimWidthCode width;
    if (!ComputeStimWidth(width_s, width))
        return false;
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    m_Stim.width_mult = width.width_mult;
    m_Stim.width_count = width.width_count;
    m_Stim.achieved_width = width.achieved_width;
    return true;
}

bool ComputeStimSettings(const DataConverter& dac, double multiplier, double start_delay_ms,
                         double width_s, double period_ms, k6230StimSettings& stim)
{
    // Each result goes to a local first, and stim is written only after the last conversion has
    // succeeded.
    PeriodCode delay, period;
    StimWidthCode width;
    uint16_t code = 0;
    // A delay of 255 ms would read as "no stimulus".
    if (!SplitPeriodMs(start_delay_ms, delay, kNoStimulusTrigger - 1)
        || !SplitPeriodMs(period_ms, period) || !ComputeStimWidth(width_s, width)
        || !StimulusDacCode(dac, multiplier, code))
        return false;
    stim.trigger = delay.whole_ms;
    stim.trigger_10us = delay.part_10us;
    stim.interval = period.whole_ms;
    stim.interval_10us = period.part_10us;
    stim.width_mult = width.width_mult;
    stim.width_count = width.width_count;
    stim.achieved_width = width.achieved_width;
    stim.dac = code;
    return true;
}

bool k6230::CalculateStim(double multiplier, double start_delay_ms, double width_s,
                          double period_ms)
{
    // Held over the whole computation because m_Stim is updated in place; a reader sees either the
    // old set or the complete new one.
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    return ComputeStimSettings(m_StimulusDac, multiplier, start_delay_ms, width_s, period_ms,
                               m_Stim);
}

bool k6230::ConfigureStim(double multiplier, double start_delay_ms, double width_s,
                          double period_ms)
{
    // The new settings stay stored even if the send fails, so a later SendStim or reconnect uses
    // them.
    return CalculateStim(multiplier, start_delay_ms, width_s, period_ms) && SendStim();
}

bool k6230::SetStimSettings(const k6230StimSettings& settings)
{
    // Works on a copy because NormalisePeriod alters its arguments: a trigger of 16 with a part of
    // 150 is stored as 17 and 50. The limit for the trigger is 255 here, not one less as in
    // ComputeStimSettings, since a caller may choose "no stimulus" on purpose. The achieved width
    // is stored as given, not recomputed from the width codes.
    k6230StimSettings s = settings;
    if (s.dac > kDacMaxCode || s.width_mult == 0 || !NormalisePeriod(s.trigger, s.trigger_10us, 255)
        || !NormalisePeriod(s.interval, s.interval_10us, 255))
        return false;
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    m_Stim = s;
    return true;
}

// --- Settings access -------------------------------------------------------------------

k6230SweepSettings k6230::GetSweepSettings() const
{
    // Returning a copy gives the caller one consistent set and lets it send or compute without
    // holding the lock.
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    return m_Sweep;
}

k6230StimSettings k6230::GetStimSettings() const
{
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    return m_Stim;
}

uint8_t k6230::GetCycleCount() const
{
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    return m_CycleCount;
}

void k6230::SetCycleCount(uint8_t count)
{
    // Stored only; the instrument learns of it at the next SendCycle.
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    m_CycleCount = count;
}

double k6230::GetGainValue() const
{
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    return m_GainValue;
}

uint8_t k6230::GetGainIndex() const
{
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    return m_GainIndex;
}

bool k6230::SetGainIndex(uint8_t index)
{
    if (index >= kGainTableSize)
        return false;
    // Selects what SendGain will send. The gain value and the converter keep the old gain until
    // that command is answered.
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    m_GainIndex = index;
    return true;
}

bool k6230::SetGainValue(double gain)
{
    // The converter decides whether the gain is acceptable, so it comes first and a refusal leaves
    // m_GainValue unchanged. The gain index is not adjusted to match.
    if (!m_Assembler.SetConverterGain(gain * 1e-9))
        return false;
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    m_GainValue = gain;
    return true;
}

uint16_t k6230::GetSamplesPerSweep() const
{
    std::lock_guard<std::mutex> lock(m_SettingsLock);
    return m_Sweep.sample_value;
}

void k6230::SetAnswerTimeout(int32_t milliseconds)
{
    // Negative values become 0. The time-out is read when a wait begins, so one already in
    // progress keeps its deadline.
    m_AnswerTimeoutMs = milliseconds < 0 ? 0 : milliseconds;
}

// --- Receive path ----------------------------------------------------------------------

void k6230::OnIOEvent(AsyncIOEvent* event)
{
    if (!event)
        return;
    switch (event->GetIOType()) {
    case AsyncIOEvent_Data:
        if (event->GetLength() > 0) {
            {
                // Under the waiter's mutex, so that a sender between its look at the
                // verdict and its wait cannot miss this notification.
                std::lock_guard<std::mutex> lock(m_AnswerMutex);
                m_Replies.Feed(event->GetData(), event->GetLength());
            }
            // Notified after the mutex is released, so the woken sender can take it at once.
            m_AnswerChanged.notify_all();
            // The same bytes go to the assembler as well, since replies and sweep frames share one
            // stream. This stays outside m_AnswerMutex because a completed sweep runs the stream's
            // listeners, and a slow one would hold up the waiting sender.
            AppendReceivedBytes(event->GetData(), event->GetLength());
        }
        break;
    case AsyncIOEvent_Reconnected:
        // A frame or reply cut by the reconnect will not complete.
        m_Assembler.Reset();
        // The assembler and the monitor are both cleared before anything is re-sent, so that
        // remains from before the break are not joined to the new bytes.
        m_Replies.Restart();
        if (m_Continuous)
            ResendAfterReconnect();
        break;
    default:
        break;
    }
}

void k6230::ResendAfterReconnect()
{
    AsyncIOConnection* connection = m_Connection.load();
    if (!connection)
        return;
    // Only this thread delivers the answers, so waiting for them here would hold the
    // worker for the whole poll limit per command and always fail; the frames are
    // written without waiting. The worker's own copies of the commands and its own
    // packet buffer keep it clear of the send lock a GUI thread send may hold.
    if (!FillStim(*m_ResendStim, GetStimSettings())
        || !FillSetup(*m_ResendSetup, GetSweepSettings()))
        return;
    connection->SetReconnectOnSilence(true);
    // Continuous goes last, so the instrument has its stimulation and sweep settings before the
    // mode starts. A frame that cannot be formatted or is not written in full ends the sequence,
    // and the mode command is then not sent with settings missing.
    for (const VornCommand* command :
         {m_ResendStim.get(), m_ResendSetup.get(), m_ResendContinuous.get()}) {
        const uint32_t length =
            FormatFrame(*command, m_ResendPacket, m_ResendFrame, sizeof m_ResendFrame);
        if (length == 0 || connection->Write(m_ResendFrame, length) != length)
            return;
    }
}

void k6230::AppendReceivedBytes(const uint8_t* data, uint32_t count)
{
    // Sweeps completed by these bytes are published through the sink set in Initialise. Bytes
    // given here directly bypass the reply monitor and so do not count as an answer.
    m_Assembler.Append(data, count);
}

void k6230::PublishSweep(const DecodedSweep& sweep)
{
    // One event object serves every sweep, and listeners receive a pointer they can write through,
    // so the fields are set afresh each time. The data is the same header variable throughout; the
    // index, taken from the cycle id, tells the sweeps apart.
    m_Event.type = DSE_DATA;
    m_Event.stamped = 0;
    m_Event.data = m_HeaderVariable;
    m_Event.context = nullptr;
    m_Event.source = this;
    m_Event.index = sweep.cycleId;
    m_SweepStream.Notify(&m_Event);
}
