// The main window with the simulated instrument at the far end of a pseudo-terminal:
// Connect's dialog is answered with its port, the file choosers of a live run are
// cancelled (the sweeps go unrecorded), and the unsaved live sweeps are let go at the end.
#pragma once

#include "app/mainwindow/AcquisitionSide.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/FSCV_wxFrame.h"
#include "link/connections/IOConnectionSettingsDialog.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>

namespace fscv::test {

class ConnectedMainWindowTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Pty.IsValid());
        MainWindowTest::SetUp();
        m_Boxes.SetDialogHandler([this](wxDialog* dialog) {
            if (const int answer = AnswerConnectionDialog(dialog); answer != wxID_NONE)
                return answer;
            if (dynamic_cast<wxFileDialog*>(dialog) != nullptr)
                return int(wxID_CANCEL);
            return int(wxID_NONE);
        });
    }
    // The connection dialog, given the simulated instrument's port: OK; another dialog:
    // wxID_NONE (not answered here).
    int AnswerConnectionDialog(wxDialog* dialog)
    {
        if (dynamic_cast<IOConnectionSettingsDialog*>(dialog) == nullptr)
            return wxID_NONE;
        m_Frame->GetConnectionSerialPanel()->GetPortComboBox()->SetValue(m_Pty.PortName());
        return IOConnectionSettingsDialog::kOkId;
    }
    void TearDown() override
    {
        m_Boxes.QueueAnswer(wxID_NO);
        MainWindowTest::TearDown();
    }

    // Connect, as the menu runs it.
    void ConnectInstrument()
    {
        Menu(ID_Connect);
        ASSERT_TRUE(m_Frame->GetAcquisition().IsConnected());
    }

    PtyPair m_Pty;
    InstrumentSimulator m_Simulator{m_Pty};
};

} // namespace fscv::test
