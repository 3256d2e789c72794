/*
 * Sits ahead of a window in its event handler chain and wraps paint events in a try-lock. If the
 * lock is free, the hook runs and the lock stays held until the window's handler returns;
 * otherwise the busy callback runs and the paint goes on unlocked.
 */
#include "app/mainwindow/SweepPaintGuard.h"

#include <wx/window.h>

SweepPaintGuard::SweepPaintGuard(wxWindow* window, rzMutex& lock, std::function<void()> onBusy,
                                 std::function<void()> beforePaint)
    : m_Window(window),
      m_Lock(lock),
      m_OnBusy(std::move(onBusy)),
      m_BeforePaint(std::move(beforePaint))
{
    if (m_Window != nullptr)
        m_Window->PushEventHandler(this);
}

SweepPaintGuard::~SweepPaintGuard()
{
    Detach();
}

void SweepPaintGuard::Detach()
{
    if (m_Window == nullptr)
        return;
    // This unlinks the guard without deleting it; clearing the pointer afterwards makes a second
    // call do nothing.
    m_Window->RemoveEventHandler(this);
    m_Window = nullptr;
}

bool SweepPaintGuard::ProcessEvent(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_PAINT && m_Window != nullptr) {
        const bool locked = m_Lock.TryLock();
        if (locked) {
            ++m_LockedPaints;
            if (m_BeforePaint)
                m_BeforePaint();
        } else {
            ++m_BusyPaints;
            if (m_OnBusy)
                m_OnBusy();
        }
        const bool processed = wxEvtHandler::ProcessEvent(event);
        if (locked)
            m_Lock.Unlock();
        return processed;
    }
    // Destroy events of child windows can travel up to here, so the event's object is compared
    // with this window before detaching.
    wxWindow* window = m_Window;
    const bool processed = wxEvtHandler::ProcessEvent(event);
    // The window's own destructor asserts when a pushed handler is left on it.
    if (event.GetEventType() == wxEVT_DESTROY && window != nullptr
        && event.GetEventObject() == window)
        Detach();
    return processed;
}
