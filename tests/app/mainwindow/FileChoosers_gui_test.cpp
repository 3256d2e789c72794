// The file choosers of the main window show the files their filter names.
#include "app/mainwindow/CommandIds.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/timer.h>

using namespace fscv::test;

namespace {

// Every pattern of the wildcard, as the toolkit's chooser reads them.
std::vector<wxString> Patterns(const wxString& wildcard, wxArrayString* descriptions)
{
    wxArrayString filters;
    wxParseCommonDialogsFilter(wildcard, *descriptions, filters);
    std::vector<wxString> patterns;
    for (const wxString& filter : filters)
        for (const wxString& pattern : wxSplit(filter, ';', '\0'))
            patterns.push_back(pattern);
    return patterns;
}

// Closes the chooser once it has been on the screen for a while, after a picture of it.
class ChooserCloser : public wxTimer
{
public:
    wxDialog* dialog = nullptr;
    int ticks = 0;
    void Notify() override
    {
        if (dialog == nullptr || !dialog->IsShownOnScreen() || ++ticks < 15)
            return;
        SavePng(GrabScreenAsIs(wxRect(0, 0, 1024, 768)), "background-chooser");
        dialog->EndModal(wxID_CANCEL);
        dialog = nullptr;
    }
};

class FileChoosersTest : public MainWindowTest
{};

} // namespace

TEST_F(FileChoosersTest, BackgroundChooserListsTheTsvFilesOfItsFilter)
{
    WriteFileBytes(m_Home.File("backgrounds.tsv"), "0\t0\n");
    WriteFileBytes(m_Home.File("notes.txt"), "x");
    wxString wildcard;
    wxString title;
    ChooserCloser closer;
    m_Boxes.SetDialogHandler([&](wxDialog* dialog) -> int {
        auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
        if (chooser == nullptr)
            return wxID_NONE;
        wildcard = chooser->GetWildcard();
        title = chooser->GetMessage();
        closer.dialog = chooser;
        closer.Start(100);
        return MessageBoxCatcher::kShowDialog;
    });
    Menu(ID_OpenBackground);
    EXPECT_EQ(title, "Select Background File");
    wxArrayString descriptions;
    const std::vector<wxString> patterns = Patterns(wildcard, &descriptions);
    ASSERT_EQ(descriptions.size(), 1u) << wildcard;
    EXPECT_EQ(descriptions[0], "Tab Seperated Files (*.tsv)");
    ASSERT_EQ(patterns.size(), 1u);
    // A pattern with a space in front matches no file the chooser could list.
    EXPECT_TRUE(wxMatchWild(patterns[0], "backgrounds.tsv")) << "'" << patterns[0] << "'";
    EXPECT_FALSE(wxMatchWild(patterns[0], "notes.txt"));
    EXPECT_TRUE(m_Boxes.boxes.empty());
}
