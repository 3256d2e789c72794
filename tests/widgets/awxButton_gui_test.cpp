// Owner-drawn buttons and the gradient toolbar on real windows.
#include "widgets/awxButton.h"
#include "widgets/awxLed.h"
#include "widgets/awxToolbar.h"

#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;
using fscv::test::ShowAndWait;

namespace {

// Equality is exact in all three channels; the stream operator below lets GoogleTest print both
// colours when a comparison fails.
struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb Pixel(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// Read from the system at run time, so expectations follow the desktop theme and not a fixed grey.
Rgb Face()
{
    const wxColour c = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    return {c.Red(), c.Green(), c.Blue()};
}

// Dominant colour of the lamp at the centre of the state image.
char LampAt(const wxImage& image, int x, int y)
{
    const Rgb c = Pixel(image, x, y);
    // The limits leave a gap between under 100 and over 150, so shaded lamp pixels still match
    // while green and yellow cannot both apply.
    if (c.g > 150 && c.r < 100 && c.b < 100)
        return 'G';
    if (c.r > 150 && c.g > 150 && c.b < 100)
        return 'Y';
    // Lower-case g stands for grey: any pixel whose neighbouring channels differ by less than 10,
    // whatever its brightness.
    if (std::abs(c.r - c.g) < 10 && std::abs(c.g - c.b) < 10)
        return 'g';
    return '?';
}

// Gives each test a hidden frame with a panel and a sizer. A test adds its buttons, calls Show
// when it needs a real window, drives them with Mouse or Click, and then reads the state, the
// backing bitmap or the recorded commands. Keeping Show apart from SetUp allows checks before the
// first paint.
class ButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "buttons");
        host = new wxPanel(frame, wxID_ANY);
        sizer = new wxBoxSizer(wxHORIZONTAL);
        host->SetSizer(sizer);
        // Buttons report a click as a menu command that reaches the panel. The three lists grow
        // together, so one index describes one event.
        host->Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
            commands.push_back(event.GetId());
            values.push_back(event.GetInt());
            sources.push_back(event.GetEventObject());
        });
    }
    // The assertion returns from this helper only; the calling test carries on after a failure.
    void Show()
    {
        frame->SetClientSize(300, 120);
        ASSERT_TRUE(ShowAndWait(frame));
    }
    void TearDown() override
    {
        // The frame takes the panel and its buttons with it. Its deletion is queued, so events are
        // pumped to carry it out.
        frame->Destroy();
        PumpEvents();
    }
    // Works for any button class that can be built from a parent and an id. The panel owns the
    // button, so tests never delete it.
    template <typename Button>
    Button* Add(wxWindowID id = 0)
    {
        auto* button = new Button(host, id);
        sizer->Add(button, 0, wxALL, 4);
        return button;
    }
    // Hands a made-up event straight to the window's handlers, so its effect is complete on return
    // and the real pointer plays no part. The default point lies inside a 32 pixel button.
    static void Mouse(wxWindow* window, wxEventType type, int x = 10, int y = 10)
    {
        wxMouseEvent event(type);
        event.SetEventObject(window);
        event.SetPosition(wxPoint(x, y));
        window->GetEventHandler()->ProcessEvent(event);
    }
    static void Click(wxWindow* window, int x = 10, int y = 10)
    {
        Mouse(window, wxEVT_LEFT_DOWN, x, y);
        Mouse(window, wxEVT_LEFT_UP, x, y);
    }
    // Redraws at once into the backing bitmap, so a test can look at a new state without waiting
    // for a paint event.
    wxImage Drawn(awxButton* button)
    {
        button->DrawButton();
        return button->GetBackingBitmap().ConvertToImage();
    }

    wxFrame* frame = nullptr;
    wxPanel* host = nullptr;
    wxBoxSizer* sizer = nullptr;
    std::vector<int> commands;
    std::vector<int> values;
    std::vector<wxObject*> sources;
};

TEST_F(ButtonTest, ConstructionGivesAFixed32PixelButton)
{
    auto* button = Add<awxButton>();
    Show();
    EXPECT_EQ(button->GetId(), 0);
    EXPECT_EQ(button->GetName(), "control");
    EXPECT_EQ(button->GetSize(), wxSize(32, 32));
    EXPECT_EQ(button->GetMinSize(), wxSize(32, 32));
    EXPECT_EQ(button->GetMaxSize(), wxSize(32, 32));
    // The 16 pixel state image is centred: (32 - 16) / 2 = 8.
    EXPECT_EQ(button->GetImageX(), 8);
    EXPECT_EQ(button->GetState(), awxButton::STATE_NORMAL);
    EXPECT_TRUE(button->GetLabel().empty());
    EXPECT_FALSE(button->GetToolbarGradient());
    // The backing bitmap has the button's picture only after the first paint, so this wait must
    // come before the pixel checks.
    EXPECT_TRUE(PumpUntil([&] { return button->IsPainted(); }));
    const wxImage image = button->GetBackingBitmap().ConvertToImage();
    EXPECT_EQ(LampAt(image, 16, 16), 'g');
    EXPECT_EQ(Pixel(image, 1, 30), Face());
}

TEST_F(ButtonTest, NothingIsDrawnBeforeTheFirstPaint)
{
    auto* button = Add<awxButton>();
    // Press and Release return whether they changed anything, so a repeated call gives false.
    EXPECT_TRUE(button->Press());
    EXPECT_FALSE(button->Press());
    EXPECT_TRUE(button->Release());
    EXPECT_FALSE(button->Release());
    button->DisableButton();
    button->EnableButton();
    EXPECT_TRUE(button->Press());
    button->SetButtonLabel("Go");
    // The label adds 10 pixels of height at once, even though nothing has been painted yet.
    EXPECT_EQ(button->GetButtonSize(), wxSize(32, 42));
    EXPECT_FALSE(button->IsPainted());
    Show();
    ASSERT_TRUE(PumpUntil([&] { return button->IsPainted(); }));
    // The first paint draws the state reached meanwhile.
    EXPECT_EQ(LampAt(button->GetBackingBitmap().ConvertToImage(), 16, 16), 'G');
}

TEST_F(ButtonTest, MouseStatesAndTheirImages)
{
    auto* button = Add<awxButton>(7);
    Show();
    // Follows one pass of the pointer: yellow while hovering, green while held, unchanged by
    // motion, and back to normal on leaving. Leaving while pressed drops the click, so no command
    // is sent.
    Mouse(button, wxEVT_ENTER_WINDOW);
    EXPECT_EQ(button->GetState(), awxButton::STATE_HOVER);
    EXPECT_EQ(LampAt(Drawn(button), 16, 16), 'Y');
    Mouse(button, wxEVT_LEFT_DOWN);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(LampAt(Drawn(button), 16, 16), 'G');
    Mouse(button, wxEVT_MOTION);
    EXPECT_TRUE(button->IsPressed());
    Mouse(button, wxEVT_LEAVE_WINDOW);
    EXPECT_EQ(button->GetState(), awxButton::STATE_NORMAL);
    EXPECT_TRUE(commands.empty());

    // The right button clicks just like the left. The release inside the button leaves it
    // hovering, although no new enter event came first.
    Mouse(button, wxEVT_RIGHT_DOWN);
    Mouse(button, wxEVT_RIGHT_UP);
    EXPECT_EQ(button->GetState(), awxButton::STATE_HOVER);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], 7);
    // The event names the parent panel as its source, so handlers have to tell buttons apart by
    // id.
    EXPECT_EQ(sources[0], host);
}

TEST_F(ButtonTest, DoubleClickSendsTwoCommands)
{
    auto* button = Add<awxButton>();
    Show();
    Mouse(button, wxEVT_LEFT_DOWN);
    Mouse(button, wxEVT_LEFT_UP);
    // The second press of a quick pair arrives as a double-click event instead of a button-down,
    // so it has to count as a press or the second command would be lost.
    Mouse(button, wxEVT_LEFT_DCLICK);
    Mouse(button, wxEVT_LEFT_UP);
    EXPECT_EQ(commands.size(), 2u);
}

TEST_F(ButtonTest, ReleaseOutsideTheButtonSendsNothing)
{
    auto* button = Add<awxButton>();
    Show();
    // Pressed, dragged off and released: GTK still delivers the release here.
    for (const wxPoint outside :
         {wxPoint(-3, 10), wxPoint(10, -1), wxPoint(32, 10), wxPoint(10, 40)}) {
        // The four points miss the left, top, right and bottom sides in turn. Coordinates run from
        // 0 to 31, so x = 32 is the first column outside.
        Mouse(button, wxEVT_LEFT_DOWN);
        Mouse(button, wxEVT_LEFT_UP, outside.x, outside.y);
    }
    EXPECT_TRUE(commands.empty());
    // The opposite corner pixels still belong to the button, so both clicks count.
    Click(button, 0, 0);
    Click(button, 31, 31);
    EXPECT_EQ(commands.size(), 2u);
}

TEST_F(ButtonTest, DisabledButtonIgnoresTheMouseAndComesBackInItsState)
{
    auto* button = Add<awxButton>();
    Show();
    Mouse(button, wxEVT_ENTER_WINDOW);
    button->Disable(); // the window's own operation
    EXPECT_FALSE(button->IsButtonEnabled());
    // Disabling changes only the button's own state; the underlying window stays enabled, so the
    // two queries give different answers.
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_EQ(button->GetState(), awxButton::STATE_DISABLED);
    Click(button);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(button->GetState(), awxButton::STATE_DISABLED);
    // Press and Release still work while disabled.
    EXPECT_TRUE(button->Press());
    EXPECT_TRUE(button->Release());
    button->DisableButton();
    button->DisableButton();
    // Disabling is not counted: one Enable undoes the three calls before it. The hover look
    // returns because the pointer entered and never left.
    button->Enable();
    EXPECT_EQ(button->GetState(), awxButton::STATE_HOVER);
    button->EnableButton();
    EXPECT_EQ(button->GetState(), awxButton::STATE_HOVER);
}

TEST_F(ButtonTest, LabelMakesRoomOnceAndIsDrawnEngravedWhenDisabled)
{
    auto* button = Add<awxButton>();
    Show();
    // The window's ordinary SetLabel has the same effect as SetButtonLabel, including the growth
    // from 32 to 42 pixels.
    button->SetLabel("Go");
    EXPECT_EQ(button->GetLabel(), "Go");
    EXPECT_EQ(button->GetButtonSize(), wxSize(32, 42));
    EXPECT_EQ(button->GetSize(), wxSize(32, 42));
    EXPECT_EQ(button->GetMinSize(), wxSize(32, 42));
    // A second label does not grow the button again (in height); the width
    // leaves padding on both sides of the text.
    button->SetButtonLabel("Run");
    EXPECT_EQ(button->GetButtonSize().y, 42);
    EXPECT_GE(button->GetButtonSize().x, button->GetTextExtent("Run").x + 8);
    button->SetButtonLabel("A much longer label");
    EXPECT_GT(button->GetButtonSize().x, 40);
    // The image is centred again whenever the label changes the width, so its x position must not
    // be stored as a constant.
    EXPECT_EQ(button->GetImageX(), (button->GetButtonSize().x - 16) / 2);
    button->SetButtonLabel("Go");
    // The width shrinks back with a short label but not below 32.
    EXPECT_EQ(button->GetButtonSize(), wxSize(32, 42));
    EXPECT_EQ(button->GetBackingBitmap().GetHeight(), 42);

    // Looks for an exact colour from row 26 down, which is the label's area below the lamp.
    auto hasColour = [](const wxImage& image, Rgb colour) {
        for (int y = 26; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (Pixel(image, x, y) == colour)
                    return true;
        return false;
    };
    wxImage image = Drawn(button);
    EXPECT_TRUE(hasColour(image, {0, 0, 0}));
    button->DisableButton();
    image = Drawn(button);
    // The engraved text is made of mid grey and white, with no pure black left.
    EXPECT_FALSE(hasColour(image, {0, 0, 0}));
    EXPECT_TRUE(hasColour(image, {128, 128, 128}));
    EXPECT_TRUE(hasColour(image, {255, 255, 255}));
    // An empty label takes back the extra height.
    button->SetButtonLabel(wxString());
    EXPECT_EQ(button->GetButtonSize(), wxSize(32, 32));
}

TEST_F(ButtonTest, WithoutImagesHoverAndPressDrawFrames)
{
    auto* button = Add<awxButton>();
    Show();
    // Removes the images of all four states, so the button has to show its state by frame and face
    // colour alone.
    for (int state = 0; state < 4; ++state)
        button->SetStateImage(state, nullptr);
    button->SetButtonLabel("Go");
    const int h = button->GetButtonSize().y;

    Mouse(button, wxEVT_ENTER_WINDOW);
    wxImage image = Drawn(button);
    // Light top and left edges with dark bottom and right edges make the button look raised; the
    // checks after Press expect the same edges with the colours swapped, which looks sunken.
    EXPECT_EQ(Pixel(image, 5, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(Pixel(image, 0, 5), (Rgb{255, 255, 255}));
    EXPECT_EQ(Pixel(image, 5, h - 1), (Rgb{128, 128, 128}));
    EXPECT_EQ(Pixel(image, 31, 5), (Rgb{128, 128, 128}));
    // Hovering also lightens the face to 232. After the release below, the same point has the
    // plain face colour again.
    EXPECT_EQ(Pixel(image, 16, 8), (Rgb{232, 232, 232}));

    // Scans column by column, so the first black pixel found is the leftmost one; (-1, -1) means
    // there is none.
    auto leftmostBlack = [](const wxImage& img) {
        for (int x = 0; x < img.GetWidth(); ++x)
            for (int y = 0; y < img.GetHeight(); ++y)
                if (Pixel(img, x, y) == (Rgb{0, 0, 0}))
                    return wxPoint(x, y);
        return wxPoint(-1, -1);
    };
    const wxPoint hoverText = leftmostBlack(image);

    button->Press();
    image = Drawn(button);
    EXPECT_EQ(Pixel(image, 5, 0), (Rgb{128, 128, 128}));
    EXPECT_EQ(Pixel(image, 0, 5), (Rgb{128, 128, 128}));
    EXPECT_EQ(Pixel(image, 5, h - 1), (Rgb{255, 255, 255}));
    EXPECT_EQ(Pixel(image, 31, 5), (Rgb{255, 255, 255}));
    // The label moves one pixel right while pressed.
    const wxPoint pressedText = leftmostBlack(image);
    // Makes sure text was found at all, as otherwise the offset below would compare meaningless
    // positions.
    ASSERT_GE(hoverText.x, 0);
    EXPECT_EQ(pressedText.x, hoverText.x + 1);

    button->Release();
    image = Drawn(button);
    // Released, it keeps a raised frame around its face.
    EXPECT_EQ(Pixel(image, 5, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(Pixel(image, 5, h - 1), (Rgb{128, 128, 128}));
    EXPECT_EQ(Pixel(image, 16, 8), Face());
}

TEST_F(ButtonTest, LooseButtonsLookLikeButtonsAndKeepTheirLampsInLine)
{
    auto* plain = Add<awxButton>();
    auto* labelled = Add<awxButton>(5);
    auto* disabled = Add<awxButton>(6);
    Show();
    labelled->SetButtonLabel("Record");
    disabled->SetButtonLabel("Record");
    disabled->DisableButton();
    // The labels changed the button sizes after the window was shown, so the sizer has to place
    // them again.
    host->Layout();
    ASSERT_TRUE(PumpUntil([&] { return plain->IsPainted() && disabled->IsPainted(); }));
    // Saves a picture for people to look at; no check depends on it.
    fscv::test::SaveWindowPng(host, "owner_drawn_buttons");

    // The lamps of labelled and unlabelled buttons sit on one line.
    EXPECT_EQ(plain->GetScreenPosition().y + plain->GetImageY(),
              labelled->GetScreenPosition().y + labelled->GetImageY());

    const wxImage normal = plain->GetBackingBitmap().ConvertToImage();
    const wxColour behind = ParentBackgroundColour(plain);
    EXPECT_EQ(Pixel(normal, 0, 0), (Rgb{behind.Red(), behind.Green(), behind.Blue()}))
        << "the corner shows the window behind";
    EXPECT_EQ(Pixel(normal, 5, 0), (Rgb{255, 255, 255})) << "a raised frame";
    EXPECT_EQ(Pixel(normal, 31, 5), (Rgb{128, 128, 128}));

    // A disabled button is pale: no full-strength lamp, a light frame.
    const wxImage enabledLook = Drawn(labelled);
    const wxImage disabledLook = Drawn(disabled);
    // Adding 8 gives the centre of the 16 pixel lamp. The same point serves both pictures because
    // both buttons have the label Record and so the same size.
    const int cx = labelled->GetImageX() + 8, cy = labelled->GetImageY() + 8;
    EXPECT_FALSE(Pixel(enabledLook, cx, cy) == Pixel(disabledLook, cx, cy));
    EXPECT_FALSE(Pixel(disabledLook, 31, 5) == (Rgb{128, 128, 128}));

    // The label keeps clear of the sides.
    int leftmostInk = enabledLook.GetWidth();
    // Starts below the lamp and leaves out the outermost pixels, so only label text counts as ink.
    for (int y = 26; y < enabledLook.GetHeight() - 1; ++y)
        for (int x = 1; x < enabledLook.GetWidth() - 1; ++x)
            if (Pixel(enabledLook, x, y) == (Rgb{0, 0, 0}))
                leftmostInk = std::min(leftmostInk, x);
    EXPECT_GE(leftmostInk, 4);
    // The search starts from the full image width, so a label with no black pixel fails here
    // instead of passing the check above.
    EXPECT_LE(leftmostInk, enabledLook.GetWidth() / 2);
}

TEST_F(ButtonTest, CheckButtonTogglesOnEachClickAndStaysDrawnPressed)
{
    auto* button = Add<awxCheckButton>(12);
    Show();
    // The check button shares the class information of awxButton, so wxWidgets' run-time type
    // checks cannot tell the two apart.
    EXPECT_STREQ(button->GetClassInfo()->GetClassName(), L"awxButton");
    EXPECT_FALSE(button->IsChecked());

    Mouse(button, wxEVT_ENTER_WINDOW);
    Click(button);
    EXPECT_TRUE(button->IsChecked());
    // An ordinary button would go back to hover after a click; a checked one stays pressed until
    // the next click.
    EXPECT_EQ(button->GetState(), awxButton::STATE_PRESSED);
    // Checked: hovering off and on keeps it drawn pressed.
    Mouse(button, wxEVT_LEAVE_WINDOW);
    Mouse(button, wxEVT_ENTER_WINDOW);
    EXPECT_EQ(button->GetState(), awxButton::STATE_PRESSED);
    Click(button);
    EXPECT_FALSE(button->IsChecked());
    EXPECT_EQ(button->GetState(), awxButton::STATE_HOVER);
    Mouse(button, wxEVT_LEAVE_WINDOW);
    EXPECT_EQ(button->GetState(), awxButton::STATE_NORMAL);

    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], 12);
    // The event's integer carries the new checked state, 1 or 0.
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 0);

    // A release outside changes nothing, not even the pressed look.
    Mouse(button, wxEVT_LEFT_DOWN);
    Mouse(button, wxEVT_LEFT_UP, -2, 5);
    EXPECT_FALSE(button->IsChecked());
    EXPECT_EQ(commands.size(), 2u);
}

TEST_F(ButtonTest, CheckButtonFlagFollowsSetCheckedPressAndRelease)
{
    auto* button = Add<awxCheckButton>();
    Show();
    // Held down but not yet clicked: not checked.
    Mouse(button, wxEVT_LEFT_DOWN);
    EXPECT_FALSE(button->IsChecked());
    // Returns true only when the flag changes. Setting it from code sends no command, as the empty
    // list further down confirms.
    EXPECT_TRUE(button->SetChecked(true));
    EXPECT_TRUE(button->IsChecked());
    EXPECT_EQ(button->GetState(), awxButton::STATE_PRESSED);
    EXPECT_FALSE(button->SetChecked(true));
    EXPECT_TRUE(button->SetChecked(false));
    EXPECT_EQ(button->GetState(), awxButton::STATE_NORMAL);
    EXPECT_TRUE(button->Press());
    // Calling Press sets the flag, unlike the mouse button going down, which waits for the
    // release.
    EXPECT_TRUE(button->IsChecked());
    EXPECT_TRUE(button->Release());
    EXPECT_FALSE(button->IsChecked());
    EXPECT_TRUE(commands.empty());

    button->DisableButton();
    EXPECT_TRUE(button->SetChecked(true));
    // The change is accepted while disabled, but the disabled look takes precedence over the
    // pressed one.
    EXPECT_EQ(button->GetState(), awxButton::STATE_DISABLED);
}

// Objects made by class name use the default constructor and have no window or parent yet. The
// queries must work in that condition, and the test has to delete the objects itself.
TEST(AwxClassFactory, MakesToolbarsAndButtonsByName)
{
    wxObject* toolbar = wxCreateDynamicObject("awxToolbar");
    ASSERT_NE(toolbar, nullptr);
    EXPECT_NE(wxDynamicCast(toolbar, awxToolbar), nullptr);
    EXPECT_FALSE(static_cast<awxToolbar*>(toolbar)->IsBackgroundReady());
    EXPECT_FALSE(static_cast<awxToolbar*>(toolbar)->GetGradient());
    delete toolbar;
    wxObject* button = wxCreateDynamicObject("awxButton");
    ASSERT_NE(button, nullptr);
    EXPECT_NE(wxDynamicCast(button, awxButton), nullptr);
    delete button;
}

// Build takes the toolbar's x position and is called by the test, not by SetUp, so one test can
// build several frames in turn.
class ToolbarTest : public ::testing::Test
{
protected:
    void Build(int toolbarX)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "toolbar");
        auto* panel = new wxPanel(frame);
        toolbar = new awxToolbar(panel, wxID_ANY, wxPoint(toolbarX, 0), wxSize(100, 40));
        frame->SetClientSize(300, 100);
        ASSERT_TRUE(ShowAndWait(frame));
        toolbar->SetSize(toolbarX, 0, 100, 40);
        // Tests read the backing bitmap directly, so Build returns only once the toolbar has
        // prepared it.
        ASSERT_TRUE(PumpUntil([&] { return toolbar->IsBackgroundReady(); }));
    }
    void TearDown() override
    {
        // Null when a test has already destroyed its frame.
        if (frame)
            frame->Destroy();
        PumpEvents();
    }
    wxFrame* frame = nullptr;
    awxToolbar* toolbar = nullptr;
};

TEST_F(ToolbarTest, GradientBandsMirrorAtTopAndBottom)
{
    Build(0);
    EXPECT_EQ(Pixel(toolbar->GetBackingBitmap().ConvertToImage(), 50, 20), Face());
    // The bitmap is read on the next line without pumping events, so switching the gradient must
    // redraw it immediately.
    toolbar->SetGradient(true);
    const wxImage image = toolbar->GetBackingBitmap().ConvertToImage();
    ASSERT_EQ(image.GetHeight(), 40);
    // The table's 14 rows colour the top and, in reverse, the bottom: row 0 matches row 39 and row
    // 13 matches row 26. The remaining 12 rows, 14 to 25, have one flat colour.
    for (int row = 0; row < 14; ++row) {
        const unsigned char* c = kAwxToolbarGradient[row];
        const Rgb band{c[0], c[1], c[2]};
        EXPECT_EQ(Pixel(image, 0, row), band) << row;
        EXPECT_EQ(Pixel(image, 99, row), band) << row;
        EXPECT_EQ(Pixel(image, 50, 39 - row), band) << row;
    }
    for (int row = 14; row <= 25; ++row)
        EXPECT_EQ(Pixel(image, 50, row), (Rgb{217, 226, 234})) << row;
    // A literal value ties down the first band independently of the table that the loop compares
    // with.
    EXPECT_EQ(Pixel(image, 50, 0), (Rgb{243, 247, 249}));
}

TEST_F(ToolbarTest, ChildBackgroundIsClippedToTheToolbar)
{
    // Child positions are relative to the toolbar, so moving the toolbar to x = 60 must not change
    // any result.
    for (int toolbarX : {0, 60}) {
        Build(toolbarX);
        auto* inside = new wxPanel(toolbar, 21, wxPoint(10, 5), wxSize(20, 30));
        auto* partly = new wxPanel(toolbar, 22, wxPoint(90, 5), wxSize(20, 30));
        auto* beyond = new wxPanel(toolbar, 23, wxPoint(120, 5), wxSize(20, 30));
        auto* low = new wxPanel(toolbar, 24, wxPoint(10, 30), wxSize(20, 30));
        EXPECT_EQ(toolbar->GetChildBackground(21).GetSize(), wxSize(20, 30));
        // The child covers columns 90 to 109 of a toolbar 100 wide, so 10 columns remain. Likewise
        // the low child starts at row 30 of 40 and keeps 10 rows.
        EXPECT_EQ(toolbar->GetChildBackground(22).GetSize(), wxSize(10, 30));
        EXPECT_FALSE(toolbar->GetChildBackground(23).IsOk());
        EXPECT_EQ(toolbar->GetChildBackground(24).GetSize(), wxSize(20, 10));
        EXPECT_FALSE(toolbar->GetChildBackground(99).IsOk());
        EXPECT_EQ(toolbar->GetChildBackground(inside).GetSize(), wxSize(20, 30));
        (void)partly;
        (void)beyond;
        (void)low;
        frame->Destroy();
        // Cleared so that TearDown does not destroy the frame a second time.
        frame = nullptr;
        PumpEvents();
    }
}

TEST(ToolbarClip, ChildRectanglesAgainstTheToolbar)
{
    const wxSize toolbar(100, 40);
    // Columns -5 to 14 lose the five left of the edge, which leaves a width of 15 starting at 0.
    EXPECT_EQ(ClipChildToToolbar(wxRect(-5, 0, 20, 20), toolbar), wxRect(0, 0, 15, 20));
    EXPECT_TRUE(ClipChildToToolbar(wxRect(100, 0, 20, 20), toolbar).IsEmpty());
    EXPECT_TRUE(ClipChildToToolbar(wxRect(0, 40, 20, 20), toolbar).IsEmpty());
}

TEST_F(ToolbarTest, ButtonsOnAGradientToolbarDrawItsBackground)
{
    Build(0);
    // One button is made before the gradient is switched on and one after. The switch must reach
    // existing children, and new ones must pick it up.
    auto* plain = new awxButton(toolbar, 31);
    toolbar->SetGradient(true);
    auto* copied = new awxButton(toolbar, 32);
    EXPECT_TRUE(copied->GetToolbarGradient());
    EXPECT_TRUE(plain->GetToolbarGradient());
    toolbar->AddButton(plain);
    toolbar->AddButton(copied);
    toolbar->SetSize(0, 0, 100, 40);
    PumpEvents();
    // Buttons start 2 pixels in and are centred vertically: (40 - 32) / 2 = 4. The next one
    // follows after another 2 pixel gap.
    EXPECT_EQ(plain->GetPosition(), wxPoint(2, 4));
    EXPECT_EQ(copied->GetPosition().x, 2 + 32 + 2);

    copied->DrawButton();
    const wxImage image = copied->GetBackingBitmap().ConvertToImage();
    // Rows 0 and 31 of the button lie on toolbar rows 4 and 35.
    const unsigned char* top = kAwxToolbarGradient[4];
    // Toolbar row 35 mirrors row 39 - 35 = 4, so the top and bottom of the button use the same
    // band. Its row 16 is toolbar row 20, in the flat middle.
    const unsigned char* bottom = kAwxToolbarGradient[4];
    EXPECT_EQ(Pixel(image, 0, 0), (Rgb{top[0], top[1], top[2]}));
    EXPECT_EQ(Pixel(image, 0, 31), (Rgb{bottom[0], bottom[1], bottom[2]}));
    EXPECT_EQ(Pixel(image, 0, 16), (Rgb{217, 226, 234}));
}

} // namespace
