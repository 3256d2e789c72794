#pragma once
// LiveSweepIntake: takes every sweep the instrument publishes into the sweep
// ring, records it, checks the cycle id for lost sweeps, processes it for the
// views and tells its host how far into the run the next slot lies (the
// servo follows it); PrepareAcquisition readies the ring before a run.
// The main window owns one, registers it as a listener of the instrument's
// streams (DataStreamController::AddListener(intake, "ALL")) and implements
// LiveSweepIntakeHost for what only it can do.
//
// A sweep, on the instrument connection's worker thread, inside the stream's
// notification (OnDataStreamEvent):
//   1. take the sweep-data lock; a sweep outside a prepared run (none prepared
//      since the instrument was connected, the run ended by EndRun, or a counted
//      run that has taken its sweeps) is dropped and counted, and the ring is
//      left as it is;
//   2. when recording, append the sweep (with the potential waveform and the
//      true sweep period before the first record of the file, unless they
//      went in when the recording started); the first append that fails ends
//      the writing at once, so no record ever follows a failed one, and the
//      host is told to finish the recording on the GUI thread;
//   3. compare the cycle id with the last one + 1 (not for the first sweep of
//      a run); a gap of g lost sweeps is logged and annotated through the host,
//      blanks the g skipped slots and moves the write index on by g, so that
//      later sweeps keep their place on the time axis. The first sweep after
//      a counted run inside a continuous acquisition is also measured against
//      the run's last one: the sweep periods that passed without a sweep are
//      a gap of the same kind;
//   4. copy the sweep into the slot, process it (its colour strip refilled,
//      which the surface pieces drawn from it follow) and put the time cursor
//      on it, and count it;
//   5. advance the write index, wrapping to 0 (in a continuous run the slot
//      times restart from now; lost sweeps that carry the index past the end
//      wrap the ring the same way; a counted run ends there: inside a
//      continuous acquisition the host is told, so that streaming resumes, and
//      the ring goes on as a continuous run's), blank the slot to be written
//      next and bring the current-versus-time trace up to date (the written slot's
//      point put in or replaced, the blanked slot's taken out, both at once
//      by one replaced point once the ring is full; rebuilt when the slot
//      times restart or many sweeps were lost);
//   6. release the lock, then tell the host the time in the run of the slot
//      written next (seconds since the run's first slot, counting every wrap
//      of the ring), by which the servo is moved.
//
// Threads:
//   - worker thread: OnDataStreamEvent, and the host calls made from it;
//   - GUI thread: PrepareAcquisition, Start/StopRecording and the setters;
//     they take the sweep-data lock (setters of plain flags are atomic).
//   - Lock order: stream lock, then the sweep-data lock, then the host's own
//     locks. Never call PrepareAcquisition or StopRecording holding a stream's
//     lock, and never send instrument commands holding the sweep-data lock
//     (the worker that delivers the answer needs it).

#include "core/DataStreamListener.h"
#include "core/SteadyClock.h"
#include "core/rzHighTime.h"
#include "storage/files/PendingSync.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class FSCV_BinaryFile;
class SweepProcessor;
class k6230;

// What the intake needs of its owner. Every operation has an empty default.
// The calls marked "worker" run on the instrument connection's worker with the
// sweep-data lock held: they must not block, must not wait for the GUI thread
// and must post (CallAfter) whatever touches a window.
class LiveSweepIntakeHost
{
public:
    virtual ~LiveSweepIntakeHost() = default;
    // Worker: sweeps were lost. `message` is the text for the log and for an
    // experiment annotation ("Gap In Sweep from #%d-%d, Cycle Id = %d-%d").
    virtual void OnSweepGap(const wxString& /*message*/, const rzHighTime& /*time*/) {}
    // Worker: sweeps received since the run was prepared (the
    // sweep-stimulation-sweep panel's count, set under its own lock).
    virtual void OnSweepCounted(int32_t /*count*/) {}
    // Worker: a continuous run wrapped the ring; slot 0 now starts at this
    // time (the review time and the annotation groups' time origin).
    virtual void OnRingRestarted(const rzHighTime& /*slot0Time*/) {}
    // Worker: the ring wrapped while "Pump with Sweeps" is on: stop the pump.
    virtual void StopPump() {}
    // Worker: a sweep could not be written, and the intake has stopped writing
    // to the file (TakeRecordingFailure tells why). The recording is to be
    // finished on the GUI thread: post it.
    virtual void OnRecordingFailed() {}
    // Worker, sweep-data lock released: the slot written next lies
    // `runSeconds` into the run (the servo moves for it).
    virtual void OnNextSlotTime(double /*runSeconds*/) {}
    // Worker: a counted run inside a continuous acquisition has taken its last
    // sweep, and the instrument stops streaming: post what resumes it.
    virtual void OnCountedRunEnded() {}
    // GUI thread, from PrepareAcquisition: the views' ranges for the run
    // (potential from lowVoltage to unfoldedHigh = 2 x high - low, time from 0
    // to lastSlotSeconds).
    virtual void OnAcquisitionPrepared(double /*lowVoltage*/, double /*unfoldedHigh*/,
                                       double /*lastSlotSeconds*/)
    {}
};

class LiveSweepIntake : public DataStreamListener
{
public:
    // A power loss costs at most about this much of a recording.
    static constexpr double kSyncIntervalSeconds = 1.0;

    // The instrument whose currents are read and the processor that owns the
    // ring; both outlive the intake.
    LiveSweepIntake(k6230& instrument, SweepProcessor& processor);
    ~LiveSweepIntake() override;
    LiveSweepIntake(const LiveSweepIntake&) = delete;
    LiveSweepIntake& operator=(const LiveSweepIntake&) = delete;

    void SetHost(LiveSweepIntakeHost* host) { m_Host.store(host); }

    // Worker thread: a published sweep (data events of the instrument only).
    void OnDataStreamEvent(DataStreamEvent* event) override;

    // How the instrument ends a run: streaming until told otherwise (continuous
    // acquisition), or after the ring's sweeps (a counted run).
    enum class RunLength
    {
        UntilStopped,
        OneRing,
    };

    // GUI thread. `sendRunSettings` (may be empty) sends the run's settings to
    // the instrument (Cycle, Setup) before anything is locked; when it gives
    // false the run is not prepared. Then, under the sweep-data lock: the
    // run's information record, the voltages and samples per sweep from the
    // instrument, a ring of `slots` slots (the cycle count when 0), emptied,
    // the sweep counter at 0, the trace emptied, the slot times from now; the
    // run takes sweeps from now on.
    // False with GetLastError() when the instrument's settings cannot make a
    // ring (no cycles, fewer than 2 samples per sweep).
    bool PrepareAcquisition(const std::function<bool()>& sendRunSettings = {}, int slots = 0,
                            RunLength length = RunLength::UntilStopped);
    // GUI thread: the run ends; sweeps that still arrive are dropped (the
    // instrument was left, or the ring is to show something else).
    void EndRun();
    bool IsRunOpen();
    // A counted run inside a continuous acquisition has ended and no sweep has come
    // since: the stream is still to resume (not so once another run was prepared).
    bool AwaitsResumedStream();
    // Sweeps dropped as belonging to no run since the last call.
    uint64_t TakeDroppedSweeps() { return m_DroppedSweeps.exchange(0); }
    // The clock that the time between a counted run and the resumed stream is
    // measured on (tests give their own).
    void SetClockSource(SteadyClock::Source source) { m_Clock.SetSource(std::move(source)); }
    const std::string& GetLastError() const { return m_LastError; }
    SweepProcessor& GetProcessor() { return m_Processor; }

    // Why the intake stopped writing a recording by itself.
    struct RecordingFailure
    {
        std::string reason;         // the file's own account of the failed write
        uint32_t recordsInFile = 0; // the sweeps the file holds, all complete
    };

    // GUI thread: the sweeps go to the file (created and owned by the caller)
    // from the next one on. With a prepared ring the reference sweep (the
    // potential of every sample) and the true sweep period are written at
    // once, otherwise before the first record. A file made under a temporary
    // name takes its path after the first sweep, once they are synced. The
    // syncs (then, and about once a kSyncIntervalSeconds while recording) run
    // on the worker thread outside the sweep-data lock.
    // False, and nothing recorded, when a write fails (the reason in
    // GetLastError()).
    bool StartRecording(FSCV_BinaryFile* file);
    // GUI thread: no sweep is written after this returns; the caller may
    // close the file.
    void StopRecording();
    bool IsRecording() const { return m_Recording.load(); }
    // GUI thread: the failure that stopped the writing, once; empty when the
    // writing did not fail (or the failure was taken already).
    std::optional<RecordingFailure> TakeRecordingFailure();
    // Sweeps that could not be appended to the file (at most one per recording).
    uint64_t GetRecordErrors() const { return m_RecordErrors.load(); }

    void SetContinuous(bool continuous) { m_Continuous.store(continuous); }
    void SetPumpWithSweeps(bool on) { m_PumpWithSweeps.store(on); }
    // Whether a sweep `runSeconds` into the run lies in the window first .. last
    // (whole seconds, both ends included). Sweep times are products of the
    // period, so they are compared to a microsecond: 400 x 0.1 s is 40 s.
    static bool InInjectionWindow(double runSeconds, int firstSecond, int lastSecond);
    // Lock held: seconds from the run's first slot to `slot` of the ring as
    // it stands, the ring's earlier passes in a continuous run included.
    double RunSecondsOfSlot(int slot) const;

    int32_t GetSweepCount() const { return m_SweepCount.load(); }
    uint8_t GetLastCycleId() const { return m_LastCycleId.load(); }
    uint64_t GetGapCount() const { return m_GapCount.load(); }

    // The gap message for the write index w, gap g and the ids.
    static wxString FormatGapMessage(int w, int g, int expected, int cycleId);

private:
    void RecordSweep(const float* currents);
    // The reference sweep and the sweep period (lock held); false when a write failed.
    bool WriteRecordingStart();
    // Stops the writing after a failed write (lock held) and tells the host.
    void FailRecording();
    void FailRecording(const std::string& reason);
    // Runs the sync a sweep's append made due (the lock not held); a failed
    // one ends the recording.
    void RunSync(fscv::files::PendingSync& sync);
    // After the first sweep's sync (the lock not held): the file takes its
    // name, and its folder entry is synced.
    void PutFileInPlace();
    void CheckCycleId(uint8_t cycleId, int ringSize);
    // The sweep periods that passed without a sweep since the last one of a
    // counted run (lock held).
    int SweepsLostSinceRunEnd() const;
    // The write index moves on past `gap` lost sweeps, reported (lock held).
    void SkipLostSweeps(int gap, int expected, uint8_t cycleId, int ringSize);
    // Empties `count` slots from `first` on (lock held): lost sweeps.
    void BlankSkippedSlots(int first, int count, int ringSize);
    // The write index came to the ring's end (lock held).
    void FinishRingPass();
    // The ring wrapped (lock held): in a continuous run the slot times restart
    // so that slot `slotOfNow` lies at the current time; the pump stops when
    // it runs with the sweeps; the time cursor returns to 0.
    void RestartRing(int slotOfNow);

    k6230& m_Instrument;
    SweepProcessor& m_Processor;
    std::atomic<LiveSweepIntakeHost*> m_Host{nullptr};
    std::string m_LastError;

    // Guarded by the processor's sweep-data lock.
    FSCV_BinaryFile* m_File = nullptr;
    bool m_FirstRecord = false;
    bool m_NamePending = false;         // the file takes its name with the next sweep
    fscv::files::PendingSync m_DueSync; // taken by the sweep that made it due
    std::optional<RecordingFailure> m_Failure;
    int64_t m_EarlierRingSlots = 0; // slots of the ring's passes before this one
    bool m_RunOpen = false;
    RunLength m_RunLength = RunLength::UntilStopped;
    // The last sweep of a counted run inside a continuous acquisition, until the
    // next sweep has come.
    std::optional<SteadyClock::TimePoint> m_CountedRunEnd;
    SteadyClock m_Clock;

    std::atomic<bool> m_Recording{false};
    std::atomic<bool> m_Continuous{false};
    std::atomic<bool> m_PumpWithSweeps{false};
    std::atomic<int32_t> m_SweepCount{0};
    std::atomic<uint8_t> m_LastCycleId{0};
    std::atomic<uint64_t> m_GapCount{0};
    std::atomic<uint64_t> m_RecordErrors{0};
    std::atomic<uint64_t> m_DroppedSweeps{0};
};
