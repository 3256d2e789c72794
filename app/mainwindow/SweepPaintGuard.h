#pragma once
// SweepPaintGuard: pushed onto a view window so that its paint handler runs
// with the sweep-data lock held, and a paint never waits for the worker: when
// the worker holds the lock the paint goes ahead without it (every line and
// point store has its own lock, so each line is still drawn whole) and the
// view is asked again through `onBusy`, so the next repaint draws a frame in
// which all sweeps belong together.
//
// `beforePaint` (optional) runs before a paint that holds the lock, e.g. to
// fill what the window is about to draw from the sweep data.
//
// The guard takes itself off its window when the window is destroyed, and off
// a living window when the guard goes first. GUI thread only.

#include "core/rzMutex.h"

#include <wx/event.h>

#include <functional>

class wxWindow;

class SweepPaintGuard : public wxEvtHandler
{
public:
    SweepPaintGuard(wxWindow* window, rzMutex& lock, std::function<void()> onBusy,
                    std::function<void()> beforePaint = {});
    ~SweepPaintGuard() override;
    SweepPaintGuard(const SweepPaintGuard&) = delete;
    SweepPaintGuard& operator=(const SweepPaintGuard&) = delete;

    bool ProcessEvent(wxEvent& event) override;

    bool IsAttached() const { return m_Window != nullptr; }
    // Paints that ran with the lock held and without it.
    int GetLockedPaints() const { return m_LockedPaints; }
    int GetBusyPaints() const { return m_BusyPaints; }

private:
    void Detach();

    wxWindow* m_Window;
    rzMutex& m_Lock;
    std::function<void()> m_OnBusy;
    std::function<void()> m_BeforePaint;
    int m_LockedPaints = 0;
    int m_BusyPaints = 0;
};
