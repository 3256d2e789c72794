#include "voltammetry/LiveSweepIntake.h"

#include "core/DataStreamEvent.h"
#include "core/rzMutex.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "voltammetry/SweepProcessor.h"
#include "voltammetry/SweepFrame.h"
#include "voltammetry/k6230.h"

#include <algorithm>
#include <chrono>
#include <cmath>

LiveSweepIntake::LiveSweepIntake(k6230& instrument, SweepProcessor& processor)
    : m_Instrument(instrument),
      m_Processor(processor)
{}

LiveSweepIntake::~LiveSweepIntake() = default;

wxString LiveSweepIntake::FormatGapMessage(int w, int g, int expected, int cycleId)
{
    return wxString::Format("Gap In Sweep from #%d-%d, Cycle Id = %d-%d", w, w + g, expected,
                            cycleId);
}

bool LiveSweepIntake::InInjectionWindow(double runSeconds, int firstSecond, int lastSecond)
{
    constexpr double kTolerance = 1e-6;
    return runSeconds >= firstSecond - kTolerance && runSeconds <= lastSecond + kTolerance;
}

double LiveSweepIntake::RunSecondsOfSlot(int slot) const
{
    return double(m_EarlierRingSlots + slot) * m_Processor.GetSweepPeriod();
}

bool LiveSweepIntake::StartRecording(FSCV_BinaryFile* file)
{
    m_LastError.clear();
    rzMutexLocker lock(m_Processor.GetLock());
    m_Failure.reset();
    m_File = file;
    m_FirstRecord = file != nullptr;
    m_NamePending = file != nullptr;
    m_DueSync = fscv::files::PendingSync();
    if (file != nullptr)
        file->SetSyncInterval(kSyncIntervalSeconds);
    const bool prepared = m_Processor.GetSamplesPerSweep() >= SweepProcessor::kMinSamplesPerSweep
                       && m_Processor.GetSweepPeriod() > 0.0;
    if (file != nullptr && prepared) {
        m_FirstRecord = false;
        if (!WriteRecordingStart()) {
            m_LastError = file->GetLastError();
            m_File = nullptr;
        }
    }
    m_Recording.store(m_File != nullptr);
    return m_File == file;
}

void LiveSweepIntake::StopRecording()
{
    rzMutexLocker lock(m_Processor.GetLock());
    m_Recording.store(false);
    m_File = nullptr;
    m_FirstRecord = false;
    m_NamePending = false;
    m_DueSync = fscv::files::PendingSync();
}

std::optional<LiveSweepIntake::RecordingFailure> LiveSweepIntake::TakeRecordingFailure()
{
    rzMutexLocker lock(m_Processor.GetLock());
    std::optional<RecordingFailure> failure = std::move(m_Failure);
    m_Failure.reset();
    return failure;
}

bool LiveSweepIntake::PrepareAcquisition(const std::function<bool()>& sendRunSettings, int slots,
                                         RunLength length)
{
    m_LastError.clear();
    // The sends wait for answers that the worker delivers; the worker needs the
    // sweep-data lock for every sweep, so nothing is locked yet.
    if (sendRunSettings && !sendRunSettings()) {
        m_LastError = "The instrument did not accept the run's settings.";
        return false;
    }
    const k6230SweepSettings sweep = m_Instrument.GetSweepSettings();
    const int ringSlots = slots > 0 ? slots : m_Instrument.GetCycleCount();
    const int samples = sweep.sample_value;
    const double period = (sweep.sweep_trigger + sweep.sweep_trigger_10us * 0.01) * 0.001;
    if (ringSlots < 1) {
        m_LastError = "A run needs at least one sweep.";
        return false;
    }
    if (samples < SweepProcessor::kMinSamplesPerSweep || !(period > 0.0)) {
        m_LastError = "The sweep settings give no samples.";
        return false;
    }

    double lastSlotSeconds = 0.0;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        const rzHighTime now = rzHighTime::Now();
        m_Processor.SetVoltages(sweep.low_voltage, sweep.high_voltage);
        m_Processor.SetSweepPeriod(period);
        m_Processor.SetSamplesPerSweep(samples);
        m_Processor.SetSweepCount(ringSlots);
        m_Processor.ClearSweeps();
        m_SweepCount.store(0);
        m_EarlierRingSlots = 0;
        m_RunOpen = true;
        m_RunLength = length;
        m_CountedRunEnd.reset();
        m_Processor.ClearTrace();
        m_Processor.SetTimeCursor(0.0);
        m_Processor.UpdateSweepTimes(now);
        lastSlotSeconds = m_Processor.GetRing().SpanSeconds();
    }
    if (LiveSweepIntakeHost* host = m_Host.load())
        host->OnAcquisitionPrepared(sweep.low_voltage, 2.0 * sweep.high_voltage - sweep.low_voltage,
                                    lastSlotSeconds);
    return true;
}

void LiveSweepIntake::EndRun()
{
    rzMutexLocker lock(m_Processor.GetLock());
    m_RunOpen = false;
    m_CountedRunEnd.reset();
}

bool LiveSweepIntake::IsRunOpen()
{
    rzMutexLocker lock(m_Processor.GetLock());
    return m_RunOpen;
}

bool LiveSweepIntake::AwaitsResumedStream()
{
    rzMutexLocker lock(m_Processor.GetLock());
    return m_CountedRunEnd.has_value();
}

bool LiveSweepIntake::WriteRecordingStart()
{
    return m_File->WriteWaveform(m_Processor.GetTriangleAxis())
        && m_File->SetSweepPeriod(m_Processor.GetSweepPeriod());
}

void LiveSweepIntake::FailRecording()
{
    FailRecording(m_File->GetLastError());
}

void LiveSweepIntake::FailRecording(const std::string& reason)
{
    m_RecordErrors.fetch_add(1);
    m_Failure = RecordingFailure{reason, m_File->GetRecordCount()};
    // A later sweep written after a lost one would leave a hole that no gap
    // annotation marks: nothing more goes to this file.
    m_Recording.store(false);
    m_File = nullptr;
    m_FirstRecord = false;
    if (LiveSweepIntakeHost* host = m_Host.load())
        host->OnRecordingFailed();
}

void LiveSweepIntake::RecordSweep(const float* currents)
{
    if (m_File == nullptr)
        return;
    if (m_FirstRecord) {
        m_FirstRecord = false;
        if (!WriteRecordingStart()) {
            FailRecording();
            return;
        }
    }
    const size_t count = std::min<size_t>(m_File->GetSamplesPerSweep(), SweepFrame::kWordCount);
    if (!m_File->AppendSamples(currents, count, rzHighTime::Now())) {
        FailRecording();
        return;
    }
    // The file takes its name only once its reference sweep and period are
    // synced (PutFileInPlace).
    m_DueSync = m_NamePending ? m_File->TakeSync() : m_File->TakeDueSync();
}

void LiveSweepIntake::PutFileInPlace()
{
    fscv::files::PendingSync folderSync;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        if (!m_NamePending || m_File == nullptr)
            return;
        m_NamePending = false;
        if (!m_File->PutSyncedInPlace(&folderSync)) {
            FailRecording();
            return;
        }
    }
    RunSync(folderSync);
}

void LiveSweepIntake::RunSync(fscv::files::PendingSync& sync)
{
    std::string why;
    if (sync.Run(&why))
        return;
    // The sweeps are in the file, but a power loss could take them: the
    // recording ends as for a failed write.
    rzMutexLocker lock(m_Processor.GetLock());
    if (m_File != nullptr)
        FailRecording("the sweeps up to record " + std::to_string(m_File->GetRecordCount() - 1)
                      + " were written, but " + why);
}

void LiveSweepIntake::RestartRing(int slotOfNow)
{
    LiveSweepIntakeHost* host = m_Host.load();
    m_EarlierRingSlots += m_Processor.GetRing().GetSize();
    if (m_Continuous.load()) {
        const double period = m_Processor.GetSweepPeriod();
        m_Processor.UpdateSweepTimes(
            rzHighTime::AddSeconds(rzHighTime::Now(), -slotOfNow * period));
        if (host != nullptr)
            host->OnRingRestarted(m_Processor.GetRing().Slot(0).time);
    }
    if (m_PumpWithSweeps.load() && host != nullptr)
        host->StopPump();
    m_Processor.SetTimeCursor(0.0);
}

void LiveSweepIntake::BlankSkippedSlots(int first, int count, int ringSize)
{
    SweepRing& ring = m_Processor.GetRing();
    for (int k = 0; k < count; ++k) {
        const int slot = (first + k) % ringSize;
        m_Processor.PrepareSamplesWrite(slot);
        ring.Slot(slot).samples.Resize(0);
        m_Processor.ClearSlotLines(slot);
        m_Processor.InvalidateSurfaceStrips(slot);
    }
}

int LiveSweepIntake::SweepsLostSinceRunEnd() const
{
    const double period = m_Processor.GetSweepPeriod();
    if (!m_CountedRunEnd || !(period > 0.0))
        return 0;
    const double elapsed = std::chrono::duration<double>(m_Clock.Now() - *m_CountedRunEnd).count();
    // One period apart is no loss; each further whole period is a sweep not taken.
    const long periods = std::lround(elapsed / period);
    return int(std::clamp<long>(periods - 1, 0, 255));
}

void LiveSweepIntake::SkipLostSweeps(int gap, int expected, uint8_t cycleId, int ringSize)
{
    SweepRing& ring = m_Processor.GetRing();
    const int w = ring.GetWriteIndex();
    m_GapCount.fetch_add(1);
    if (LiveSweepIntakeHost* host = m_Host.load())
        host->OnSweepGap(FormatGapMessage(w, gap, expected, cycleId), rzHighTime::Now());
    // The lost sweeps keep their slots (the ring is the time axis), so the sweep
    // that came lands `gap` slots further on; the skipped slots hold no sweep and
    // are blanked.
    const int target = w + gap;
    BlankSkippedSlots(w, std::min(gap, ringSize - 1), ringSize);
    // Lost sweeps that carry the ring past its end wrap it like a sweep would.
    if (target >= ringSize) {
        // RestartRing counts one pass; a gap longer than the ring makes more.
        m_EarlierRingSlots += int64_t(target / ringSize - 1) * ringSize;
        RestartRing(target % ringSize);
    }
    ring.SetWriteIndex(target % ringSize);
}

void LiveSweepIntake::CheckCycleId(uint8_t cycleId, int ringSize)
{
    if (m_SweepCount.load() > 0) {
        const int expected = (m_LastCycleId.load() + 1) & 0xFF;
        int gap = (int(cycleId) - expected) & 0xFF;
        // The ids may go on across the pause between a counted run and the resumed
        // stream; the time it took tells the sweeps missed.
        if (gap == 0)
            gap = SweepsLostSinceRunEnd();
        if (gap > 0)
            SkipLostSweeps(gap, expected, cycleId, ringSize);
    }
    m_CountedRunEnd.reset();
    m_LastCycleId.store(cycleId);
}

void LiveSweepIntake::FinishRingPass()
{
    RestartRing(0);
    if (m_RunLength != RunLength::OneRing)
        return;
    if (!m_Continuous.load()) {
        m_RunOpen = false; // the instrument has sent the run's sweeps
        return;
    }
    // A counted run inside a continuous acquisition: the stream is to resume,
    // and the ring goes on as the continuous run's.
    m_RunLength = RunLength::UntilStopped;
    m_CountedRunEnd = m_Clock.Now();
    if (LiveSweepIntakeHost* host = m_Host.load())
        host->OnCountedRunEnded();
}

void LiveSweepIntake::OnDataStreamEvent(DataStreamEvent* event)
{
    // Listening to "ALL" also brings the streams' own events (name, rate,
    // configured, destroyed): only the instrument's data events are sweeps.
    if (event == nullptr || event->type != DSE_DATA || event->source != &m_Instrument)
        return;
    LiveSweepIntakeHost* host = m_Host.load();
    double nextSeconds = 0.0;
    fscv::files::PendingSync dueSync;
    bool namePending = false;
    {
        rzMutexLocker lock(m_Processor.GetLock());
        SweepRing& ring = m_Processor.GetRing();
        const int n = m_Processor.GetSamplesPerSweep();
        if (!m_RunOpen || n < SweepProcessor::kMinSamplesPerSweep) {
            m_DroppedSweeps.fetch_add(1);
            return;
        }
        const int ringSize = ring.GetSize();
        const float* currents = m_Instrument.GetCurrents();

        if (m_Recording.load()) {
            RecordSweep(currents);
            dueSync = std::move(m_DueSync);
            namePending = m_NamePending && m_File != nullptr;
        }
        CheckCycleId(uint8_t(event->index & 0xFF), ringSize);

        int w = ring.GetWriteIndex();
        SweepSlot& slot = ring.Slot(w);
        m_Processor.PrepareSamplesWrite(w);
        {
            // The views read the slot's arrays in place.
            const SweepProcessor::SlotWrite write(m_Processor, w);
            // The currents are floats, as the file records them: the slot keeps
            // them as they are, so live and review process the same values.
            float* samples = slot.samples.AssignUnwritten(uint32_t(n));
            const int available = std::min<int>(n, int(SweepFrame::kWordCount));
            std::copy(currents, currents + available, samples);
            std::fill(samples + available, samples + n, 0.0f);
            m_Processor.ProcessSweep(w, slot.samples);
        }
        m_Processor.PutCursorOnSlot(w);

        const int32_t count = m_SweepCount.fetch_add(1) + 1;
        if (host != nullptr)
            host->OnSweepCounted(count);

        ++w;
        if (w >= ringSize) {
            w = 0;
            FinishRingPass();
        }
        ring.SetWriteIndex(w);
        m_Processor.ClearSlotLines(w);
        m_Processor.UpdateTimePlot();
        nextSeconds = RunSecondsOfSlot(w);
    }
    // Outside the lock, which the GUI thread takes to draw.
    RunSync(dueSync);
    if (namePending)
        PutFileInPlace();
    if (host != nullptr)
        host->OnNextSlotTime(nextSeconds);
}
