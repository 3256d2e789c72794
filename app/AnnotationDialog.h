#pragma once
// Lets the user confirm or change the time and enter the comment of a new experiment
// annotation. Created once by the main window and reused, so the comment and the
// "Set On Exit" state carry over from one use to the next. GUI thread only.

#include "core/rzHighTime.h"
#include "widgets/GenericDialog.h"

#include <cstdint>

class wxCheckBox;
class wxComboBox;
class wxDateTimeTextCtrl;
class wxFloatSpinCtrl;
class wxPanel;
class wxTextCtrl;
class wxTimer;
class wxTimerEvent;

class AnnotationDialog : public GenericDialog
{
public:
    enum
    {
        ID_SET_ON_EXIT = 0,
        ID_CLOCK_TIMER = 1,
        ID_OK = 5100,
        ID_CANCEL = 5101
    };

    AnnotationDialog(wxWindow* parent, const wxString& title,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxDEFAULT_DIALOG_STYLE,
                     const wxString& name = wxT("AnnotationDialog"));
    ~AnnotationDialog() override;

    // Shows the time as the wall clock of the zone; the comment is left as it is.
    void SetAnnotation(int8_t zoneHours, bool daylightSaving, const rzHighTime& time);
    // The time to store: now while "Set On Exit" is ticked, otherwise the fields read
    // back out of the zone (seconds -1 for a time before 1970).
    rzHighTime GetAnnotationTime(int8_t zoneHours, bool daylightSaving);
    wxString GetComment() const;

    wxDateTimeTextCtrl* GetTimeCtrl() const { return m_TimeCtrl; }
    wxFloatSpinCtrl* GetFractionSpin() const { return m_FractionSpin; }
    wxCheckBox* GetSetOnExitCheck() const { return m_SetOnExitCheck; }
    wxComboBox* GetChannelCombo() const { return m_ChannelCombo; }
    wxTextCtrl* GetCommentText() const { return m_CommentText; }
    bool IsClockRunning() const { return m_ClockRunning; }

    // Ticking or unticking "Set On Exit" as a click would.
    void SetSetOnExit(bool ticked);

protected:
    // Shows why OK was refused (a message box); tests replace it.
    virtual void ReportProblem(const wxString& message);

private:
    void OnSetOnExit(wxCommandEvent& event);
    void OnClockTimer(wxTimerEvent& event);
    void OnOk(wxCommandEvent& event);
    void StartClock();
    void StopClock();
    void ShowWholeSeconds(int64_t utcSeconds);

    wxPanel* m_ContentPanel = nullptr;
    wxDateTimeTextCtrl* m_TimeCtrl = nullptr;
    wxFloatSpinCtrl* m_FractionSpin = nullptr;
    wxCheckBox* m_SetOnExitCheck = nullptr;
    wxComboBox* m_ChannelCombo = nullptr;
    wxTextCtrl* m_CommentText = nullptr;
    wxTimer* m_ClockTimer = nullptr;
    bool m_ClockRunning = false;
    // The time last loaded, put back when "Set On Exit" is unticked.
    rzHighTime m_StoredTime;
    // The zone of the last SetAnnotation, used by the clock and by OK's check.
    int8_t m_ZoneHours = 0;
    bool m_DaylightSaving = false;

    wxDECLARE_EVENT_TABLE();
};
