#pragma once
// Shared rig of the instrument panel tests: a k6230 talking to the simulated
// instrument over a pseudo-terminal through the real serial connection and its
// asynchronous worker, a frame to hold the panel, and a catcher for message boxes.

#include "link/connections/AsyncIOConnection.h"
#include "link/connections/SerialIOConnection.h"
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/PtyPair.h"
#include "tests/support/WxTestSupport.h"
#include "voltammetry/k6230.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace fscv::test {

class PanelTestRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsValid());
        ASSERT_TRUE(serial.IsOpen()) << serial.GetErrorText();
        frame = new wxFrame(nullptr, wxID_ANY, "panel");
        frame->SetSize(900, 900);
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        PumpEvents();
        instrument.SetConnection(nullptr);
    }

    // Puts a panel in the frame and shows it.
    void Show(wxWindow* panel)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        ASSERT_TRUE(ShowAndWait(frame));
    }

    // Connects the instrument; its first command (Condition) is taken and forgotten.
    void Connect()
    {
        ASSERT_TRUE(instrument.SetConnection(&async));
        ASSERT_TRUE(simulator.WaitForCommands(1, 2000));
        simulator.ClearCommands();
    }

    std::vector<std::string> CommandNames() const
    {
        std::vector<std::string> names;
        for (const auto& command : simulator.Commands())
            names.push_back(command.name);
        return names;
    }
    InstrumentSimulator::Command LastCommand() const
    {
        auto commands = simulator.Commands();
        return commands.empty() ? InstrumentSimulator::Command() : commands.back();
    }

    // What the user does: type into a field and press Enter.
    static void TypeAndEnter(wxFloatSpinCtrl* field, const wxString& text)
    {
        field->GetTextCtrl()->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, wxFloatSpinCtrl::ID_TEXT);
        enter.SetEventObject(field->GetTextCtrl());
        field->GetTextCtrl()->ProcessWindowEvent(enter);
    }
    static wxString Shown(wxFloatSpinCtrl* field) { return field->GetTextCtrl()->GetValue(); }
    // A button click as the toolkit delivers it.
    static void Click(wxWindow* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }
    // Text typed into a spin control, then committed as GTK does when it is read.
    static void TypeIntoSpin(wxSpinCtrl* spin, const wxString& text) { spin->SetValue(text); }

    PtyPair pty;
    InstrumentSimulator simulator{pty};
    SerialIOConnectionSettings settings{
        pty.PortName(),         115200, 8, SerialStopBits_One, SerialParity_None,
        SerialFlowControl_None, 0};
    SerialIOConnection serial{&settings};
    AsyncIOConnection async{&serial};
    k6230 instrument;
    MessageBoxCatcher messages;
    wxFrame* frame = nullptr;
};

} // namespace fscv::test
