/*
 * Connects the recording controls to one filter and one store file. A click or an owner's call
 * goes through StartRecording, which creates the store and lends it to the filter, then
 * BeginRecording, which sends the settings and starts the filter. While it runs, the rate timer
 * polls the filter's counters, both for the display and to notice a recording that ended by
 * itself. A running recording ends in StopRecording, which stops the filter before CloseStore
 * takes the store away. m_store is non-null only while the panel holds an open store.
 */
#include "video/MJPGVideoFilterControlPanel.h"

#include "video/KVFS_Store.h"
#include "video/MJPGVideoFilter.h"
#include "widgets/UserMessages.h"
#include "widgets/wxFileTextCtrl.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxBEGIN_EVENT_TABLE(MJPGVideoFilterControlPanel, wxPanel)
    EVT_BUTTON(MJPGVideoFilterControlPanel::ID_RECORD_BUTTON,
               MJPGVideoFilterControlPanel::OnCommand)
    EVT_SLIDER(MJPGVideoFilterControlPanel::ID_QUALITY_SLIDER,
               MJPGVideoFilterControlPanel::OnCommand)
    EVT_FLOAT_SPIN_UPDATED(MJPGVideoFilterControlPanel::ID_FRAME_RATE_SPIN,
                           MJPGVideoFilterControlPanel::OnCommand)
    EVT_TIMER(MJPGVideoFilterControlPanel::ID_RATE_TIMER, MJPGVideoFilterControlPanel::OnRateTimer)
wxEND_EVENT_TABLE()

MJPGVideoFilterControlPanel::MJPGVideoFilterControlPanel(wxWindow* parent, wxWindowID id,
                                                         const wxPoint& position,
                                                         const wxSize& size, long style,
                                                         const wxString& name)
    : wxPanel(parent, id, position, size, style, name),
      m_rateTimer(this, ID_RATE_TIMER)
{
    CreateControls();
}

MJPGVideoFilterControlPanel::~MJPGVideoFilterControlPanel()
{
    // The filter is still called here, so it must outlive the panel while it is set. The child
    // windows go later, in the base class destructor, so the button can still be relabelled.
    StopRecording();
}

void MJPGVideoFilterControlPanel::CreateControls()
{
    m_recordButton = new wxButton(this, ID_RECORD_BUTTON, wxT("Record"));
    m_fileControl = new wxFileTextCtrl(this, wxID_ANY, wxT("Choose a file"), wxString(),
                                       wxT("video.vfs"), wxT("*.*"), wxFD_SAVE);
    m_streamName = new wxTextCtrl(this, wxID_ANY, wxT("video"));
    m_rateLabel = new wxStaticText(this, wxID_ANY, wxEmptyString);
    m_qualitySlider = new wxSlider(this, ID_QUALITY_SLIDER, 80, 0, 100, wxDefaultPosition,
                                   wxDefaultSize, wxSL_HORIZONTAL | wxSL_LABELS);
    // A value of 0 reaches the filter as no limit: every frame is recorded.
    m_frameRateSpin = new wxFloatSpinCtrl(this, ID_FRAME_RATE_SPIN, wxT("%0.3f"), wxDefaultPosition,
                                          wxDefaultSize, 0, wxT("FloatSpinButton"), 0.0, 30.0, 1.0);
    m_frameRateSpin->SetValue(30.0);

    // Two columns filled row by row, so each label must be added just before its control.
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, wxT("File:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_fileControl, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, wxT("Stream:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_streamName, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, wxT("Quality:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_qualitySlider, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, wxT("Desired Frame Rate:")), 0,
              wxALIGN_CENTER_VERTICAL);
    grid->Add(m_frameRateSpin, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, wxT("Frame Rate:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_rateLabel, 1, wxEXPAND);
    grid->Add(m_recordButton, 0);
    SetSizerAndFit(grid);
}

void MJPGVideoFilterControlPanel::OnCommand(wxCommandEvent& event)
{
    // Slider and spin changes reach the filter at once, also during a recording. Those made
    // without a filter are not lost, because BeginRecording reads both controls again.
    switch (event.GetId()) {
    case ID_RECORD_BUTTON:
        OnRecordButton();
        break;
    case ID_QUALITY_SLIDER:
        if (m_filter)
            m_filter->SetQuality(unsigned(m_qualitySlider->GetValue()));
        break;
    case ID_FRAME_RATE_SPIN:
        if (m_filter)
            m_filter->SetDesiredFrameRate(float(m_frameRateSpin->GetValue()));
        break;
    default:
        break;
    }
}

void MJPGVideoFilterControlPanel::OnRecordButton()
{
    // The filter's own flag decides here, not the button's label or m_store.
    if (m_filter && m_filter->IsRecording()) {
        StopRecording();
        return;
    }
    const wxString path = m_fileControl->GetPath();
    // Only the button asks before replacing a file; an owner calling StartRecording gets no
    // question.
    if (wxFileName::FileExists(path)) {
        const int answer =
            ShowUserMessage(wxString::Format(wxT("File %s exists.\nOverwrite?"), path),
                            wxT("Warning"), wxYES_NO | wxICON_QUESTION, this);
        if (answer != wxYES)
            return;
    }
    // StartRecording clears m_startedByButton, so the flag can be set only after it has succeeded.
    if (!StartRecording(path, m_streamName->GetValue()))
        ShowUserMessage(wxT("Unable to start recording"), wxT("Message"), wxOK | wxCENTRE, this);
    else
        m_startedByButton = true;
}

bool MJPGVideoFilterControlPanel::StartRecording(const wxString& path, const wxString& videoName)
{
    if (m_filter == nullptr)
        return false;
    // Closes the store of an earlier recording first; it may be the very file about to be created
    // again.
    StopRecording();
    m_store = KVFS_Create(path.utf8_str());
    // After a failure here m_store is null and the button already reads "Record", so nothing needs
    // undoing.
    if (m_store == nullptr)
        return false;
    m_storePath = path;
    m_startedByButton = false;
    m_filter->SetVideoName(videoName);
    m_filter->StopRecording();
    m_filter->SetKVFSStore(m_store);
    return BeginRecording();
}

// Needs a filter that already holds the open store. The display is set up first and put back when
// the filter refuses to start.
bool MJPGVideoFilterControlPanel::BeginRecording()
{
    m_recordButton->SetLabel(wxT("Stop"));
    // The filter counts from 0 again: so does the rate display.
    m_rateHistory.Reset(0);
    m_rateTimer.Start(1000, wxTIMER_CONTINUOUS);
    // Sent before the start, so the first frame is already recorded with the settings on show.
    m_filter->SetQuality(unsigned(m_qualitySlider->GetValue()));
    // The spin shows the desired rate from the start, so the filter gets it too.
    m_filter->SetDesiredFrameRate(float(m_frameRateSpin->GetValue()));
    if (m_filter->StartRecording())
        return true;
    // Nothing is recording: leave the panel idle, not showing "Stop".
    m_recordButton->SetLabel(wxT("Record"));
    m_rateTimer.Stop();
    CloseStore();
    return false;
}

void MJPGVideoFilterControlPanel::CloseStore()
{
    if (m_store == nullptr)
        return;
    // Taken from the filter first, so no frame can reach a closed store.
    if (m_filter)
        m_filter->SetKVFSStore(nullptr);
    KVFS_Close(m_store);
    m_store = nullptr;
}

void MJPGVideoFilterControlPanel::StopRecording()
{
    if (m_filter == nullptr)
        return;
    m_recordButton->SetLabel(wxT("Record"));
    // The filter stops before CloseStore withdraws the store from it. Calling this with nothing
    // recording is allowed; StartRecording does so every time.
    m_filter->StopRecording();
    m_rateTimer.Stop();
    CloseStore();
}

void MJPGVideoFilterControlPanel::OnRateTimer(wxTimerEvent& /*event*/)
{
    UpdateRate();
}

void MJPGVideoFilterControlPanel::UpdateRate()
{
    if (m_filter == nullptr)
        return;
    // Tick is given the running total, not the frames of the last second.
    const double rate = m_rateHistory.Tick(m_filter->GetFramesRecorded());
    m_rateLabel->SetLabel(wxString::Format(wxT("%0.2f"), rate));
    // A stop by the user has already set m_store to null, so a store still held beside a stopped
    // filter and a refused frame means the recording ended by itself.
    if (m_store != nullptr && !m_filter->IsRecording() && m_filter->GetFramesFailed() > 0)
        EndFailedRecording();
}

void MJPGVideoFilterControlPanel::EndFailedRecording()
{
    const wxString path = m_storePath;
    const wxString reason = m_filter->GetFailureText();
    // Stops before telling the user: a message box runs its own event loop, and a timer still
    // ticking there would find the same failure again.
    StopRecording();
    const wxString message = wxString::Format(
        wxT("The video recording stopped: a frame could not be written to %s (%s). The video "
            "keeps what was recorded before."),
        path, reason.empty() ? wxString(wxT("write error")) : reason);
    // Without a handler, a recording started by the owner is reported by the message box too.
    if (m_stoppedHandler && !m_startedByButton)
        m_stoppedHandler(message);
    else
        ShowUserMessage(message, wxT("Message"), wxOK | wxCENTRE, this);
}
