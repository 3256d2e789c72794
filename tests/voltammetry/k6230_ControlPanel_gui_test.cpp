// The instrument control panel on a real window, configuring the simulated instrument.

#include "voltammetry/k6230_ControlPanel.h"

#include "tests/support/WindowCapture.h"
#include "tests/voltammetry/PanelTestRig.h"
#include "voltammetry/k6230_StimControlPanel.h"
#include "voltammetry/k6230_SweepControlPanel.h"
#include "widgets/awxLed.h"

using namespace fscv::test;

namespace {

// Fixture with a fresh k6230_ControlPanel in the rig's frame for each test. The tests drive the
// panel's controls and then compare up to four views of the result: the controls themselves, the
// instrument object, the commands the simulator received, and the message boxes the rig recorded.
// A new panel has no instrument, so a test that needs one calls SetDevice itself, and Connect when
// commands have to reach the simulator.
class ControlPanelTest : public PanelTestRig
{
protected:
    // The base SetUp has to run first, because the panel is created as a child of the frame.
    void SetUp() override
    {
        PanelTestRig::SetUp();
        panel = new k6230_ControlPanel(frame, "k6230_ControlPanel");
        Show(panel);
    }
    // Picks a gain the way a user would. SetSelection changes the list without raising an event,
    // so the combo box event is built by hand and sent through the control; without it the panel
    // would not notice the choice. `item` is the list position, which is one less than the
    // instrument's gain index.
    void ChooseGain(int item)
    {
        panel->m_GainChoice->SetSelection(item);
        wxCommandEvent chosen(wxEVT_COMBOBOX, k6230_ControlPanel::ID_GAIN_CHOICE);
        chosen.SetInt(item);
        chosen.SetEventObject(panel->m_GainChoice);
        panel->m_GainChoice->ProcessWindowEvent(chosen);
    }
    // Collects the texts of the recorded boxes in the order they appeared, and checks on the way
    // that each one is captioned "Error".
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& box : messages.boxes) {
            EXPECT_EQ(box.caption, "Error");
            texts.push_back(box.message);
        }
        return texts;
    }
    k6230_ControlPanel* panel = nullptr;
};

} // namespace

// State before SetDevice: the values here are the panel's own defaults, not the instrument's.
TEST_F(ControlPanelTest, LayoutHoldsEveryNamedControlWithItsInitialValues)
{
    // The list mixes visible labels with window names; "FloatSpinButton", for example, is the name
    // of a spin field.
    for (const char* label :
         {"Base Settings", "Connected:", "Cycles:", "Set", "Gain Setting", "Gain Used",
          "Mode:", "Idle", "Condition", "Continuous", "Begin Sweeping", "comboBox",
          "FloatSpinButton", "k6230_SweepControlPanel", "k6230_StimControlPanel"})
        EXPECT_NE(FindChild(panel, label), nullptr) << label;
    for (wxWindow* hidden :
         std::vector<wxWindow*>{panel->m_GainSettingLabel, panel->m_GainChoice,
                                panel->m_GainSetButton, panel->m_StimPanel, panel->m_BeginButton})
        EXPECT_FALSE(hidden->IsShown()) << hidden->GetLabel();
    for (wxWindow* shown : std::vector<wxWindow*>{
             panel->m_ConnectionLed, panel->m_CycleSpin, panel->m_GainValueField,
             panel->m_GainValueSetButton, panel->m_IdleButton, panel->m_SweepPanel})
        EXPECT_TRUE(shown->IsShown());

    EXPECT_EQ(panel->m_CycleSpin->GetValue(), 200);
    EXPECT_EQ(panel->m_CycleSpin->GetMin(), 1);
    EXPECT_EQ(panel->m_CycleSpin->GetMax(), 255);
    // The 32 entries rise in steps of 6.25k from 7.25k, so position 5 is 7.25 + 5 x 6.25 = 38.50k
    // and position 31 is 201.00k.
    ASSERT_EQ(panel->m_GainChoice->GetCount(), 32u);
    EXPECT_EQ(panel->m_GainChoice->GetString(0), "7.25k");
    EXPECT_EQ(panel->m_GainChoice->GetString(1), "13.50k");
    EXPECT_EQ(panel->m_GainChoice->GetString(31), "201.00k");
    EXPECT_EQ(panel->m_GainChoice->GetSelection(), 5);
    EXPECT_EQ(panel->m_GainChoice->GetStringSelection(), "38.50k");
    EXPECT_EQ(Shown(panel->m_GainValueField), "0");
    EXPECT_EQ(panel->m_ConnectionLed->GetState(), awxLed::STATE_OFF);
    EXPECT_EQ(panel->m_ConnectionLed->GetColour(), awxLed::COLOUR_GREEN);
}

// Follows one panel through attach, connect, disconnect and detach. Connection changes are
// followed by an explicit UpdateFromDevice before the panel is checked.
TEST_F(ControlPanelTest, AttachingShowsTheInstrumentAndItsConnectionState)
{
    // Attaching without a connection already loads the instrument's values, but the panel stays
    // disabled.
    panel->SetDevice(&instrument);
    EXPECT_FALSE(panel->IsEnabled());
    EXPECT_EQ(panel->m_ConnectionLed->GetState(), awxLed::STATE_OFF);
    // Index 7 is list position 6: 7.25 + 6 x 6.25 = 44.75k.
    EXPECT_EQ(panel->m_GainChoice->GetStringSelection(), "44.75k"); // gain index 7
    EXPECT_EQ(Shown(panel->m_GainValueField), "44200");             // not the table entry yet
    EXPECT_EQ(Shown(panel->m_SweepPanel->m_SlopeField), "400.000");
    EXPECT_EQ(Shown(panel->m_StimPanel->m_WidthField), "2000.0");

    Connect();
    instrument.SetCycleCount(42);
    panel->UpdateFromDevice();
    EXPECT_TRUE(panel->IsEnabled());
    EXPECT_EQ(panel->m_ConnectionLed->GetState(), awxLed::STATE_ON);
    EXPECT_EQ(panel->m_CycleSpin->GetValue(), 42);

    serial.Close();
    // The close is noticed only while events are pumped, so wait for it before refreshing;
    // otherwise the panel could still see an open connection.
    ASSERT_TRUE(PumpUntil([&] { return !async.IsOpen(); }));
    // 7 differs from the instrument's 42, so a refresh that overwrote the spin would show.
    panel->m_CycleSpin->SetValue(7);
    panel->UpdateFromDevice();
    EXPECT_FALSE(panel->IsEnabled());
    EXPECT_EQ(panel->m_ConnectionLed->GetState(), awxLed::STATE_OFF);
    EXPECT_EQ(panel->m_CycleSpin->GetValue(), 7); // keeps its text while disconnected

    // List positions start at index 1, so index 0 has no entry to select.
    ASSERT_TRUE(instrument.SetGainIndex(0)); // not offered: no selection
    panel->UpdateFromDevice();
    EXPECT_EQ(panel->m_GainChoice->GetSelection(), wxNOT_FOUND);

    panel->SetDevice(nullptr); // detaching leaves the last values
    EXPECT_EQ(Shown(panel->m_GainValueField), "44200");
    // Covers the whole test: neither the refreshes nor SetCycleCount and SetGainIndex on the
    // instrument send anything.
    EXPECT_TRUE(simulator.Commands().empty());
}

TEST_F(ControlPanelTest, CyclesAndModesGoOutThroughTheInstrument)
{
    Connect();
    panel->SetDevice(&instrument);
    panel->m_CycleSpin->SetValue(150);
    Click(panel->m_CyclesSetButton);
    ASSERT_EQ(CommandNames(), std::vector<std::string>{"Cycle"});
    // The count travels as one hex byte: 150 is 96. This is why the spin ends at 255.
    EXPECT_EQ(LastCommand().payload, "96");
    EXPECT_EQ(instrument.GetCycleCount(), 150);
    EXPECT_EQ(panel->m_CycleSpin->GetValue(), 150);

    simulator.ClearCommands();
    // The four modes are clicked in a row so that the command list also proves their order. Begin
    // must clear the continuous flag that Continuous has just set.
    Click(panel->m_IdleButton);
    Click(panel->m_ConditionButton);
    Click(panel->m_ContinuousButton);
    EXPECT_TRUE(instrument.IsContinuous());
    Click(panel->m_BeginButton);
    EXPECT_FALSE(instrument.IsContinuous());
    EXPECT_EQ(CommandNames(),
              (std::vector<std::string>{"Idle", "Condition", "Continuous", "Begin"}));
    EXPECT_TRUE(messages.boxes.empty());

    // Before a continuous acquisition: the cycle count, then the sweep.
    simulator.ClearCommands();
    panel->m_CycleSpin->SetValue(12);
    EXPECT_TRUE(panel->ApplyCycles());
    EXPECT_EQ(CommandNames(), (std::vector<std::string>{"Cycle", "Setup"}));
    EXPECT_EQ(simulator.Commands()[0].payload, "0C");
    // The sweep goes out with the instrument's current codes: 0AF8 is DAC start 2808, 015E is DAC
    // end 350, then DAC step 2, AD step 3 and C7 for the 199 ms period.
    EXPECT_EQ(simulator.Commands()[1].payload, "0AF8015E0203C7000840");
}

TEST_F(ControlPanelTest, RefusedCommandsAreReported)
{
    Connect();
    panel->SetDevice(&instrument);
    simulator.RefuseCommands(true);
    Click(panel->m_CyclesSetButton);
    Click(panel->m_ContinuousButton);
    // Choosing a gain sends nothing, so it adds no message; the third one comes from the Set
    // click.
    ChooseGain(0);
    Click(panel->m_GainSetButton);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Could not set cycle count",
                                                    "Could not set continuous mode",
                                                    "Could not set gain value"}));
    // A refused gain changes nothing: the currents keep their scale.
    EXPECT_EQ(Shown(panel->m_GainValueField), "44200");
    EXPECT_DOUBLE_EQ(instrument.GetGainValue(), 44200.0);
    // The converter's gain is the gain value times 1e-9, so both must stay in step.
    EXPECT_DOUBLE_EQ(instrument.GetAdcConverter().Gain(), 44200.0 * 1e-9);
    EXPECT_FALSE(panel->ApplyCycles()); // callers report this one themselves
    EXPECT_EQ(messages.boxes.size(), 3u);
}

// Choosing only stores the index, as position plus one. Set sends the stored index and then moves
// the gain value and the converter to the table entry: position 31 is index 32, sent as hex 20,
// and gives 201000.
TEST_F(ControlPanelTest, GainChoiceIsStoredAndSentOnlyBySet)
{
    Connect();
    panel->SetDevice(&instrument);
    ChooseGain(0);
    EXPECT_EQ(instrument.GetGainIndex(), 1);
    ChooseGain(31);
    EXPECT_EQ(instrument.GetGainIndex(), 32);
    EXPECT_TRUE(simulator.Commands().empty());

    Click(panel->m_GainSetButton);
    ASSERT_EQ(CommandNames(), std::vector<std::string>{"SetGain"});
    EXPECT_EQ(LastCommand().payload, "20");
    EXPECT_EQ(Shown(panel->m_GainValueField), "201000");
    EXPECT_DOUBLE_EQ(instrument.GetAdcConverter().Gain(), 201000.0 * 1e-9);
    EXPECT_TRUE(messages.boxes.empty());
}

// A gain of 0 or below is refused with a message that says what is taken and what is
// used instead; the refused value stays in the field until the user changes it. Text
// that is no number is the field's own affair: it shows its last value again.
TEST_F(ControlPanelTest, GainValueFieldAcceptsOnlyPositiveGains)
{
    // No connection is made: the gain value is used on this side only.
    panel->SetDevice(&instrument);
    struct Case
    {
        const char* typed;
        const char* shown;
        double gain;
        const char* message; // empty: none
    };
    const char* const refused =
        "Gain Used must be a number above 0. The currents are still converted with a gain of "
        "50000.";
    // The rows depend on their order. The first sets the 50000 that the refusals quote, and "abc"
    // and "1e400" (too large for a double) fall back to the -3 left by the row before.
    const Case cases[] = {
        {"50000", "50000", 50000.0, ""}, {"0", "0", 50000.0, refused},
        {"-3", "-3", 50000.0, refused},  {"abc", "-3", 50000.0, ""},
        {"1e400", "-3", 50000.0, ""},    {"125000.4", "125000", 125000.0, ""},
    };
    // The field re-reads its text, so a gain is taken as shown ("%0.0f").
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.boxes.clear();
        TypeAndEnter(panel->m_GainValueField, c.typed);
        EXPECT_EQ(Shown(panel->m_GainValueField), c.shown);
        EXPECT_DOUBLE_EQ(instrument.GetGainValue(), c.gain);
        EXPECT_DOUBLE_EQ(instrument.GetAdcConverter().Gain(), c.gain * 1e-9);
        if (*c.message) {
            ASSERT_EQ(messages.boxes.size(), 1u);
            EXPECT_EQ(messages.boxes[0].message, c.message);
            EXPECT_EQ(messages.boxes[0].caption, "Error");
        } else {
            EXPECT_TRUE(messages.boxes.empty());
        }
    }
    // The "Set" beside the field applies typed text as well.
    panel->m_GainValueField->GetTextCtrl()->ChangeValue("60000");
    Click(panel->m_GainValueSetButton);
    EXPECT_DOUBLE_EQ(instrument.GetGainValue(), 60000.0);
    EXPECT_TRUE(simulator.Commands().empty()); // the gain value is never sent
}

namespace {

// Centre of a window on the screen, vertically.
int MiddleY(wxWindow* window)
{
    return window->GetScreenPosition().y + window->GetSize().y / 2;
}

} // namespace

// Expected stops start after the cycle spin and run on into the sweep panel, up to its first code
// spin. The hidden gain choice, its Set button and Begin must be skipped.
TEST_F(ControlPanelTest, TabFollowsTheScreenAndIndicatorsTakeNoFocus)
{
    fscv::test::SaveWindowPng(frame, "instrument_panel");
    k6230_SweepControlPanel* sweep = panel->m_SweepPanel;
    const std::vector<wxWindow*> expected = {
        panel->m_CyclesSetButton,
        panel->m_GainValueField->GetTextCtrl(),
        panel->m_GainValueSetButton,
        panel->m_IdleButton,
        panel->m_ConditionButton,
        panel->m_ContinuousButton,
        sweep->m_SlopeField->GetTextCtrl(),
        sweep->m_LowField->GetTextCtrl(),
        sweep->m_HighField->GetTextCtrl(),
        sweep->m_PeriodField->GetTextCtrl(),
        sweep->m_CalculateButton,
        sweep->m_SetupButton,
        sweep->m_DacStepSpin,
    };
    const std::vector<wxWindow*> order =
        fscv::test::TabOrderFrom(panel->m_CycleSpin, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(order[i], expected[i])
            << "Tab press " << i + 1 << ": " << (order[i] ? order[i]->GetName() : wxString("none"))
            << " / " << (order[i] ? order[i]->GetLabel() : wxString());
    EXPECT_FALSE(panel->m_ConnectionLed->AcceptsFocusFromKeyboard());
}

TEST_F(ControlPanelTest, LabelsSitCentredOnTheirFieldsAndButtonsKeepApart)
{
    const std::pair<wxWindow*, wxWindow*> rows[] = {
        {panel->m_ConnectedLabel, panel->m_ConnectionLed},
        {panel->m_CyclesLabel, panel->m_CycleSpin},
        {panel->m_GainUsedLabel, panel->m_GainValueField},
        {panel->m_ModeLabel, panel->m_IdleButton},
    };
    // One pixel of tolerance, since halving an odd height rounds down.
    for (const auto& row : rows)
        EXPECT_NEAR(MiddleY(row.first), MiddleY(row.second), 1) << row.first->GetLabel();
    EXPECT_GE(fscv::test::GapBetween(panel->m_IdleButton, panel->m_ConditionButton), 4);
    EXPECT_GE(fscv::test::GapBetween(panel->m_ConditionButton, panel->m_ContinuousButton), 4);
    EXPECT_EQ(panel->m_CyclesSetButton->GetSize().x, panel->m_GainValueSetButton->GetSize().x);
    // The field must hold eight digits without cutting them off, more than the six of the table's
    // largest gain, 201000.
    EXPECT_GE(panel->m_GainValueField->GetTextCtrl()->GetSize().x,
              panel->m_GainValueField->GetTextCtrl()
                  ->GetSizeFromTextSize(fscv::test::TextWidth(panel, "38500000"))
                  .x);
}
