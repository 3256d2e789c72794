#pragma once
// A small borderless stay-on-top window telling the user the program is busy: one line
// of bold text whose trailing dots grow from none to four and start again, once a
// second while it is shown. One instance exists, created hidden at start-up as a child of the main window
// and reached through TheWorkingMessage; ShowWorkingMessage puts a new message into it
// and the caller shows and hides it.
//
// GUI thread only; ShowWorkingMessage may be called from any thread and then runs on
// the GUI thread later.

#include <wx/font.h>
#include <wx/frame.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <cstdint>

class wxBoxSizer;
class wxStaticText;

// The dot count after one tick: 1, 2, 3, 4, then back to 0.
uint8_t NextWorkingDotCount(uint8_t dots);
// The message followed by that many "." characters.
wxString WorkingMessageLabel(const wxString& message, uint8_t dots);

class wxWorkingMessage : public wxFrame
{
public:
    enum
    {
        ID_TIMER = 0
    };
    static constexpr int kTickMilliseconds = 1000;

    wxWorkingMessage(const wxString& message, wxWindow* parent, wxWindowID id = wxID_ANY,
                     const wxString& title = wxString(),
                     long style = wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR,
                     const wxString& name = wxT("wxWorkingMessage"),
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~wxWorkingMessage() override;

    // New message without dots; the size fits it with four dots. Visibility unchanged.
    void SetMessage(const wxString& message);
    // The dots' timer runs while the window is shown.
    bool Show(bool show = true) override;

    const wxString& GetMessage() const { return m_message; }
    wxString GetLabelText() const;
    uint8_t GetDotCount() const { return m_dots; }
    wxTimer* GetTimer() const { return m_timer; }
    const wxFont& GetTextFont() const { return m_font; }
    // The size FitToText gives for the current message.
    wxSize GetFittedSize() const { return wxSize(m_width, m_height); }

private:
    void FitToText();
    void OnTimer(wxTimerEvent& event);

    wxStaticText* m_text = nullptr;
    wxBoxSizer* m_sizer = nullptr;
    int m_width = 0;
    int m_height = 0;
    wxString m_message;
    wxTimer* m_timer = nullptr;
    uint8_t m_dots = 0;
    wxFont m_font;

    wxDECLARE_EVENT_TABLE();
};

// The process-wide instance; null before the application creates it and after it is gone.
extern wxWorkingMessage* TheWorkingMessage;

// Puts message into TheWorkingMessage (nothing when there is none). Off the GUI thread
// the change is queued to the GUI thread.
void ShowWorkingMessage(const wxString& message);
