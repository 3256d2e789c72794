/*
 * Judges from sweep counts, link state and reconnect attempts when an instrument is lost, back or
 * silent too long, and words those states for the status bar, the log and a message. Start sets
 * the baseline that Observe and OnReconnectAttempt measure from; without it both return empty
 * changes. Each call reports just what it changed itself, so a caller can act once per event. The
 * texts read the members as they stand, so the attempt texts must be built before a return, Start
 * or Stop clears the count.
 */
#include "app/mainwindow/InstrumentLinkWatch.h"

void InstrumentLinkWatch::Start(double seconds, const rzHighTime& wallTime, int32_t sweeps)
{
    m_Watching = true;
    m_Lost = false;
    m_NotAnswerReported = false;
    m_Reconnecting = false;
    m_Attempts = 0;
    // The count so far is the baseline: started at 40, Observe takes any other number as new data,
    // a drop to 0 included.
    m_LastSweeps = sweeps;
    m_LastDataSeconds = seconds;
    m_LastDataTime = wallTime;
}

// The last data time is left alone, so DisconnectedStatusText can still name it after this call.
void InstrumentLinkWatch::Stop()
{
    m_Watching = false;
    m_Lost = false;
    m_NotAnswerReported = false;
    m_Reconnecting = false;
    m_Attempts = 0;
}

InstrumentLinkWatch::Changes InstrumentLinkWatch::BecomeLost()
{
    Changes changes;
    // A loss already known gives empty changes, so a link that stays closed is reported at the
    // first look and not once a second.
    if (!m_Lost) {
        m_Lost = true;
        m_NotAnswerReported = false;
        changes.lost = true;
    }
    return changes;
}

InstrumentLinkWatch::Changes InstrumentLinkWatch::Observe(double seconds,
                                                          const rzHighTime& wallTime, bool linkOpen,
                                                          int32_t sweeps)
{
    Changes changes;
    if (!m_Watching)
        return changes;
    if (sweeps != m_LastSweeps) {
        m_LastSweeps = sweeps;
        // Kept before the overwrite below: ReturnLogText needs the time at which the gap began.
        const rzHighTime before = m_LastDataTime;
        m_LastDataSeconds = seconds;
        m_LastDataTime = wallTime;
        // Sweeps counted while the link is closed move the last data time but do not end the loss.
        if (m_Lost && linkOpen) {
            m_ReturnedAfter = before;
            m_ReturnedAttempts = m_Attempts;
            m_Lost = false;
            m_NotAnswerReported = false;
            m_Reconnecting = false;
            m_Attempts = 0;
            changes.returned = true;
        }
    }
    // A return needs an open link, so one look cannot report both a return and a loss.
    if (!linkOpen)
        changes.lost = BecomeLost().lost;
    // Reported while the connection tries again: a link closed with nothing running
    // stays closed until Connect, which the status bar says.
    if (m_Lost && !m_NotAnswerReported && m_Reconnecting
        && seconds - m_LastDataSeconds >= m_NotAnsweringSeconds) {
        // With the last data at 100 s and the default limit of 30 s, the first look at 130 s or
        // later gets here; the flag then holds it to one report per loss.
        m_NotAnswerReported = true;
        changes.notAnswering = true;
    }
    return changes;
}

InstrumentLinkWatch::Changes InstrumentLinkWatch::OnReconnectAttempt(double seconds)
{
    if (!m_Watching)
        return Changes();
    // A return clears the count, so the attempt that reveals a new loss is number 1.
    ++m_Attempts;
    m_Reconnecting = true;
    Changes changes = BecomeLost();
    // The same limit as in Observe, under the same flag: whichever call passes it first makes the
    // report.
    if (!m_NotAnswerReported && seconds - m_LastDataSeconds >= m_NotAnsweringSeconds) {
        m_NotAnswerReported = true;
        changes.notAnswering = true;
    }
    return changes;
}

wxString InstrumentLinkWatch::ClockText(const rzHighTime& time)
{
    char buffer[32] = {};
    if (time.FormatLocal(buffer, sizeof buffer, "%H:%M:%S") <= 0)
        return "?";
    return wxString(buffer);
}

wxString InstrumentLinkWatch::LossStatusText(const wxString& port, bool linkOpen) const
{
    const wxString since = ClockText(m_LastDataTime);
    // Tested before the link state, which does not matter while attempts go on.
    if (m_Reconnecting)
        return wxString::Format(
            "No data from the instrument since %s; reconnecting to %s (attempt %d)", since, port,
            m_Attempts);
    if (linkOpen)
        return wxString::Format(
            "No data from the instrument since %s; no longer reconnecting to %s (Connect tries "
            "it again)",
            since, port);
    return wxString::Format(
        "No data from the instrument since %s; the link to %s is closed (Connect opens it again)",
        since, port);
}

wxString InstrumentLinkWatch::DisconnectedStatusText(const wxString& port) const
{
    return wxString::Format("No data from the instrument since %s; disconnected from %s",
                            ClockText(m_LastDataTime), port);
}

wxString InstrumentLinkWatch::LossLogText(const wxString& port) const
{
    return wxString::Format("Lost the instrument at %s: no data since %s", port,
                            ClockText(m_LastDataTime));
}

wxString InstrumentLinkWatch::AttemptLogText(const wxString& port, bool opened,
                                             const wxString& error) const
{
    if (opened)
        return wxString::Format("Reconnect to %s (attempt %d): the port opened, no sweeps yet",
                                port, m_Attempts);
    return wxString::Format("Reconnect to %s (attempt %d) failed: %s", port, m_Attempts, error);
}

wxString InstrumentLinkWatch::ReconnectEndLogText(const wxString& port) const
{
    return wxString::Format(
        "No longer reconnecting to %s: the run stopped with no data since %s (%d reconnect "
        "attempts)",
        port, ClockText(m_LastDataTime), m_Attempts);
}

wxString InstrumentLinkWatch::ReturnLogText(const wxString& port) const
{
    // Build this before later sweeps move the last data time. Data last at 10:00:05 and again at
    // 10:00:47 reads as sweeps since 10:00:47, none between 10:00:05 and then.
    return wxString::Format(
        "The instrument at %s is back: sweeps again since %s, none between %s and then (%d "
        "reconnect attempts)",
        port, ClockText(m_LastDataTime), ClockText(m_ReturnedAfter), m_ReturnedAttempts);
}

wxString InstrumentLinkWatch::NotAnsweringText(const wxString& port,
                                               const wxString& recordingPath) const
{
    wxString text = wxString::Format(
        "The instrument is not answering: no data since %s. The program goes on reconnecting to "
        "%s.",
        ClockText(m_LastDataTime), port);
    if (!recordingPath.empty())
        text += wxString::Format(
            " The recording file %s is kept up to its last sweep; it goes on when the sweeps "
            "come back, until you stop it with \"Stop\".",
            recordingPath);
    return text;
}
