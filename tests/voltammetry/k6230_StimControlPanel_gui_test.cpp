// The stimulation panel on a real window, configuring the simulated instrument.

#include "voltammetry/k6230_StimControlPanel.h"

#include "tests/support/WindowCapture.h"
#include "tests/voltammetry/PanelTestRig.h"

#include <wx/statbox.h>
#include <wx/stattext.h>

using namespace fscv::test;

namespace {

class StimPanelTest : public PanelTestRig
{
protected:
    void SetUp() override
    {
        PanelTestRig::SetUp();
        panel = new k6230_StimControlPanel(frame, "k6230_StimControlPanel");
        Show(panel);
    }
    void Attach()
    {
        panel->SetInstrument(&instrument);
        panel->UpdateFromDevice();
    }
    k6230_StimControlPanel* panel = nullptr;
};

} // namespace

TEST_F(StimPanelTest, LayoutHoldsEveryNamedControl)
{
    for (const char* label : {"Stim Width (us)", "Period (ms)", "Start Delay (ms)",
                              "Stim Multiplier", "Set Stim", "Stim Settings"})
        EXPECT_NE(FindChild(panel, label), nullptr) << label;
    EXPECT_FALSE(panel->m_SetButton->IsShown()); // applied by code, not from here
    struct Field
    {
        wxFloatSpinCtrl* field;
        const char* shown;
        double min, max;
    };
    const Field fields[] = {
        {panel->m_WidthField, "2000.0", 10.416666666666668, 200000},
        {panel->m_PeriodField, "16.7", 0.1, 255},
        {panel->m_StartDelayField, "16.7", 0.1, 254.9},
        {panel->m_MultiplierField, "8.500", 0, 8.5},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(f.field->GetName(), "FloatSpinButton");
        EXPECT_EQ(Shown(f.field), f.shown);
        EXPECT_DOUBLE_EQ(f.field->GetMin(), f.min) << f.shown;
        EXPECT_DOUBLE_EQ(f.field->GetMax(), f.max) << f.shown;
    }
    EXPECT_DOUBLE_EQ(panel->m_MultiplierField->GetIncrement(), 0.0);
}

TEST_F(StimPanelTest, DefaultsGoOutAsTheStimRecord)
{
    Connect();
    Attach();
    TypeAndEnter(panel->m_PeriodField, "16.7");
    TypeAndEnter(panel->m_StartDelayField, "16.7");
    ASSERT_TRUE(panel->ApplyStim());

    ASSERT_EQ(CommandNames(), std::vector<std::string>{"Stim"});
    const auto stim = LastCommand();
    // trigger 16, trigger_10us 70 (BCD), width_count 17535, width_mult 2,
    // interval 16, interval_10us 70 (BCD), dac 375
    EXPECT_EQ(stim.payload, "1070447F0210700177");
    EXPECT_TRUE(stim.checksumOk);

    const k6230StimSettings held = instrument.GetStimSettings();
    EXPECT_EQ(held.trigger, 16);
    EXPECT_EQ(held.trigger_10us, 70);
    EXPECT_EQ(held.width_mult, 2);
    EXPECT_EQ(held.width_count, 17535);
    EXPECT_EQ(held.dac, 375);
    EXPECT_EQ(Shown(panel->m_WidthField), "2000.0");
    EXPECT_EQ(Shown(panel->m_PeriodField), "16.7");
    EXPECT_EQ(Shown(panel->m_StartDelayField), "16.7");
    EXPECT_EQ(Shown(panel->m_MultiplierField), "8.500");
}

TEST_F(StimPanelTest, TypedValuesAreClampedAndTheFieldsShowWhatWasSent)
{
    Connect();
    Attach();
    struct Case
    {
        const char* width;
        const char* period;
        const char* delay;
        const char* multiplier;
        const char* payload;
        const char* shownWidth;
        const char* shownPeriod;
        const char* shownDelay;
        const char* shownMultiplier;
    };
    // Each row: what is typed into width, period, delay and multiplier, the Stim
    // payload the instrument receives, and what the fields show afterwards.
    const Case cases[] = {
        // 16.96 ms carries into the millisecond (17, 0) instead of losing a digit.
        {"2000", "16.96", "0.1", "0", "0010447F0211000CCC", "2000.0", "17.0", "0.1", "0.000"},
        // 255 ms of delay would mean "no stimulus": the field stops at 254.9.
        {"2000", "255", "300", "9", "FE90447F02FF000177", "2000.0", "255.0", "254.9", "8.500"},
        // Too wide a pulse is clamped to 200000 us; the tick search lands on 183 x 52459
        // ticks (0.2 s / tick / 150 falls just below 64000), and the field says so.
        {"900000", "100", "10", "4.25", "0A003314B764000722", "199999.9", "100.0", "10.0", "4.250"},
        // Text that is not a number leaves the previous value.
        {"abc", "x", "-", "?", "0A003314B764000722", "199999.9", "100.0", "10.0", "4.250"},
    };
    for (const Case& c : cases) {
        simulator.ClearCommands();
        panel->m_WidthField->GetTextCtrl()->ChangeValue(c.width);
        panel->m_PeriodField->GetTextCtrl()->ChangeValue(c.period);
        panel->m_StartDelayField->GetTextCtrl()->ChangeValue(c.delay);
        panel->m_MultiplierField->GetTextCtrl()->ChangeValue(c.multiplier);
        ASSERT_TRUE(panel->ApplyStim()) << c.payload;
        ASSERT_EQ(simulator.Commands().size(), 1u);
        EXPECT_EQ(LastCommand().payload, c.payload);
        EXPECT_EQ(Shown(panel->m_WidthField), c.shownWidth) << c.payload;
        EXPECT_EQ(Shown(panel->m_PeriodField), c.shownPeriod) << c.payload;
        EXPECT_EQ(Shown(panel->m_StartDelayField), c.shownDelay) << c.payload;
        EXPECT_EQ(Shown(panel->m_MultiplierField), c.shownMultiplier) << c.payload;
    }
}

TEST_F(StimPanelTest, WithoutAnOpenConnectionNothingChangesOrIsSent)
{
    const k6230StimSettings before = instrument.GetStimSettings();
    EXPECT_FALSE(panel->ApplyStim()); // no instrument
    Attach();
    TypeAndEnter(panel->m_PeriodField, "50");
    EXPECT_FALSE(panel->ApplyStim()); // instrument without a connection
    Connect();
    serial.Close();
    ASSERT_TRUE(PumpUntil([&] { return !async.IsOpen(); }));
    EXPECT_FALSE(panel->ApplyStim()); // closed connection
    EXPECT_TRUE(simulator.Commands().empty());
    EXPECT_EQ(instrument.GetStimSettings().interval, before.interval);
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(StimPanelTest, RefusedStimReportsFalseWithTheSettingsStored)
{
    Connect();
    Attach();
    simulator.RefuseCommands(true);
    TypeAndEnter(panel->m_PeriodField, "50");
    EXPECT_FALSE(panel->ApplyStim());
    EXPECT_EQ(CommandNames(), std::vector<std::string>{"Stim"});
    EXPECT_EQ(instrument.GetStimSettings().interval, 50);
    EXPECT_TRUE(messages.boxes.empty()); // the callers decide what to show
}

TEST_F(StimPanelTest, RefreshShowsTheInstrumentButNotTheMultiplier)
{
    Attach();
    k6230StimSettings stim = instrument.GetStimSettings();
    stim.trigger = 255; // no stimulus
    stim.trigger_10us = 50;
    stim.interval = 120;
    stim.interval_10us = 30;
    ASSERT_TRUE(instrument.SetStimSettings(stim));
    ASSERT_TRUE(instrument.SetStimWidth(0.0001));
    TypeAndEnter(panel->m_MultiplierField, "3");
    panel->UpdateFromDevice();
    EXPECT_EQ(Shown(panel->m_WidthField), "100.0");
    EXPECT_EQ(Shown(panel->m_PeriodField), "120.3");
    EXPECT_EQ(Shown(panel->m_StartDelayField), "254.9"); // the field's maximum
    EXPECT_EQ(Shown(panel->m_MultiplierField), "3.000");
}

TEST_F(StimPanelTest, FieldsStayInsideTheirBoxAtTheNaturalSize)
{
    // The panel at the size it asks for, as a side pane gives it.
    frame->SetClientSize(frame->GetSizer()->GetMinSize());
    frame->Layout();
    PumpEvents();
    fscv::test::SaveWindowPng(frame, "stim_panel");
    wxStaticBox* box = nullptr;
    for (wxWindow* child : panel->GetChildren())
        if (auto* found = dynamic_cast<wxStaticBox*>(child))
            box = found;
    ASSERT_NE(box, nullptr);
    const wxRect boxRect = fscv::test::RectIn(box, panel);
    for (wxFloatSpinCtrl* field : {panel->m_WidthField, panel->m_PeriodField,
                                   panel->m_StartDelayField, panel->m_MultiplierField}) {
        const wxRect rect = fscv::test::RectIn(field, panel);
        EXPECT_LE(rect.GetRight(), boxRect.GetRight() - 2) << field->GetValue();
        EXPECT_GE(fscv::test::MarginInside(field, panel), 0);
        wxTextCtrl* text = field->GetTextCtrl();
        EXPECT_GE(text->GetSize().x,
                  text->GetSizeFromTextSize(fscv::test::TextWidth(text, text->GetValue())).x);
    }
}
