// The floating-point spin controls wherever the main window shows them: every
// side pane docked at the window's default size and every page of the plots
// notebook. Each control is whole where it stands, its arrows a narrow pair
// the height of its field. The pictures go to $FSCV_TEST_PNG_DIR.
#include "app/mainwindow/FSCV_wxFrame.h"
#include "app/mainwindow/PaneLayout.h"
#include "app/mainwindow/SweepViews.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/WindowCapture.h"
#include "widgets/kwxAuiPopoutNotebook.h"
#include "widgets/wxFloatSpinCtrl.h"

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>

#include <vector>

namespace {

using fscv::test::PumpEvents;
using fscv::test::PumpUntil;

using SpinControlsInTheMainWindow = fscv::test::MainWindowTest;

void CollectSpins(wxWindow* window, std::vector<wxFloatSpinCtrl*>& spins)
{
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShown())
            continue;
        if (auto* spin = dynamic_cast<wxFloatSpinCtrl*>(child))
            spins.push_back(spin);
        else
            CollectSpins(child, spins);
    }
}

wxString PngName(const wxString& caption)
{
    wxString name = caption.Lower();
    name.Replace(" ", "_");
    return name;
}

void Settle(wxWindow* window)
{
    EXPECT_TRUE(fscv::test::PumpUntilSettled(window)) << "the window kept moving";
}

// Each control of the window: arrows at most 16 pixels wide, as tall as the
// control beside its field, and the whole control inside the window.
void ExpectCompactAndWhole(wxWindow* window, const wxString& where)
{
    std::vector<wxFloatSpinCtrl*> spins;
    CollectSpins(window, spins);
    const wxRect area(window->GetClientSize());
    for (wxFloatSpinCtrl* spin : spins) {
        SCOPED_TRACE(testing::Message() << where << ": " << spin->GetTextCtrl()->GetValue());
        const wxRect arrows = fscv::test::RectIn(spin->GetSpinButton(), window);
        EXPECT_LE(arrows.width, 16);
        if (!spin->IsStacked()) {
            EXPECT_EQ(arrows.height, spin->GetSize().y);
        }
        EXPECT_TRUE(area.Contains(fscv::test::RectIn(spin, window)));
        EXPECT_TRUE(area.Contains(arrows));
    }
}

} // namespace

TEST_F(SpinControlsInTheMainWindow, EveryPaneShowsItsControlsCompactAndWhole)
{
    m_Frame->SetSize(wxRect(0, 0, 1024, 768));
    ASSERT_TRUE(PumpUntil([&] { return m_Frame->GetSize() == wxSize(1024, 768); }));
    PaneLayout& layout = m_Frame->GetPaneLayout();
    wxAuiManager& manager = layout.GetManager();
    for (const PaneEntry& entry : PaneTable()) {
        if (entry.kind != PaneKind::Side || !layout.HasPane(entry.name))
            continue;
        // Alone in the dock, as a user opens it from the Settings menu.
        for (const PaneEntry& other : PaneTable())
            if (other.kind == PaneKind::Side && layout.HasPane(other.name))
                manager.GetPane(other.name).Hide();
        manager.GetPane(entry.name).Show().Dock().Left();
        manager.Update();
        wxWindow* content = layout.GetContent(entry.name);
        ASSERT_TRUE(PumpUntil([&] { return content->IsShownOnScreen(); })) << entry.name;
        Settle(m_Frame.get());
        std::vector<wxFloatSpinCtrl*> spins;
        CollectSpins(content, spins);
        if (spins.empty())
            continue;
        fscv::test::SaveWindowPng(m_Frame.get(), "pane_" + PngName(entry.name));
        ExpectCompactAndWhole(content, entry.name);
    }
}

TEST_F(SpinControlsInTheMainWindow, EveryPlotPageShowsItsControlsCompactAndWhole)
{
    m_Frame->SetSize(wxRect(0, 0, 1024, 768));
    ASSERT_TRUE(PumpUntil([&] { return m_Frame->GetSize() == wxSize(1024, 768); }));
    wxAuiNotebook* notebook = m_Frame->GetViews().GetNotebook()->m_Notebook;
    for (size_t page = 0; page < notebook->GetPageCount(); ++page) {
        notebook->SetSelection(page);
        wxWindow* shown = notebook->GetPage(page);
        ASSERT_TRUE(PumpUntil([&] { return shown->IsShownOnScreen(); }));
        Settle(m_Frame.get());
        const wxString caption = notebook->GetPageText(page);
        fscv::test::SaveWindowPng(m_Frame.get(), "page_" + PngName(caption));
        ExpectCompactAndWhole(shown, caption);
    }
}
