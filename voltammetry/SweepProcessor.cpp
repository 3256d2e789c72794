#include "voltammetry/SweepProcessor.h"

#include "plotting/gl/kglGradientQuads.h"
#include "plotting/gl/kglGradientSurface.h"
#include "plotting/plot2d/ComplexPlottableLine.h"
#include "storage/files/FSCV_TSV_File.h"
#include "voltammetry/SweepAveraging.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The first `count` values of the axis (all of it when it is not longer):
// the 2-D line keeps the *last* x values when x is longer than y.
void SetLineData(ComplexPlottableLine* line, const ComplexArray& axis, const ComplexArray& y)
{
    if (line == nullptr)
        return;
    if (axis.GetCount() > y.GetCount())
        line->SetData(axis.Slice(0, y.GetCount()), y);
    else
        line->SetData(axis, y);
}

// Copies the real and imaginary parts of `from` into `to` (same count).
void CopyInto(ComplexArray& to, const ComplexArray& from)
{
    const uint32_t n = from.GetCount();
    to.Resize(n);
    if (n == 0)
        return;
    std::copy(from.Data(), from.Data() + n, to.Data());
}

} // namespace

SweepProcessor::SweepProcessor()
{
    ResetStrips(0);
    m_Trace.Clear();
    m_ForwardLine.Clear();
    m_ReverseLine.Clear();
}

SweepProcessor::~SweepProcessor() = default;

void SweepProcessor::SetHost(SweepViewHost* host)
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_Host = host;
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

bool SweepProcessor::SetSamplesPerSweep(int n)
{
    if (n < kMinSamplesPerSweep)
        return false;
    rzMutexLocker lock(m_SweepDataMutex);
    m_SamplesPerSweep = n;
    const double step = 2.0 * (m_HighVoltage - m_LowVoltage) / double(n);
    m_UnfoldedAxis.Clear();
    m_TriangleAxis.Clear();
    m_UnfoldedAxis.Resize(uint32_t(n));
    m_TriangleAxis.Resize(uint32_t(n));
    Complex* unfolded = m_UnfoldedAxis.Data();
    Complex* triangle = m_TriangleAxis.Data();
    for (int k = 0; k < n; ++k) {
        unfolded[k] = Complex{m_LowVoltage + double(k) * step, 0.0};
        triangle[k] = Complex{m_LowVoltage + double(std::min(k, n - k)) * step, 0.0};
    }
    for (int i = 0; i < m_Ring.GetSize(); ++i) {
        ComplexArray& samples = m_Ring.Slot(i).samples;
        samples.Clear();
        samples.Resize(uint32_t(n));
    }
    for (ComplexArray* working : {&m_Working, &m_Smoothed, &m_Average}) {
        working->Clear();
        working->Resize(uint32_t(n));
    }
    return true;
}

void SweepProcessor::SetSweepPeriod(double seconds)
{
    if (!(seconds > 0.0) || !std::isfinite(seconds))
        return;
    rzMutexLocker lock(m_SweepDataMutex);
    m_SweepPeriod = seconds;
}

int SweepProcessor::SetSweepCount(int n)
{
    rzMutexLocker lock(m_SweepDataMutex);
    const uint32_t samples = uint32_t(std::max(m_SamplesPerSweep, 0));
    const int size = m_Ring.Resize(n, samples);
    ResetStrips(samples);
    m_Ring.UpdateSweepTimes(rzHighTime::Now(), m_SweepPeriod);
    m_CursorSlot = -1;
    RebuildSurfaces();
    return size;
}

void SweepProcessor::ResetStrips(uint32_t room)
{
    // Strips that stay keep their room, so a ring rebuilt at the same size
    // is processed without allocating.
    m_Strips.resize(size_t(m_Ring.GetSize()));
    for (auto& strip : m_Strips) {
        if (strip == nullptr) {
            strip = std::make_unique<kglGradientLine>();
        } else {
            strip->Clear();
            strip->SetVisible(true);
            strip->gradient = nullptr;
        }
        strip->points.Reserve(room);
    }
}

void SweepProcessor::ClearSweeps()
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_Ring.Clear();
    for (int i = 0; i < m_Ring.GetSize(); ++i)
        UpdateLineViews(m_Ring.Slot(i));
}

void SweepProcessor::UpdateSweepTimes(const rzHighTime& start)
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_Ring.UpdateSweepTimes(start, m_SweepPeriod);
}

void SweepProcessor::AttachSurfaces(kglGradientSurface* intensity, kglGradientSurface* surface3d)
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_IntensitySurface = intensity;
    m_Surface3D = surface3d;
    RebuildSurfaces();
}

void SweepProcessor::RebuildSurfaces()
{
    for (kglGradientSurface* surface : {m_IntensitySurface, m_Surface3D}) {
        if (surface == nullptr)
            continue;
        surface->Clear();
        for (auto& strip : m_Strips)
            surface->AppendLine(strip.get());
        surface->UpdateBounds();
    }
}

void SweepProcessor::AttachLineViews(int slot, ComplexPlottableLine* first,
                                     ComplexPlottableLine* second)
{
    rzMutexLocker lock(m_SweepDataMutex);
    if (!m_Ring.IsValidSlot(slot))
        return;
    SweepSlot& s = m_Ring.Slot(slot);
    s.firstView = first;
    s.secondView = second;
    UpdateLineViews(s);
}

void SweepProcessor::AttachBackgroundView(ComplexPlottableLine* line)
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_BackgroundView = line;
}

void SweepProcessor::UpdateLineViews(SweepSlot& slot)
{
    SetLineData(slot.firstView, m_UnfoldedAxis, slot.firstLine);
    SetLineData(slot.secondView, m_UnfoldedAxis, slot.secondLine);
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
    m_MedianWidth = std::clamp(width, kMinMedianWidth, kMaxMedianWidth);
}

void SweepProcessor::SetAverageCount(int count)
{
    rzMutexLocker lock(m_SweepDataMutex);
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
    m_Background = background;
}

void SweepProcessor::ZeroBackground()
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_Background.Clear();
}

bool SweepProcessor::LoadBackgroundFile(const std::string& name, std::string* error)
{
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
        rzMutexLocker lock(m_SweepDataMutex);
        m_Background = std::move(mean);
    }
    ReprocessAllSweeps(true);
    return true;
}

bool SweepProcessor::SetBackgroundFromSelection(double startMarker, double endMarker)
{
    rzMutexLocker lock(m_SweepDataMutex);
    const auto truncate = [](double marker) {
        if (!std::isfinite(marker))
            return 0;
        return int(std::clamp(marker, -1e9, 1e9));
    };
    int a = truncate(startMarker);
    int b = truncate(endMarker);
    m_LastBackgroundStart = a;
    m_LastBackgroundEnd = b;
    if (a == b)
        return false;
    const int n = m_Ring.GetSize();
    if (a >= n) {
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
    if (b - a < 1)
        return false;
    std::vector<const ComplexArray*> sweeps;
    for (int i = a; i < b; ++i)
        sweeps.push_back(&m_Ring.Slot(i).samples);
    return SweepAveraging::MeanOf(sweeps, m_Background);
}

// --- Processing --------------------------------------------------------------------------

void SweepProcessor::Subtract(const ComplexArray& samples)
{
    // The processed sweep keeps the sweep's length: a background of another
    // length contributes its first samples only (missing ones count as 0).
    const uint32_t n = samples.GetCount();
    m_Working.Resize(n);
    if (n == 0)
        return;
    const Complex* in = samples.Data();
    Complex* out = m_Working.Data();
    const uint32_t backgroundCount = m_RemoveBackground ? m_Background.GetCount() : 0;
    if (backgroundCount > 0 && backgroundCount != n)
        m_BackgroundMismatches.fetch_add(1);
    const Complex* background = backgroundCount > 0 ? m_Background.Data() : nullptr;
    const uint32_t common = std::min(n, backgroundCount);
    for (uint32_t k = 0; k < common; ++k)
        out[k] = in[k] - background[k];
    std::copy(in + common, in + n, out + common);
}

void SweepProcessor::ProcessSweep(int slot, const ComplexArray& samples)
{
    rzMutexLocker lock(m_SweepDataMutex);
    if (!m_Ring.IsValidSlot(slot))
        return;
    SweepSlot& s = m_Ring.Slot(slot);
    const double t = m_Ring.SecondsFromStart(slot);

    Subtract(samples);
    if (m_MedianFilter) {
        m_Working.MedianFilterInto(m_Working, m_MedianWidth, m_Median);
        m_Working.MovingAverageInto(m_Smoothed, m_MedianWidth);
        std::swap(m_Working, m_Smoothed);
    }

    kglGradientLine& strip = GetStrip(slot);
    strip.Clear();

    CopyInto(s.secondLine, m_Working);
    CopyInto(s.firstLine, m_ShowProcessedInFirstLine ? m_Working : samples);
    UpdateLineViews(s);

    const uint32_t count = std::min(m_Working.GetCount(), m_UnfoldedAxis.GetCount());
    if (count == 0)
        return;
    const Complex* working = m_Working.Data();
    const Complex* axis = m_UnfoldedAxis.Data();
    strip.AppendPoints(count, [t, working, axis](uint32_t k) {
        return kglGradientLinePoint{t, axis[k].re, working[k].re, working[k].re};
    });
}

void SweepProcessor::ShowSlot(int index, bool shown)
{
    SweepSlot& slot = m_Ring.Slot(index);
    slot.shown = shown;
    GetStrip(index).SetVisible(shown);
    for (ComplexPlottableLine* view : {slot.firstView, slot.secondView}) {
        if (view == nullptr)
            continue;
        if (shown)
            view->Enable();
        else
            view->Disable();
    }
}

void SweepProcessor::ReprocessAllSweeps(bool autoscale)
{
    rzMutexLocker lock(m_SweepDataMutex);
    const int n = m_Ring.GetSize();
    const int count = std::clamp(m_AverageCount, 1, n);
    // Slot i shows the mean of sweeps i .. i + count - 1.
    for (int i = 0; i + count <= n; ++i) {
        if (count == 1) {
            ProcessSweep(i, m_Ring.Slot(i).samples);
        } else {
            m_Average.Clear();
            for (int j = i; j < i + count; ++j)
                SweepAveraging::AddInto(m_Average, m_Ring.Slot(j).samples);
            m_Average /= double(count);
            ProcessSweep(i, m_Average);
        }
        ShowSlot(i, true);
    }
    for (int i = n - count + 1; i < n; ++i)
        ShowSlot(i, false);

    SetLineData(m_BackgroundView, m_UnfoldedAxis, m_Background);
    InvalidateAllSurfaceStrips();
    if (m_Host != nullptr) {
        m_Host->SetTimeRanges(m_Ring.SecondsFromStart(n - count));
        if (autoscale)
            m_Host->AutoscaleViews();
    }
    RequestRepaint(SweepViewHost::kAllViews);
    RefreshTimePlot();
    ShowVoltammogramAtCursor();
    if (m_Host != nullptr)
        m_Host->HideWorkingMessage();
}

uint32_t SweepProcessor::TraceIndex() const
{
    const uint32_t n = m_UnfoldedAxis.GetCount();
    for (uint32_t k = 0; k < n; ++k) {
        if (m_UnfoldedAxis.Get(k).re > m_TracePotential)
            return k;
    }
    return 0;
}

void SweepProcessor::RefreshTimePlot()
{
    rzMutexLocker lock(m_SweepDataMutex);
    const uint32_t b = TraceIndex();
    m_TraceSlots.clear();
    for (int s = 0; s < m_Ring.GetSize(); ++s) {
        // A slot emptied for the next sweep has no value to show.
        if (m_Ring.Slot(s).secondLine.GetCount() > b)
            m_TraceSlots.push_back(s);
    }
    m_Trace.Clear();
    m_Trace.AppendPoints(uint32_t(m_TraceSlots.size()), [this, b](uint32_t i) {
        const int s = m_TraceSlots[i];
        return kglGradientLinePoint{m_Ring.SecondsFromStart(s),
                                    m_Ring.Slot(s).secondLine.Data()[b].re, 1.0, 1.0};
    });
    RequestRepaint(SweepViewHost::kTimePlot | SweepViewHost::kPlotters);
}

void SweepProcessor::ShowVoltammogramAtCursor()
{
    rzMutexLocker lock(m_SweepDataMutex);
    const int c = m_Ring.FindSlotAtSeconds(m_TimeCursor.load());
    m_CursorSlot = c;
    m_ForwardLine.Clear();
    m_ReverseLine.Clear();
    const SweepSlot& slot = m_Ring.Slot(c);
    // Filled in bulk, not through SetPoints, which is for the GUI thread only.
    const uint32_t n = std::min(m_TriangleAxis.GetCount(), slot.secondLine.GetCount());
    const uint32_t half = std::min(n, uint32_t(m_SamplesPerSweep / 2));
    const Complex* axis = m_TriangleAxis.Data();
    const Complex* values = slot.secondLine.Data();
    m_ForwardLine.AppendPoints(half, [axis, values](uint32_t k) {
        return kglGradientLinePoint{axis[k].re, values[k].re, 1.0, 1.0};
    });
    m_ReverseLine.AppendPoints(n - half, [axis, values, half](uint32_t k) {
        return kglGradientLinePoint{axis[half + k].re, values[half + k].re, 1.0, 1.0};
    });
    RequestRepaint(SweepViewHost::kVoltammogramCanvas);
    if (m_Host != nullptr)
        m_Host->OnCursorSweepTime(slot.time);
}

void SweepProcessor::InvalidateSurfaceStrips(int slot)
{
    rzMutexLocker lock(m_SweepDataMutex);
    for (kglGradientSurface* surface : {m_IntensitySurface, m_Surface3D}) {
        if (surface == nullptr)
            continue;
        // Strip k joins the lines of slots k and k + 1.
        for (int strip = slot - 1; strip <= slot; ++strip) {
            if (strip >= 0 && uint32_t(strip) < surface->GetStripCount())
                surface->GetStrip(uint32_t(strip))->Invalidate();
        }
    }
}

void SweepProcessor::InvalidateAllSurfaceStrips()
{
    rzMutexLocker lock(m_SweepDataMutex);
    for (kglGradientSurface* surface : {m_IntensitySurface, m_Surface3D}) {
        if (surface == nullptr)
            continue;
        for (uint32_t strip = 0; strip < surface->GetStripCount(); ++strip)
            surface->GetStrip(strip)->Invalidate();
    }
}

void SweepProcessor::UpdateSurfaceBounds()
{
    rzMutexLocker lock(m_SweepDataMutex);
    for (kglGradientSurface* surface : {m_IntensitySurface, m_Surface3D}) {
        if (surface != nullptr)
            surface->UpdateBounds();
    }
}

void SweepProcessor::ClearSlotLines(int slot)
{
    rzMutexLocker lock(m_SweepDataMutex);
    if (!m_Ring.IsValidSlot(slot))
        return;
    SweepSlot& s = m_Ring.Slot(slot);
    s.firstLine.Clear();
    s.secondLine.Clear();
    UpdateLineViews(s);
}

void SweepProcessor::SetTimeCursor(double seconds)
{
    m_TimeCursor.store(std::isfinite(seconds) ? seconds : 0.0);
}

void SweepProcessor::SetTracePotential(double volts)
{
    rzMutexLocker lock(m_SweepDataMutex);
    m_TracePotential = volts;
}

void SweepProcessor::ScaleFactorsForBounds(const float extents[3], double factors[3])
{
    for (int axis = 0; axis < 3; ++axis) {
        const double extent = double(extents[axis]);
        if (std::isfinite(extent) && extent > 0.0)
            factors[axis] = 1.0 / extent;
    }
}
