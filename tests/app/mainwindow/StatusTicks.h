#pragma once
// Counts the main window's status ticks as the event loop delivers them: the window's own
// cycles, for checks that nothing more happens (or that a tick's work is done) while it
// runs, instead of a time that a loaded machine may not give the timer.

#include "app/mainwindow/AcquisitionSide.h"
#include "app/mainwindow/CommandIds.h"
#include "tests/support/WxTestSupport.h"

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/timer.h>

#include <chrono>

namespace fscv::test {

class StatusTicks : public wxEventFilter
{
public:
    explicit StatusTicks(AcquisitionSide& side) : m_Side(side) { wxEvtHandler::AddFilter(this); }
    ~StatusTicks() override { wxEvtHandler::RemoveFilter(this); }
    StatusTicks(const StatusTicks&) = delete;
    StatusTicks& operator=(const StatusTicks&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_TIMER && event.GetId() == ID_StatusTimer)
            ++m_Ticks;
        return Event_Skip;
    }
    int Count() const { return m_Ticks; }

    // Pumps events until `ticks` more ticks have run, or at once while the status timer
    // is stopped (no tick is then on its way); false when the ticks do not come.
    bool Pump(int ticks, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        const int until = m_Ticks + ticks;
        return PumpUntil([&] { return m_Ticks >= until || !m_Side.IsStatusTimerRunning(); },
                         timeout);
    }

private:
    AcquisitionSide& m_Side;
    int m_Ticks = 0;
};

} // namespace fscv::test
