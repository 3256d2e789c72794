/*
 * Turns the sweeps held in a ring of slots into processed lines, less a background and smoothed on
 * request, and keeps the trace at one potential and the voltammogram at the cursor in step with
 * them. A single sweep or a mean of several slots reaches ProcessGiven, which writes the slot's
 * second line, notes the slot for the trace and tells the display; UpdateTimePlot later applies
 * the noted slots. Ring, axes, background, trace and working arrays are shared under
 * m_SweepDataMutex, which must be recursive, since methods holding it call others that lock it
 * again. The switches only store a value: existing lines change when they are processed again.
 */
#include "voltammetry/SweepProcessor.h"

#include "core/VectorClones.h"
#include "storage/files/FSCV_TSV_File.h"
#include "voltammetry/SweepAveraging.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

SweepProcessor::SweepProcessor() = default;

SweepProcessor::~SweepProcessor() = default;

void SweepProcessor::SetHost(SweepViewHost* host)
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_Host = host;
}

void SweepProcessor::SetDisplay(SweepDisplay* display)
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_Display = display;
    if (m_Display == nullptr)
        return;
    // A display attached late is brought up to date here: the ring's size first, then every slot's
    // lines, then background and trace. The max keeps a negative length from turning into a huge
    // unsigned one.
    m_Display->OnRingResized(m_Ring.GetSize(), uint32_t(std::max(m_SamplesPerSweep, 0)));
    ShowRingInDisplay();
    m_Display->OnBackgroundChanged(m_UnfoldedAxis, m_Background);
    m_Display->OnTraceChanged(m_TraceSeconds, m_TraceCurrents);
}

void SweepProcessor::ShowRingInDisplay()
{
    for (int i = 0; i < m_Ring.GetSize(); ++i) {
        const SweepSlot& slot = m_Ring.Slot(i);
        SlotWrite write(*this, i);
        ShowSlotLines(i, FirstLineOf(i));
        m_Display->OnSlotProcessed(i, m_Ring.SecondsFromStart(i), m_UnfoldedAxis, slot.secondLine);
        if (!slot.shown)
            m_Display->OnSlotShown(i, false);
    }
}

// Brackets the changes of one slot for the display, so that every way out of the scope ends the
// write. The display pointer is copied, so the end goes to the display that got the beginning.
SweepProcessor::SlotWrite::SlotWrite(SweepProcessor& processor, int slot)
    : m_Display(processor.m_Display),
      m_Slot(slot)
{
    if (m_Display != nullptr)
        m_Display->BeginSlotWrite(slot);
}

SweepProcessor::SlotWrite::~SlotWrite()
{
    if (m_Display != nullptr)
        m_Display->EndSlotWrite(m_Slot);
}

void SweepProcessor::RequestRepaint(unsigned targets)
{
    if (m_Host != nullptr)
        m_Host->RequestRepaint(targets);
}

// --- Set-up ------------------------------------------------------------------------------

void SweepProcessor::SetVoltages(double low, double high)
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_LowVoltage = low;
    m_HighVoltage = high;
}

// Refuses a length below kMinSamplesPerSweep without changing anything. Otherwise everything that
// depends on the length is rebuilt: both axes, the ring's samples, the working arrays and the
// trace index. Set the voltages first, because SetVoltages leaves the axes as they are.
bool SweepProcessor::SetSamplesPerSweep(int n)
{
    if (n < kMinSamplesPerSweep)
        return false;
    rzMutexLocker lock(m_SweepDataMutex);
    m_SamplesPerSweep = n;
    // The potential goes up and comes back within one sweep, so n samples cover twice the range:
    // from -0.4 V to 1.3 V with n = 1000 the step is 3.4 / 1000 = 0.0034 V.
    const double step = 2.0 * (m_HighVoltage - m_LowVoltage) / double(n);
    m_UnfoldedAxis.Clear();
    m_TriangleAxis.Clear();
    ++m_AxisGeneration;
    m_UnfoldedAxis.Resize(uint32_t(n));
    m_TriangleAxis.Resize(uint32_t(n));
    Complex* unfolded = m_UnfoldedAxis.Data();
    Complex* triangle = m_TriangleAxis.Data();
    for (int k = 0; k < n; ++k) {
        // The unfolded axis keeps rising past the high voltage, which gives each sample a place of
        // its own; the triangle axis turns back at n / 2. With n = 1000, sample 600 lies 600 steps
        // above the low voltage on the first and 400 on the second.
        unfolded[k] = Complex{m_LowVoltage + double(k) * step, 0.0};
        triangle[k] = Complex{m_LowVoltage + double(std::min(k, n - k)) * step, 0.0};
    }
    m_Ring.ResizeSamples(uint32_t(n));
    if (m_Display != nullptr) {
        // The rooms of the slots' arrays may have moved.
        m_Display->OnSweepLengthChanged(uint32_t(n));
        ShowRingInDisplay();
    }
    for (ComplexArray* working : {&m_Working, &m_Smoothed}) {
        working->Clear();
        working->Resize(uint32_t(n));
    }
    m_Average.Clear();
    m_Average.Resize(uint32_t(n));
    // Makes TraceIndex search the new axis; the old index belongs to the old step.
    m_TraceIndex = -1;
    NoteTraceStale();
    return true;
}

void SweepProcessor::SetSweepPeriod(double seconds)
{
    // Written as a negation so that NaN is refused too; the period in use stays.
    if (!(seconds > 0.0) || !std::isfinite(seconds))
        return;
    rzMutexLocker lock(m_SweepDataMutex);
    m_SweepPeriod = seconds;
}

int SweepProcessor::SetSweepCount(int n)
{
    rzMutexLocker lock(m_SweepDataMutex);
    const uint32_t samples = uint32_t(std::max(m_SamplesPerSweep, 0));
    // The size the ring reports back, not the n asked for, goes to the display, the host and the
    // caller.
    const int size = m_Ring.Resize(n, samples);
    m_Ring.UpdateSweepTimes(rzHighTime::Now(), m_SweepPeriod);
    m_CursorSlot = -1;
    NoteTraceStale();
    if (m_Display != nullptr)
        m_Display->OnRingResized(size, samples);
    if (m_Host != nullptr)
        m_Host->OnRingResized(size);
    return size;
}

void SweepProcessor::ClearSweeps()
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_Ring.Clear();
    // The trace lists are only marked here. The display keeps the old trace until UpdateTimePlot
    // or RefreshTimePlot rebuilds it.
    NoteTraceStale();
    for (int i = 0; i < m_Ring.GetSize(); ++i) {
        SlotWrite write(*this, i);
        ShowSlotLines(i, SweepLineValues{});
    }
}

void SweepProcessor::UpdateSweepTimes(const rzHighTime& start)
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_Ring.UpdateSweepTimes(start, m_SweepPeriod);
    // Every point of the trace carries its slot's time, so new times outdate all of them at once.
    NoteTraceStale();
}

void SweepProcessor::ShowSlotLines(int index, const SweepLineValues& first)
{
    if (m_Display != nullptr)
        m_Display->OnSlotLinesChanged(index, m_UnfoldedAxis, first, m_Ring.Slot(index).secondLine);
}

// Sums the samples of slots first .. first + count - 1 and divides by count; the range must lie
// inside the ring. The divisor is the same at every index, so past its end a shorter sweep counts
// as 0: values 1, 2 and 6 give 3, and 1 and 2 with the third missing give 1.
void SweepProcessor::MeanOfSlots(int first, int count, SweepValues& out) const
{
    out.Clear();
    for (int j = first; j < first + count; ++j)
        SweepAveraging::AddInto(out, m_Ring.Slot(j).samples);
    double* mean = out.Data();
    for (uint32_t k = 0; k < out.GetCount(); ++k)
        mean[k] /= double(count);
}

// Gives the first line in doubles. Where only rounded floats are shown the processing is repeated,
// a mean is computed again from its slots, and anything else is copied from the samples.
std::vector<double> SweepProcessor::ShownFirstLineOf(int slot)
{
    rzMutexLocker lock(m_SweepDataMutex);
    if (!m_Ring.IsValidSlot(slot))
        return {};
    const SweepLineValues line = FirstLineOf(slot);
    if (line.rounded)
        return ExactProcessedLineOf(slot);
    if (line.meanOf > 1) {
        SweepValues mean;
        MeanOfSlots(line.meanFrom, line.meanOf, mean);
        return std::vector<double>(mean.Data(), mean.Data() + mean.GetCount());
    }
    std::vector<double> values(line.count);
    for (uint32_t k = 0; k < line.count; ++k)
        values[k] = line.floats != nullptr ? double(line.floats[k]) : line.doubles[k];
    return values;
}

// Chooses what the first line shows, in this order: nothing while the second line is empty, the
// processed line if the switch asks for it, the mean the slot stands for, or else the slot's own
// samples.
SweepLineValues SweepProcessor::FirstLineOf(int slot) const
{
    const SweepSlot& s = m_Ring.Slot(slot);
    if (s.secondLine.GetCount() == 0)
        return SweepLineValues{};
    if (m_ShowProcessedInFirstLine)
        return SweepLineValues::Processed(s.secondLine);
    // The window must still fit the ring, which may have been resized since. With 100 slots and a
    // mean of 5, slot 95 fits (95 + 5 = 100), while slot 96 falls back to its own samples.
    if (s.meanOf > 1 && slot + s.meanOf <= m_Ring.GetSize()) {
        // The mean is described, not computed: its first slot, the number of slots and the longest
        // sample count among them. MeanLineInto works out the values from that.
        SweepLineValues mean;
        for (int j = slot; j < slot + s.meanOf; ++j)
            mean.count = std::max(mean.count, m_Ring.Slot(j).samples.GetCount());
        mean.meanFrom = slot;
        mean.meanOf = s.meanOf;
        return mean;
    }
    SweepLineValues line = GivenOf(s.samples);
    // Samples in memory of their own may move when they are written.
    line.lasting = s.samples.InLentRoom();
    return line;
}

// Since no lock is taken here, the slots from .. from + count - 1 must not change while it runs;
// PrepareSamplesWrite announces such a change to the display.
void SweepProcessor::MeanLineInto(int from, int count, float* out, uint32_t n) const
{
    // As MeanOfSlots sums (in slot order, from zero, a slot adding only the
    // samples it has) and divides, into a sum of its own: it runs without the
    // lock that guards the processor's working arrays.
    std::fill(out, out + n, std::numeric_limits<float>::quiet_NaN());
    // A range outside the ring leaves all of out NaN. A valid one leaves NaN only past the longest
    // sweep of the range, so nothing is drawn there.
    if (from < 0 || count <= 0 || from + count > m_Ring.GetSize())
        return;
    std::vector<double> sum;
    uint32_t have = 0;
    for (int j = from; j < from + count; ++j)
        have = std::max(have, std::min(n, m_Ring.Slot(j).samples.GetCount()));
    sum.assign(have, 0.0);
    for (int j = from; j < from + count; ++j) {
        const SweepSamples& samples = m_Ring.Slot(j).samples;
        const uint32_t m = std::min(have, samples.GetCount());
        if (samples.IsWide()) {
            for (uint32_t k = 0; k < m; ++k)
                sum[k] += samples.Doubles()[k];
        } else {
            for (uint32_t k = 0; k < m; ++k)
                sum[k] += double(samples.Floats()[k]);
        }
    }
    for (uint32_t k = 0; k < have; ++k)
        out[k] = float(sum[k] / double(count));
}

namespace {

// Whether every value rounds to the float shown (a value left out shows as
// one that is not a number).
bool RoundsTo(const std::vector<double>& exact, const float* shown)
{
    for (size_t k = 0; k < exact.size(); ++k) {
        const float rounded = float(exact[k]);
        // Comparing bytes makes 0.0 and -0.0 different, so a line counts as reproduced only if it
        // matches bit for bit; NaN is the exception, as its bits may differ.
        if (std::isnan(rounded) ? !std::isnan(shown[k])
                                : std::memcmp(&rounded, &shown[k], sizeof rounded) != 0)
            return false;
    }
    return true;
}

} // namespace

// The ring keeps processed lines as floats only. This repeats the processing in doubles with the
// present settings, from the slot's samples or the mean it stands for, and returns the result only
// if it rounds to the line shown. It overwrites the working arrays, hence the lock.
std::vector<double> SweepProcessor::ExactProcessedLineOf(int slot)
{
    rzMutexLocker lock(m_SweepDataMutex);
    if (!m_Ring.IsValidSlot(slot))
        return {};
    const SweepSlot& s = m_Ring.Slot(slot);
    const uint32_t n = s.secondLine.GetCount();
    const float* shown = s.secondLine.Data();
    // Declared at this level because given may point into it until the end of the method.
    SweepValues mean;
    GivenSweep given = GivenOf(s.samples);
    if (s.meanOf > 1 && slot + s.meanOf <= m_Ring.GetSize()) {
        MeanOfSlots(slot, s.meanOf, mean);
        given = GivenOf(mean);
    }
    std::vector<double> exact;
    if (n > 0 && given.count == n) {
        // Not BackgroundCountFor, which would count a length mismatch again for a sweep already
        // processed.
        const uint32_t common = BackgroundCount(n);
        exact.resize(n);
        // The same choice as in ProcessGiven, so that both take the same path: the plain
        // difference if there is no smoothing and every value is finite, otherwise the filters.
        if (m_MedianFilter || !SubtractInto(given, common, exact.data())) {
            FilterIntoWorking(given, common);
            const Complex* working = m_Working.Data();
            for (uint32_t k = 0; k < n && k < m_Working.GetCount(); ++k)
                exact[k] = working[k].re;
        }
        // Processed otherwise (other settings, sweeps since replaced, values
        // handed over): the line as it is shown.
        if (!RoundsTo(exact, shown))
            exact.clear();
    }
    // Also reached when the samples' count differs from the line's. The floats shown are then the
    // best there is, widened to doubles.
    if (exact.empty())
        exact.assign(shown, shown + n);
    return exact;
}

// To be called before the samples of a slot are overwritten: it tells the display which slots have
// lines that read them. Slot j reads j .. j + meanOf - 1 and so includes this slot when meanOf >
// slot - j. With a widest mean of 4 and slot 10, slots 7 to 10 are looked at; slot 8 is reported
// with a mean of 3, but not with a mean of 2.
void SweepProcessor::PrepareSamplesWrite(int slot)
{
    if (m_Display == nullptr || !m_Ring.IsValidSlot(slot))
        return;
    for (int j = std::max(0, slot - m_WidestMean + 1); j <= slot; ++j)
        if (m_Ring.Slot(j).meanOf > slot - j)
            m_Display->OnMeanSourcesChanging(j);
}

// --- Switches ----------------------------------------------------------------------------

void SweepProcessor::SetRemoveBackground(bool on)
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_RemoveBackground = on;
}

void SweepProcessor::SetMedianFilter(bool on)
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_MedianFilter = on;
}

void SweepProcessor::SetMedianWidth(int width)
{
    rzMutexLocker lock(m_SweepDataMutex);
    // A width outside the limits is moved to the nearer one, not refused. The moving average after
    // the median uses the same width.
    m_MedianWidth = std::clamp(width, kMinMedianWidth, kMaxMedianWidth);
}

void SweepProcessor::SetAverageCount(int count)
{
    rzMutexLocker lock(m_SweepDataMutex);
    // This limit does not depend on the present ring, which may be shorter; ReprocessAllSweeps and
    // ShownSpanSeconds clamp again to its size.
    m_AverageCount = std::clamp(count, 1, SweepRing::kMaxSlots);
}

void SweepProcessor::SetShowProcessedInFirstLine(bool on)
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_ShowProcessedInFirstLine = on;
}

// --- Background --------------------------------------------------------------------------

ComplexArray SweepProcessor::GetBackground()
{
    rzMutexLocker lock(m_SweepDataMutex);
    return m_Background;
}

void SweepProcessor::SetBackground(const ComplexArray& background)
{
    rzMutexLocker lock(m_SweepDataMutex);
    // Lines already processed keep the old background until ReprocessAllSweeps is called;
    // LoadBackgroundFile does that by itself.
    m_Background = background;
}

void SweepProcessor::ZeroBackground()
{
    rzMutexLocker lock(m_SweepDataMutex);
    // With no values BackgroundCount gives 0, so nothing is subtracted even while the removal
    // switch stays on.
    m_Background.Clear();
}

bool SweepProcessor::LoadBackgroundFile(const std::string& name, std::string* error)
{
    // An empty name returns false and leaves error untouched, so a caller cannot count on a reason
    // with every failure.
    if (name.empty())
        return false;
    // Read into a temporary: a file that fails must not cost the background in use.
    FSCV_TSV_File file;
    ComplexArray mean;
    std::string reason;
    if (!file.Read(name))
        reason = file.GetLastError();
    else if (!SweepAveraging::MeanOf(file.GetAllColumns(), mean))
        reason = "\"" + name + "\" holds no sweeps";
    if (!reason.empty()) {
        if (error != nullptr)
            *error = reason;
        return false;
    }
    {
        // The lock covers only the handover. Reading the file and averaging its columns happen
        // before it, so a slow disk does not hold up the processing of sweeps.
        rzMutexLocker lock(m_SweepDataMutex);
        m_Background = std::move(mean);
    }
    ReprocessAllSweeps(true);
    return true;
}

// Averages the slots between two markers into the background. The markers may come in either
// order, and the higher one is exclusive: 12.7 and 3.2 are cut to 12 and 3, and slots 3 to 11 are
// averaged. The sweeps are not processed again here.
bool SweepProcessor::SetBackgroundFromSelection(double startMarker, double endMarker)
{
    rzMutexLocker lock(m_SweepDataMutex);
    const auto truncate = [](double marker) {
        if (!std::isfinite(marker))
            return 0;
        // Converting a double outside the range of int is undefined, so the marker is limited
        // first; NaN and infinities have already become 0.
        return int(std::clamp(marker, -1e9, 1e9));
    };
    int a = truncate(startMarker);
    int b = truncate(endMarker);
    // Kept as given, before any adjustment, and also when the selection is refused below.
    m_LastBackgroundStart = a;
    m_LastBackgroundEnd = b;
    if (a == b)
        return false;
    const int n = m_Ring.GetSize();
    if (a >= n) {
        // A first marker past the ring falls back to slot n - 2: with 100 slots, markers 150 and
        // 160 become 98 and 99, and slot 98 alone is averaged.
        a = n - 2;
        b = n - 1;
    }
    if (b >= n)
        b = n - 1;
    if (b < a)
        std::swap(a, b);
    // Markers before the ring (or a ring of one slot) start at slot 0.
    a = std::max(a, 0);
    b = std::max(b, 0);
    // Tested again because the limits above can make two different markers equal, as when both lie
    // before the ring.
    if (b - a < 1)
        return false;
    std::vector<const SweepSamples*> sweeps;
    for (int i = a; i < b; ++i)
        sweeps.push_back(&m_Ring.Slot(i).samples);
    return SweepAveraging::MeanOf(sweeps, m_Background);
}

// --- Processing --------------------------------------------------------------------------

namespace {

// A vector of doubles as wide as the path's registers.
template <VectorPath Path>
struct DoubleLanes
{
    // Four doubles for every path except the baseline, whose specialisation below holds two.
    typedef double Type __attribute__((vector_size(32)));
};
template <>
struct DoubleLanes<VectorPath::Baseline>
{
    typedef double Type __attribute__((vector_size(16)));
};

// Lanes of floats that widen to DoubleLanes.
template <VectorPath Path>
struct FloatLanes
{
    // Half the bytes give the same number of lanes: 4 floats in 16 bytes for 4 doubles in 32.
    typedef float Type __attribute__((vector_size(sizeof(typename DoubleLanes<Path>::Type) / 2)));
};

// d = the lanes' count of values of `in` from k, as doubles (a float widens
// exactly).
template <VectorPath Path, typename Doubles>
FSCV_LANE_INLINE void LoadLanes(const double* in, uint32_t k, Doubles& d)
{
    // The copy works at any address, so the arrays need no vector alignment; the caller sees to it
    // that a full set of lanes is left from k on.
    std::memcpy(&d, in + k, sizeof d);
}
template <VectorPath Path, typename Doubles>
FSCV_LANE_INLINE void LoadLanes(const float* in, uint32_t k, Doubles& d)
{
    typename FloatLanes<Path>::Type f;
    std::memcpy(&f, in + k, sizeof f);
    d = __builtin_convertvector(f, Doubles);
}

// out[k] = in[k] - background[k] for k < common and in[k] past it, as the
// complex difference with (in[k], 0) makes it (real parts only for a double
// or float `Out`, rounded for a float); true when every value is a number. Every x - x is 0 but for NaN and
// infinities, so one sum over them tells, and each value stays as it is.
template <VectorPath Path, typename In, typename Out>
FSCV_VECTOR_BODY bool SubtractBackgroundOn(const In* in, const Complex* background, uint32_t common,
                                           uint32_t n, Out* out)
{
    using Doubles = typename DoubleLanes<Path>::Type;
    constexpr uint32_t kLanes = sizeof(Doubles) / sizeof(double);
    Doubles spread = {};
    // Collects the same check for the values handled one by one; the lanes of spread are added to
    // it at the end.
    double rest = 0.0;
    // Values from..to - 1, less the background's where `subtract`.
    const auto run = [&](uint32_t from, uint32_t to, bool subtract) {
        const auto store = [&](uint32_t k, double value) {
            if constexpr (std::is_same_v<Out, Complex>)
                out[k] = Complex{value, subtract ? 0.0 - background[k].im : 0.0};
            else
                out[k] = static_cast<Out>(value);
        };
        uint32_t k = from;
        for (; k + kLanes <= to; k += kLanes) {
            Doubles d;
            LoadLanes<Path>(in, k, d);
            if (subtract) {
                Doubles b;
                for (uint32_t j = 0; j < kLanes; ++j)
                    b[j] = background[k + j].re;
                d -= b;
            }
            for (uint32_t j = 0; j < kLanes; ++j)
                store(k + j, d[j]);
            // For 5.0 this adds 0, for NaN or an infinity it adds NaN, which no later addition
            // removes. It relies on strict floating-point rules: an option such as -ffast-math
            // lets the compiler replace d - d by 0, and the check would pass everything.
            spread += d - d;
        }
        for (; k < to; ++k) {
            const double d = subtract ? double(in[k]) - background[k].re : double(in[k]);
            store(k, d);
            rest += d - d;
        }
    };
    // Each run has its own vector part and remainder. With common = 6, n = 11 and 4 lanes, values
    // 0 to 3 go together and 4 and 5 singly, then 6 to 9 together and 10 singly.
    run(0, common, true);
    run(common, n, false);
    for (uint32_t j = 0; j < kLanes; ++j)
        rest += spread[j];
    // False as soon as one difference was NaN or infinite, since NaN equals nothing. The output is
    // complete in that case too.
    return rest == 0.0;
}

// One function for each pairing of a float or double input with a double, Complex or float output;
// SubtractGiven picks among them by its pointer types.
FSCV_VECTOR_PATHS(bool, SubtractBackground,
                  (const double* in, const Complex* background, uint32_t common, uint32_t n,
                   double* out),
                  (in, background, common, n, out))
FSCV_VECTOR_PATHS(bool, SubtractBackground,
                  (const double* in, const Complex* background, uint32_t common, uint32_t n,
                   Complex* out),
                  (in, background, common, n, out))
FSCV_VECTOR_PATHS(bool, SubtractBackground,
                  (const float* in, const Complex* background, uint32_t common, uint32_t n,
                   double* out),
                  (in, background, common, n, out))
FSCV_VECTOR_PATHS(bool, SubtractBackground,
                  (const float* in, const Complex* background, uint32_t common, uint32_t n,
                   Complex* out),
                  (in, background, common, n, out))
FSCV_VECTOR_PATHS(bool, SubtractBackground,
                  (const double* in, const Complex* background, uint32_t common, uint32_t n,
                   float* out),
                  (in, background, common, n, out))
FSCV_VECTOR_PATHS(bool, SubtractBackground,
                  (const float* in, const Complex* background, uint32_t common, uint32_t n,
                   float* out),
                  (in, background, common, n, out))

// The given values less the background (its first `common` values) into out.
template <typename Out>
bool SubtractGiven(const float* floats, const double* doubles, const Complex* background,
                   uint32_t common, uint32_t n, Out* out)
{
    // A null floats pointer means the sweep is held in doubles.
    if (floats != nullptr)
        return SubtractBackground(floats, background, common, n, out);
    return SubtractBackground(doubles, background, common, n, out);
}

} // namespace

// The variant for a sweep being processed: it also counts a background of another length. One of
// 800 values for a sweep of 1000 adds one mismatch and 800 is returned; an empty or switched-off
// background is not a mismatch.
uint32_t SweepProcessor::BackgroundCountFor(uint32_t n)
{
    const uint32_t backgroundCount = m_RemoveBackground ? m_Background.GetCount() : 0;
    if (backgroundCount > 0 && backgroundCount != n)
        m_BackgroundMismatches.fetch_add(1);
    return BackgroundCount(n);
}

uint32_t SweepProcessor::BackgroundCount(uint32_t n) const
{
    // The processed sweep keeps the sweep's length: a background of another
    // length contributes its first samples only (missing ones count as 0).
    return std::min(n, m_RemoveBackground ? m_Background.GetCount() : 0);
}

SweepProcessor::GivenSweep SweepProcessor::GivenOf(const SweepSamples& samples)
{
    // Only pointers are handed on, so the result is usable no longer than the samples stay where
    // they are.
    if (samples.IsWide())
        return GivenSweep{nullptr, samples.Doubles(), samples.GetCount()};
    return GivenSweep{samples.Floats(), nullptr, samples.GetCount()};
}

SweepProcessor::GivenSweep SweepProcessor::GivenOf(const SweepValues& values)
{
    return GivenSweep{nullptr, values.Data(), values.GetCount()};
}

template <typename Out>
bool SweepProcessor::SubtractInto(const GivenSweep& given, uint32_t common, Out* out) const
{
    const uint32_t n = given.count;
    // An empty sweep counts as all finite. The background may be null when common is 0, because
    // only the subtracting run reads it, and that run is then empty.
    return n == 0
        || SubtractGiven(given.floats, given.doubles, common > 0 ? m_Background.Data() : nullptr,
                         common, n, out);
}

// Subtracts, takes out what is not finite, smooths if asked, and leaves the result in m_Working.
// m_Smoothed, m_Median and m_Gaps are scratch for it, so callers must hold the lock and read
// m_Working before the next sweep is processed.
void SweepProcessor::FilterIntoWorking(const GivenSweep& given, uint32_t common)
{
    const uint32_t n = given.count;
    m_Working.Resize(n);
    const bool finite = SubtractInto(given, common, m_Working.Data());
    // Values that are not numbers would spread through the filters and draw as
    // spikes: they are left out, with what the filters compute from them.
    const bool gaps = !finite && m_Gaps.TakeOut(m_Working.Data(), n, m_MedianFilter, m_MedianWidth);
    if (m_MedianFilter) {
        m_Working.MedianFilterInto(m_Working, m_MedianWidth, m_Median);
        m_Working.MovingAverageInto(m_Smoothed, m_MedianWidth);
        // The average was written to the other array; the swap brings the result back to m_Working
        // without a copy.
        std::swap(m_Working, m_Smoothed);
    }
    if (gaps)
        m_Gaps.MarkLeftOut(m_Working.Data(), m_Working.GetCount());
}

void SweepProcessor::ProcessSweep(int slot, const ComplexArray& samples)
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_Given = samples;
    ProcessSweep(slot, m_Given);
}

void SweepProcessor::ProcessSweep(int slot, const SweepSamples& samples)
{
    rzMutexLocker lock(m_SweepDataMutex);
    if (!m_Ring.IsValidSlot(slot))
        return;
    GivenSweep given = GivenOf(samples);
    // The display may keep pointing at the samples only if they are the slot's own and lie in the
    // ring's lent memory; a caller's buffer may be gone after this call.
    given.lasting = &samples == &m_Ring.Slot(slot).samples && samples.InLentRoom();
    ProcessGiven(slot, given, nullptr);
}

void SweepProcessor::ProcessSweep(int slot, const SweepValues& samples)
{
    rzMutexLocker lock(m_SweepDataMutex);
    if (!m_Ring.IsValidSlot(slot))
        return;
    const SweepLineValues first = GivenOf(samples);
    ProcessGiven(slot, first, &first);
}

// Expects the lock held and slots slot .. slot + count - 1 inside the ring and filled, as
// ReprocessAllSweeps checks. The first line gets the slots it was averaged from as well as the
// values, because m_Average is overwritten by the next mean.
void SweepProcessor::ProcessMean(int slot, int count)
{
    MeanOfSlots(slot, count, m_Average);
    SweepLineValues first = GivenOf(m_Average);
    first.meanFrom = slot;
    first.meanOf = count;
    ProcessGiven(slot, GivenOf(m_Average), &first);
}

// The common end of all ways in; it needs the lock held and a valid slot. A null first means that
// the first line shows the given sweep itself.
void SweepProcessor::ProcessGiven(int slot, const GivenSweep& given, const SweepLineValues* first)
{
    // Opened before the second line is touched, so that all changes to the slot fall between the
    // begin and end calls.
    SlotWrite write(*this, slot);
    SweepSlot& s = m_Ring.Slot(slot);
    // Set before the lines are shown, because FirstLineOf and PrepareSamplesWrite go by it; a
    // plain sweep counts as a mean of 1.
    s.meanOf = first != nullptr ? std::max(first->meanOf, 1) : 1;
    const double t = m_Ring.SecondsFromStart(slot);
    const uint32_t n = given.count;
    const uint32_t common = BackgroundCountFor(n);
    // Unsmoothed, the difference is the processed line itself.
    if (m_MedianFilter || !SubtractInto(given, common, s.secondLine.AssignUnwritten(n))) {
        // Also taken without smoothing when the difference held a value that is not finite: the
        // line written a moment ago is replaced by one with NaN at those points.
        FilterIntoWorking(given, common);
        s.secondLine.Assign(m_Working.Data(), m_Working.GetCount());
    }
    NoteTraceSlot(slot);
    if (m_ShowProcessedInFirstLine)
        ShowSlotLines(slot, FirstLineOf(slot));
    else
        ShowSlotLines(slot, first != nullptr ? *first : given);
    if (m_Display != nullptr)
        m_Display->OnSlotProcessed(slot, t, m_UnfoldedAxis, s.secondLine);
    // A live sweep shows its slot again after a reprocessing hid it.
    if (!s.shown)
        ShowSlot(slot, true);
}

// Empties the processed line but keeps the samples, which means of neighbouring slots may still
// need. Unlike ClearSlotLines it also reports the slot as processed, with no values.
void SweepProcessor::BlankSlot(int slot)
{
    SlotWrite write(*this, slot);
    SweepSlot& s = m_Ring.Slot(slot);
    s.secondLine.Clear();
    NoteTraceSlot(slot);
    ShowSlotLines(slot, SweepLineValues{});
    if (m_Display != nullptr)
        m_Display->OnSlotProcessed(slot, m_Ring.SecondsFromStart(slot), m_UnfoldedAxis, m_NoValues);
}

void SweepProcessor::ShowSlot(int index, bool shown)
{
    m_Ring.Slot(index).shown = shown;
    if (m_Display != nullptr)
        m_Display->OnSlotShown(index, shown);
}

// Makes every line again from the samples in the ring, using the present switches and background,
// then brings the views, the trace and the voltammogram up to date. The slots come first because
// all the rest reads their new lines.
void SweepProcessor::ReprocessAllSweeps(bool autoscale)
{
    rzMutexLocker lock(m_SweepDataMutex);
    const int n = m_Ring.GetSize();
    // std::clamp needs an upper limit not below the lower one, so the ring must have at least one
    // slot.
    const int count = std::clamp(m_AverageCount, 1, n);
    // PrepareSamplesWrite looks back no further than this, so it must not be smaller than any mean
    // drawn below.
    m_WidestMean = count;
    // Slot i shows the mean of the sweeps of slots i .. i + count - 1; a mean
    // the ring cannot fill (a slot of the window holds no sweep) is not drawn.
    for (int i = 0; i + count <= n; ++i) {
        bool whole = true;
        for (int j = i; j < i + count && whole; ++j)
            whole = m_Ring.Slot(j).samples.GetCount() != 0;
        if (!whole) {
            BlankSlot(i);
        } else if (count == 1) {
            ProcessSweep(i, m_Ring.Slot(i).samples);
        } else {
            ProcessMean(i, count);
        }
        // A slot left blank for want of sweeps stays switched on; it just has no line yet.
        ShowSlot(i, true);
    }
    // The last count - 1 slots: their windows run past the ring.
    for (int i = n - count + 1; i < n; ++i) {
        // With 10 slots and a mean of 3, slots 0 to 7 start a full window, and 8 and 9 are emptied
        // and hidden here.
        BlankSlot(i);
        ShowSlot(i, false);
    }

    if (m_Display != nullptr)
        m_Display->OnBackgroundChanged(m_UnfoldedAxis, m_Background);
    InvalidateAllSurfaceStrips();
    if (m_Host != nullptr) {
        m_Host->SetTimeRanges(ShownSpanSeconds());
        if (autoscale)
            m_Host->AutoscaleViews();
    }
    RequestRepaint(SweepViewHost::kAllViews);
    // Rebuilt whole, since the pass above has touched every slot.
    RefreshTimePlot();
    ShowVoltammogramAtCursor();
    if (m_Host != nullptr)
        m_Host->HideWorkingMessage();
}

double SweepProcessor::ShownSpanSeconds() const
{
    const int n = m_Ring.GetSize();
    // The last slot that starts a full window sets the span: with 100 slots and a mean of 5 that
    // is slot 95, without averaging slot 99.
    return m_Ring.SecondsFromStart(n - std::clamp(m_AverageCount, 1, n));
}

// Finds the first point of the unfolded axis above the trace potential and remembers it until the
// length or the potential changes. That axis rises throughout, so a potential within the range is
// met on the way up: from -0.4 V in steps of 0.0034 V, 0.6 V gives index 295. A potential above
// the whole axis gives 0.
uint32_t SweepProcessor::TraceIndex() const
{
    if (m_TraceIndex >= 0)
        return uint32_t(m_TraceIndex);
    m_TraceIndex = 0;
    const uint32_t n = m_UnfoldedAxis.GetCount();
    for (uint32_t k = 0; k < n; ++k) {
        if (m_UnfoldedAxis.Get(k).re > m_TracePotential) {
            m_TraceIndex = k;
            break;
        }
    }
    return uint32_t(m_TraceIndex);
}

// A slot emptied for the next sweep, or whose point at b was left out, has none.
bool SweepProcessor::HasTracePoint(const SweepLine& line, uint32_t b)
{
    return line.GetCount() > b && std::isfinite(line.Data()[b]);
}

void SweepProcessor::RefreshTimePlot()
{
    rzMutexLocker lock(m_SweepDataMutex);
    const uint32_t b = TraceIndex();
    // The three lists run in parallel, one entry per slot that has a point, in rising slot order.
    // The binary searches in MoveTracePoint and UpdateTracePoint depend on that order.
    m_TraceSeconds.clear();
    m_TraceCurrents.clear();
    m_TraceSlots.clear();
    for (int s = 0; s < m_Ring.GetSize(); ++s) {
        // A slot emptied for the next sweep has no value to show.
        const SweepLine& line = m_Ring.Slot(s).secondLine;
        if (HasTracePoint(line, b)) {
            m_TraceSeconds.push_back(m_Ring.SecondsFromStart(s));
            m_TraceCurrents.push_back(double(line.Data()[b]));
            m_TraceSlots.push_back(s);
        }
    }
    m_TraceFollowsRing = true;
    m_TraceChangedSlots.clear();
    ShowTrace();
    RequestRepaint(SweepViewHost::kTimePlot | SweepViewHost::kPlotters);
}

// Brings the trace up to date at the cost of the slots noted since the last call; a trace marked
// stale is rebuilt from the ring instead.
void SweepProcessor::UpdateTimePlot()
{
    rzMutexLocker lock(m_SweepDataMutex);
    if (!m_TraceFollowsRing) {
        RefreshTimePlot();
        return;
    }
    // Tried first, because one replacement spares the lists and the display an insertion and a
    // removal.
    if (!MoveTracePoint()) {
        for (int slot : m_TraceChangedSlots)
            UpdateTracePoint(slot);
    }
    m_TraceChangedSlots.clear();
    RequestRepaint(SweepViewHost::kTimePlot | SweepViewHost::kPlotters);
}

// Handles the case of one slot gaining its point while another loses one, by overwriting a single
// entry. Returns false with nothing changed when the two noted slots do not fit that pattern.
bool SweepProcessor::MoveTracePoint()
{
    if (m_TraceChangedSlots.size() != 2)
        return false;
    const uint32_t b = TraceIndex();
    const auto hasPoint = [this, b](int slot) {
        return HasTracePoint(m_Ring.Slot(slot).secondLine, b);
    };
    int gained = m_TraceChangedSlots[0];
    int lost = m_TraceChangedSlots[1];
    // The slots were noted in any order, so the one that has a point now is taken as the gained
    // one.
    if (!hasPoint(gained))
        std::swap(gained, lost);
    if (!hasPoint(gained) || hasPoint(lost))
        return false;
    const auto at = std::lower_bound(m_TraceSlots.begin(), m_TraceSlots.end(), lost);
    if (at == m_TraceSlots.end() || *at != lost)
        return false;
    // The point that came belongs where the one that went was when no listed
    // slot lies between the two (nor the slot that came itself).
    const bool sameIndex = gained < lost ? at == m_TraceSlots.begin() || *(at - 1) < gained
                                         : at + 1 == m_TraceSlots.end() || *(at + 1) > gained;
    if (!sameIndex)
        return false;
    // Example: slots 0 to 3 and 5 to 9 are listed, 4 is filled and 5 emptied. Entry 4 changes from
    // slot 5 to slot 4 and the order holds. When 9 is filled and 0 emptied, slot 1 follows entry 0
    // and is not above 9, so the method has already returned false and the points are edited one
    // by one.
    const size_t index = size_t(at - m_TraceSlots.begin());
    *at = gained;
    m_TraceSeconds[index] = m_Ring.SecondsFromStart(gained);
    m_TraceCurrents[index] = double(m_Ring.Slot(gained).secondLine.Data()[b]);
    if (m_Display != nullptr)
        m_Display->OnTracePointEdited(SweepDisplay::TraceEdit::kReplaced, uint32_t(index),
                                      m_TraceSeconds, m_TraceCurrents);
    return true;
}

void SweepProcessor::NoteTraceSlot(int slot)
{
    // A stale trace is rebuilt from all slots anyway, so single ones need no note.
    if (!m_TraceFollowsRing)
        return;
    if (std::find(m_TraceChangedSlots.begin(), m_TraceChangedSlots.end(), slot)
        != m_TraceChangedSlots.end())
        return;
    // A whole pass over the ring is rebuilt rather than edited point by point.
    if (m_TraceChangedSlots.size() >= kMaxTracePointUpdates) {
        NoteTraceStale();
        return;
    }
    m_TraceChangedSlots.push_back(slot);
}

void SweepProcessor::NoteTraceStale()
{
    m_TraceFollowsRing = false;
    m_TraceChangedSlots.clear();
}

void SweepProcessor::UpdateTracePoint(int slot)
{
    const uint32_t b = TraceIndex();
    const SweepLine& line = m_Ring.Slot(slot).secondLine;
    const bool hasPoint = HasTracePoint(line, b);
    // Gives the slot's entry, or the place where it has to go: with 2, 5 and 7 listed, slot 6 gets
    // index 2. The index is the same in all three lists.
    const auto at = std::lower_bound(m_TraceSlots.begin(), m_TraceSlots.end(), slot);
    const size_t index = size_t(at - m_TraceSlots.begin());
    const bool listed = at != m_TraceSlots.end() && *at == slot;
    using Edit = SweepDisplay::TraceEdit;
    Edit edit;
    if (hasPoint) {
        const double seconds = m_Ring.SecondsFromStart(slot);
        const double current = double(line.Data()[b]);
        if (listed) {
            m_TraceSeconds[index] = seconds;
            m_TraceCurrents[index] = current;
            edit = Edit::kReplaced;
        } else {
            m_TraceSeconds.insert(m_TraceSeconds.begin() + std::ptrdiff_t(index), seconds);
            m_TraceCurrents.insert(m_TraceCurrents.begin() + std::ptrdiff_t(index), current);
            // This list is changed last, because the insertion makes the iterator at invalid.
            m_TraceSlots.insert(at, slot);
            edit = Edit::kInserted;
        }
    } else if (listed) {
        m_TraceSeconds.erase(m_TraceSeconds.begin() + std::ptrdiff_t(index));
        m_TraceCurrents.erase(m_TraceCurrents.begin() + std::ptrdiff_t(index));
        m_TraceSlots.erase(at);
        edit = Edit::kRemoved;
    } else {
        // No point before and none now: the display has nothing to hear about.
        return;
    }
    if (m_Display != nullptr)
        m_Display->OnTracePointEdited(edit, uint32_t(index), m_TraceSeconds, m_TraceCurrents);
}

void SweepProcessor::ClearTrace()
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_TraceSeconds.clear();
    m_TraceCurrents.clear();
    m_TraceSlots.clear();
    // The ring still holds its lines, so the next UpdateTimePlot fills the trace again.
    NoteTraceStale();
    ShowTrace();
}

void SweepProcessor::ShowTrace()
{
    if (m_Display != nullptr)
        m_Display->OnTraceChanged(m_TraceSeconds, m_TraceCurrents);
}

void SweepProcessor::ShowVoltammogramAtCursor()
{
    rzMutexLocker lock(m_SweepDataMutex);
    ShowVoltammogramOf(m_Ring.FindSlotAtSeconds(m_TimeCursor.load()), false);
}

void SweepProcessor::PutCursorOnSlot(int slot)
{
    rzMutexLocker lock(m_SweepDataMutex);
    if (!m_Ring.IsValidSlot(slot))
        return;
    SetTimeCursor(m_Ring.SecondsFromStart(slot));
    // The slot is passed on directly instead of being looked up again from the cursor's time.
    ShowVoltammogramOf(slot, true);
}

void SweepProcessor::ShowVoltammogramOf(int c, bool live)
{
    m_CursorSlot = c;
    const SweepSlot& slot = m_Ring.Slot(c);
    // The shorter of axis and line sets the number of points, so an emptied slot gives 0. The part
    // up to the turning point is limited by it too: 1000 samples give a half of 500, but a line of
    // 300 points gives 300 for both.
    const uint32_t n = std::min(m_TriangleAxis.GetCount(), slot.secondLine.GetCount());
    const uint32_t half = std::min(n, uint32_t(m_SamplesPerSweep / 2));
    if (m_Display != nullptr && live)
        m_Display->OnLiveCursorVoltammogram(m_TriangleAxis, slot.secondLine, n, half);
    else if (m_Display != nullptr)
        m_Display->OnCursorVoltammogramChanged(m_TriangleAxis, slot.secondLine, n, half);
    RequestRepaint(SweepViewHost::kVoltammogramCanvas);
    if (m_Host != nullptr)
        m_Host->OnCursorSweepTime(slot.time);
}

void SweepProcessor::InvalidateSurfaceStrips(int slot)
{
    rzMutexLocker lock(m_SweepDataMutex);
    if (m_Display != nullptr)
        m_Display->OnSurfaceStripsStale(slot);
}

void SweepProcessor::InvalidateAllSurfaceStrips()
{
    rzMutexLocker lock(m_SweepDataMutex);
    if (m_Display != nullptr)
        m_Display->OnAllSurfaceStripsStale();
}

void SweepProcessor::UpdateSurfaceBounds()
{
    rzMutexLocker lock(m_SweepDataMutex);
    if (m_Display != nullptr)
        m_Display->OnSurfaceBoundsStale();
}

void SweepProcessor::ClearSlotLines(int slot)
{
    rzMutexLocker lock(m_SweepDataMutex);
    if (!m_Ring.IsValidSlot(slot))
        return;
    SlotWrite write(*this, slot);
    SweepSlot& s = m_Ring.Slot(slot);
    s.secondLine.Clear();
    NoteTraceSlot(slot);
    ShowSlotLines(slot, SweepLineValues{});
}

void SweepProcessor::SetTimeCursor(double seconds)
{
    // Needs no mutex, as the cursor is written and read through store and load. A time that is not
    // finite becomes 0, so the search for its slot gets a usable number.
    m_TimeCursor.store(std::isfinite(seconds) ? seconds : 0.0);
}

void SweepProcessor::SetTracePotential(double volts)
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_TracePotential = volts;
    // The index is looked up on the next use, by TraceIndex.
    m_TraceIndex = -1;
    NoteTraceStale();
}

void SweepProcessor::ScaleFactorsForBounds(const float extents[3], double factors[3])
{
    for (int axis = 0; axis < 3; ++axis) {
        const double extent = double(extents[axis]);
        // An extent of 4 gives the factor 0.25. For zero, negative or non-finite extents the entry
        // stays as it was, so the caller must fill factors beforehand.
        if (std::isfinite(extent) && extent > 0.0)
            factors[axis] = 1.0 / extent;
    }
}
