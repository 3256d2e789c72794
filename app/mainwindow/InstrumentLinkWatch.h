#pragma once
// InstrumentLinkWatch: whether the connected instrument still delivers, told from what
// the window sees once a second (is the link open, how many sweeps came) and from the
// connection's reconnect attempts, and the texts that say so.
//
// The instrument counts as lost when its link closes, or when the connection had to
// reconnect (its silence rule fired, or the link closed under a continuous run); it is
// back once sweeps come again over an open link. A loss that lasts the not-answering
// time (30 s) without a sweep is reported once, while the connection still reconnects:
// once the run that kept it reconnecting stops, the loss stays but its attempts are over. Times are passed in, as seconds on a
// steady clock for the durations and as wall-clock times for the texts, so the rules
// hold on any clock.
//
// GUI thread only (a plain object: the caller brings the events over).

#include "core/rzHighTime.h"

#include <wx/string.h>

#include <cstdint>

class InstrumentLinkWatch
{
public:
    static constexpr double kDefaultNotAnsweringSeconds = 30.0;

    // What an observation changed.
    struct Changes
    {
        bool lost = false;         // the instrument has just been found lost
        bool returned = false;     // sweeps came back after a loss
        bool notAnswering = false; // the loss has lasted the not-answering time
        bool Any() const { return lost || returned || notAnswering; }
    };

    // Connected, or a run starts with its count at `sweeps`: live, no data seen yet
    // counts from now.
    void Start(double seconds, const rzHighTime& wallTime, int32_t sweeps);
    // Nothing is watched (disconnected).
    void Stop();

    // The once-a-second look.
    Changes Observe(double seconds, const rzHighTime& wallTime, bool linkOpen, int32_t sweeps);
    // The connection reconnected (whatever the outcome).
    Changes OnReconnectAttempt(double seconds);
    // The connection no longer reconnects (the run stopped while lost).
    void EndReconnecting() { m_Reconnecting = false; }

    bool IsWatching() const { return m_Watching; }
    bool IsLost() const { return m_Lost; }
    bool IsNotAnswering() const { return m_NotAnswerReported; }
    // Lost, and the connection has been trying again since.
    bool IsReconnecting() const { return m_Lost && m_Reconnecting; }
    // Attempts since the loss began.
    int GetAttempts() const { return m_Attempts; }
    const rzHighTime& GetLastDataTime() const { return m_LastDataTime; }

    void SetNotAnsweringSeconds(double seconds) { m_NotAnsweringSeconds = seconds; }
    double GetNotAnsweringSeconds() const { return m_NotAnsweringSeconds; }

    // "HH:MM:SS" of a wall-clock time, local.
    static wxString ClockText(const rzHighTime& time);
    // The status bar's text while lost: what the link is left as when nothing
    // reconnects.
    wxString LossStatusText(const wxString& port, bool linkOpen) const;
    // The status bar's text once disconnected during a loss.
    wxString DisconnectedStatusText(const wxString& port) const;
    // The log's line for the loss.
    wxString LossLogText(const wxString& port) const;
    // The log's line for an attempt that did not bring the sweeps back yet: the port
    // did not open (`error` says why), or it opened and no sweep came.
    wxString AttemptLogText(const wxString& port, bool opened, const wxString& error) const;
    // The log's line once the connection no longer reconnects.
    wxString ReconnectEndLogText(const wxString& port) const;
    // The log's line for the return.
    wxString ReturnLogText(const wxString& port) const;
    // The one message after the not-answering time; `recordingPath` empty without a
    // recording.
    wxString NotAnsweringText(const wxString& port, const wxString& recordingPath) const;

private:
    Changes BecomeLost();

    bool m_Watching = false;
    bool m_Lost = false;
    bool m_NotAnswerReported = false;
    bool m_Reconnecting = false;
    int m_Attempts = 0;
    int32_t m_LastSweeps = 0;
    double m_LastDataSeconds = 0.0;
    rzHighTime m_LastDataTime;
    // The last loss that ended: the last data before it and its attempts.
    rzHighTime m_ReturnedAfter;
    int m_ReturnedAttempts = 0;
    double m_NotAnsweringSeconds = kDefaultNotAnsweringSeconds;
};
