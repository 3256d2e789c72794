// The sweep panel on a real window, configuring the simulated instrument.

#include "voltammetry/k6230_SweepControlPanel.h"

#include "tests/voltammetry/PanelTestRig.h"

using namespace fscv::test;

namespace {

class SweepPanelTest : public PanelTestRig
{
protected:
    void SetUp() override
    {
        PanelTestRig::SetUp();
        panel = new k6230_SweepControlPanel(frame, "k6230_SweepControlPanel");
        Show(panel);
    }
    void Attach()
    {
        panel->SetInstrument(&instrument);
        panel->UpdateFromDevice();
    }
    void Type(const char* slope, const char* low, const char* high, const char* period)
    {
        panel->m_SlopeField->GetTextCtrl()->ChangeValue(slope);
        panel->m_LowField->GetTextCtrl()->ChangeValue(low);
        panel->m_HighField->GetTextCtrl()->ChangeValue(high);
        panel->m_PeriodField->GetTextCtrl()->ChangeValue(period);
    }
    // dac_step, ad_step, dac_start, dac_end, samples and the actual slope as shown.
    std::string Codes() const
    {
        return wxString::Format("%d %d %d %d %d %s", panel->m_DacStepSpin->GetValue(),
                                panel->m_AdStepSpin->GetValue(), panel->m_DacStartSpin->GetValue(),
                                panel->m_DacEndSpin->GetValue(), panel->m_SamplesSpin->GetValue(),
                                panel->m_ActualSlopeText->GetLabel())
            .ToStdString();
    }
    std::string Fields() const
    {
        return (Shown(panel->m_SlopeField) + " " + Shown(panel->m_LowField) + " "
                + Shown(panel->m_HighField) + " " + Shown(panel->m_PeriodField))
            .ToStdString();
    }
    k6230_SweepControlPanel* panel = nullptr;
};

} // namespace

TEST_F(SweepPanelTest, LayoutHoldsEveryNamedControlWithItsInitialValues)
{
    for (const char* label :
         {"Sweep Settings", "Desired Slope (V/s)", "Actual Slope", "Voltage Low", "Voltage High",
          "Sweep Period (ms)", "Caclulate DAC/AD values", "Setup Sweep", "DAC/AD Settings",
          "DAC Step", "AD Step", "DAC Start", "DAC End", "Samples Per Sweep"})
        EXPECT_NE(FindChild(panel, label), nullptr) << label;
    EXPECT_EQ(panel->m_CodeSetupButton->GetParent(), panel->m_CodePanel);
    EXPECT_EQ(panel->m_CodePanel->GetName(), "panel");
    EXPECT_EQ(panel->m_DacStepSpin->GetName(), "wxSpinCtrl");
    EXPECT_EQ(Fields(), "1.000 -0.400 1.100 199.5");
    EXPECT_EQ(Codes(), "2 3 0 1638 1000 400");
    EXPECT_DOUBLE_EQ(panel->m_LowField->GetIncrement(), 0.01);
    EXPECT_DOUBLE_EQ(panel->m_PeriodField->GetIncrement(), 0.1);
    EXPECT_EQ(panel->m_DacStartSpin->GetMax(), 4095); // the sweep DAC's 12 bits

    // Before an instrument is attached the buttons do nothing.
    Click(panel->m_CalculateButton);
    Click(panel->m_SetupButton);
    EXPECT_FALSE(panel->ApplySweep());
    EXPECT_EQ(Codes(), "2 3 0 1638 1000 400");
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(SweepPanelTest, AttachShowsTheInstrumentAndCalculatingItAgainKeepsIt)
{
    Attach();
    EXPECT_EQ(Fields(), "400.000 -0.400 1.100 199.0");
    EXPECT_EQ(Codes(), "2 3 2808 350 818 401.33");
    Click(panel->m_CalculateButton);
    EXPECT_EQ(Fields(), "400.000 -0.400 1.100 199.0");
    EXPECT_EQ(Codes(), "2 3 2808 350 818 401.33");
}

TEST_F(SweepPanelTest, CalculateShowsTheCodesAndSendsNothing)
{
    Connect();
    Attach();
    Type("1000", "-0.4", "1.3", "150.25");
    Click(panel->m_CalculateButton);
    EXPECT_EQ(Codes(), "5 2 2808 22 556 1003.32");
    EXPECT_EQ(Fields(), "1000.000 -0.400 1.300 150.3");
    EXPECT_TRUE(simulator.Commands().empty());
    const k6230SweepSettings held = instrument.GetSweepSettings();
    EXPECT_EQ(held.dac_end, 22);
    // The period goes into the instrument with the rest, at 0.1 ms.
    EXPECT_EQ(held.sweep_trigger, 150);
    EXPECT_EQ(held.sweep_trigger_10us, 30);
}

TEST_F(SweepPanelTest, SetupSweepSendsTheComputedCodesAndPeriod)
{
    Connect();
    Attach();
    struct Case
    {
        const char* slope;
        const char* low;
        const char* high;
        const char* period;
        const char* payload;
        int samples;
        const char* fields;
    };
    const Case cases[] = {
        {"400", "-0.4", "1.1", "199", "0AF8015E0203C7000840", 818, "400.000 -0.400 1.100 199.0"},
        {"1000", "-0.4", "1.3", "150.25", "0AF80016050296300840", 556,
         "1000.000 -0.400 1.300 150.3"},
        // 199.96 ms carries into 200 ms instead of sending a 10-us part of 100.
        {"400", "-0.4", "1.1", "199.96", "0AF8015E0203C8000840", 818, "400.000 -0.400 1.100 200.0"},
        // Beyond the field's range: the slope and period are clamped first.
        {"90000", "-0.4", "1.1", "1000", "0AF8015EFD01FA000840", 18,
         "50862.000 -0.400 1.100 250.0"},
    };
    for (const Case& c : cases) {
        simulator.ClearCommands();
        Type(c.slope, c.low, c.high, c.period);
        Click(panel->m_SetupButton);
        ASSERT_EQ(CommandNames(), std::vector<std::string>{"Setup"}) << c.payload;
        EXPECT_EQ(LastCommand().payload, c.payload);
        EXPECT_EQ(simulator.SamplesPerSweep(), c.samples);
        EXPECT_EQ(panel->m_SamplesSpin->GetValue(), c.samples);
        EXPECT_EQ(Fields(), c.fields);
    }
    EXPECT_TRUE(messages.boxes.empty());
}

// A refusal names what would be taken: the range of the setting it is about, with the
// other two as typed (or of another setting when none of that one is). What was typed
// stays in the fields, so the user sees it beside the message.
TEST_F(SweepPanelTest, SweepsTheInstrumentCannotTakeAreRefusedWithTheRangeItTakes)
{
    Connect();
    Attach();
    struct Case
    {
        const char* slope;
        const char* low;
        const char* high;
        const char* message;
    };
    const Case cases[] = {
        {"50", "-0.4", "1.1",
         "Slope is too low for one DAC step.\nWith the low voltage at -0.400 V and the high "
         "voltage at 1.100 V, the slope can be 100.332 V/s to 50862.000 V/s."},
        {"400", "-0.4", "1.4",
         "High voltage is outside the DAC range.\nWith the slope at 400.000 V/s and the low "
         "voltage at -0.400 V, the high voltage can be -0.398 V to 1.314 V."},
        // Beyond the field's range the field's end (1.5 V) is refused.
        {"400", "-0.4", "9",
         "High voltage is outside the DAC range.\nWith the slope at 400.000 V/s and the low "
         "voltage at -0.400 V, the high voltage can be -0.398 V to 1.314 V."},
        {"400", "0.5", "0.2",
         "High voltage is below the low voltage.\nWith the slope at 400.000 V/s and the low "
         "voltage at 0.500 V, the high voltage can be 0.502 V to 1.314 V."},
        {"400", "0.3", "0.3",
         "Sweep span is too small.\nWith the slope at 400.000 V/s and the low voltage at "
         "0.300 V, the high voltage can be 0.302 V to 1.314 V."},
        // No high voltage goes with a low voltage above the DAC: the low's range is named.
        {"400", "1.4", "1.2",
         "High voltage is below the low voltage.\nWith the slope at 400.000 V/s and the high "
         "voltage at 1.200 V, the low voltage can be -0.500 V to 1.198 V."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        messages.boxes.clear();
        Type(c.slope, c.low, c.high, "120");
        Click(panel->m_SetupButton);
        EXPECT_TRUE(simulator.Commands().empty());
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].message,
                  std::string("Could not calculate the sweep: ") + c.message);
        EXPECT_EQ(messages.boxes[0].caption, "Error");
        // The instrument keeps its codes; the fields keep what was typed, and the
        // period goes out with the next sweep that is sent.
        EXPECT_EQ(Fields(), std::string(c.slope) + " " + c.low + " " + c.high + " 120");
        EXPECT_EQ(Codes(), "2 3 2808 350 818 401.33");
    }
    // Taken once it is changed to a value of the range named.
    Type("400", "-0.4", "1.314", "120");
    Click(panel->m_SetupButton);
    EXPECT_EQ(CommandNames(), std::vector<std::string>{"Setup"});
    EXPECT_EQ(Fields(), "400.000 -0.400 1.314 120.0");
}

TEST_F(SweepPanelTest, EditedCodesGoOutAsShownWithinTheirRanges)
{
    Connect();
    Attach();
    panel->m_DacStepSpin->SetValue(5);
    panel->m_AdStepSpin->SetValue(2);
    panel->m_DacStartSpin->SetValue(wxString("70000")); // typed beyond the 12-bit DAC
    panel->m_DacEndSpin->SetValue(22);
    Click(panel->m_CodeSetupButton);
    ASSERT_EQ(CommandNames(), std::vector<std::string>{"Setup"});
    EXPECT_EQ(LastCommand().payload, "0FFF00160502C7000840");
    EXPECT_EQ(panel->m_DacStartSpin->GetValue(), 4095);
    EXPECT_EQ(panel->m_DacStartSpin->GetTextValue(), "4095");
    const k6230SweepSettings held = instrument.GetSweepSettings();
    EXPECT_EQ(held.dac_start, 4095);
    EXPECT_EQ(held.dac_step, 5);
    EXPECT_EQ(held.desired_slope, 400.0); // the slope and voltages are not read
    // The samples per sweep follow the codes that went out, as the instrument's do.
    EXPECT_EQ(held.sample_value, 813);
    EXPECT_EQ(panel->m_SamplesSpin->GetValue(), simulator.SamplesPerSweep());
    EXPECT_EQ(panel->m_ActualSlopeText->GetLabel(), "1003.32");
    EXPECT_TRUE(messages.boxes.empty());

    // A start below the end sweeps nothing: refused with a message, nothing sent.
    simulator.ClearCommands();
    panel->m_DacStartSpin->SetValue(22);
    panel->m_DacEndSpin->SetValue(4095);
    EXPECT_FALSE(panel->ApplySweep());
    EXPECT_TRUE(simulator.Commands().empty());
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].message,
              "Could not set the sweep codes: High voltage is below the low voltage.\nWith DAC "
              "Start at 22, AD Step at 2 and DAC Step at 5, DAC End can be 0 to 12.");
    // The refused codes stay in their spins beside the message.
    EXPECT_EQ(Codes(), "5 2 22 4095 813 1003.32");
}

TEST_F(SweepPanelTest, SetupWhileDisconnectedComputesAndSendsNothing)
{
    Attach();
    Type("1000", "-0.4", "1.3", "199");
    Click(panel->m_SetupButton);
    EXPECT_EQ(Codes(), "5 2 2808 22 556 1003.32");
    EXPECT_FALSE(panel->ApplySweep());
    Connect();
    simulator.RefuseCommands(true);
    EXPECT_FALSE(panel->ApplySweep()); // refused: false, nothing shown
    EXPECT_EQ(CommandNames(), std::vector<std::string>{"Setup"});
    EXPECT_TRUE(messages.boxes.empty());
}
