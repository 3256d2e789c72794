// Test entry for binaries with real windows: starts a wxApp on the X display
// (the test command runs the suite inside Xvfb) without entering a main loop,
// so each test builds its windows, pumps events and reads them back.
#include "tests/support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The default handler opens a modal dialog, which would hang a headless run.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
}

bool OnlyListing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (OnlyListing(argc, argv))
        return RUN_ALL_TESTS();

    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "These tests need an X display: run them under xvfb-run.\n");
        return 1;
    }
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);

    wxSetAssertHandler(FailOnAssert);
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "wxWidgets could not start on the display.\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    // GTK sets the process locale; numbers in files and commands use the C locale.
    std::setlocale(LC_NUMERIC, "C");

    const int result = RUN_ALL_TESTS();

    fscv::test::DestroyAllTopLevelWindows();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
