#include "app/mainwindow/FSCV_wxFrame.h"

#include "app/AboutDialog.h"
#include "app/LogFile.h"
#include "app/AnnotationDialog.h"
#include "app/CountDownDialog.h"
#include "app/mainwindow/AcquisitionSide.h"
#include "app/mainwindow/AnnotationsSide.h"
#include "app/mainwindow/ColourPrintPanes.h"
#include "app/mainwindow/CommandIds.h"
#include "app/mainwindow/ExperimentInfoPane.h"
#include "app/mainwindow/FrameHosts.h"
#include "app/mainwindow/InformationPane.h"
#include "app/mainwindow/CommandTable.h"
#include "app/mainwindow/MainMenuBar.h"
#include "app/mainwindow/MainToolbars.h"
#include "app/mainwindow/PaneLayout.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/SweepViews.h"
#include "app/mainwindow/ToolShortcutKeys.h"
#include "voltammetry/BaselineRewrite.h"
#include "app/mainwindow/PeripheralsSide.h"
#include "app/mainwindow/VideoPages.h"
#include "widgets/kwxAuiPopoutNotebook.h"
#include "link/connections/IOConnectionSettingsDialog.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "storage/database/ParametersTable.h"
#include "widgets/FittingStatusBar.h"
#include "widgets/UserMessages.h"
#include "widgets/WidgetEvents.h"
#include "widgets/WindowUtilities.h"
#include "widgets/wxFloatSpinCtrl.h"
#include "widgets/wxWorkingMessage.h"

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <vector>

namespace {

const wxSize kDefaultWindowSize(1024, 768);

// Event types whose fixed ids go to the dispatcher (read at run time: the toolkit's
// event types are set during its own static initialisation).
std::vector<wxEventType> CommandEventTypes()
{
    return {wxEVT_MENU,
            wxEVT_BUTTON,
            wxEVT_SPINCTRL,
            wxEVT_COMMAND_FLOAT_SPIN_UPDATED,
            wxEVT_COMMAND_VALUE_UPDATED,
            wxEVT_COMBOBOX,
            wxEVT_CHECKBOX,
            wxEVT_SLIDER,
            wxEVT_SCROLL_TOP,
            wxEVT_SCROLL_BOTTOM,
            wxEVT_SCROLL_LINEUP,
            wxEVT_SCROLL_LINEDOWN,
            wxEVT_SCROLL_PAGEUP,
            wxEVT_SCROLL_PAGEDOWN,
            wxEVT_SCROLL_THUMBTRACK,
            wxEVT_SCROLL_THUMBRELEASE,
            wxEVT_SCROLL_CHANGED};
}

// "Mmm dd yyyy" and "hh:mm:ss" of this build.
wxString BuildDate()
{
    return __DATE__;
}

wxString BuildTime()
{
    return __TIME__;
}

} // namespace

FSCV_wxFrame::FSCV_wxFrame(ParametersTable& preferences)
    : wxFrame(nullptr, wxID_ANY, kTitle, wxDefaultPosition, kDefaultWindowSize),
      m_Preferences(preferences),
      m_PaneLayout(std::make_unique<PaneLayout>(this)),
      m_Views(std::make_unique<SweepViews>())
{
    CreateCollaborators();
    BindHosts();
    // Collaborators register their pane contents here, before the layout is built.
    RegisterPanes();
    // Unsaved data are asked about first; a cancelled answer keeps the window.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (!m_Review->HandleClose(event.CanVeto())) {
            event.Veto();
            return;
        }
        event.Skip();
    });
    CreateAuiLayout();
    // The video pages follow the plot pages in the notebook the layout just built.
    // The window still opens on the first plot page (a page added is selected).
    if (kwxAuiPopoutNotebook* notebook = m_Views->GetNotebook()) {
        m_VideoPages->AddPagesTo(*notebook);
        notebook->m_Notebook->SetSelection(0);
    }
    CreateToolBars();
    m_ReviewHost->SetSweepsSpin(m_Toolbars->GetSweepsSpin());
    m_Acquisition->SetConnectionLed(m_Toolbars->GetConnectionLed());
    CreateMenuBar();
    CreateDialogs();
    m_Annotations->SetDialog(m_AnnotationDialog);
    m_Acquisition->SetConnectionDialog(m_ConnectionDialog, m_ConnectionSerialPanel);
    SaveAndLoadPerspectives();
    RegisterCommands();
    BindCommandEvents();
    m_ToolKeys = std::make_unique<ToolShortcutKeys>(this, m_Dispatcher, [this](int id) {
        wxToolBar* toolbar = m_Toolbars->FindToolbarOf(id);
        return toolbar == nullptr || toolbar->GetToolEnabled(id);
    });
    LoadFrameSettings();
    m_Acquisition->ShowConnectionDefaults();
    SetTitle(kTitle);
    SetMinSize(wxSize(100, 100));
    PlaceWindow();
}

FSCV_wxFrame::~FSCV_wxFrame()
{
    // 1. No sweep is delivered any more, a recording still open is finished, the status
    //    and playback timers stop.
    m_Acquisition->StopSweepDelivery();
    // 2. Video capture stops; the recording panel lets go of its filter.
    m_VideoPages->StopCapture();
    // 3. The settings are written while every collaborator still holds its values.
    SaveFrameSettings();
    // 4. The instrument is disconnected and its worker stopped; the acquisition and its
    //    recording let go of their hosts.
    m_Acquisition->ShutDown();
    m_Acquisition->GetRecording().SetHost(nullptr);
    m_Acquisition->SetHost(nullptr);
    // 5. The plots let go of the per-sweep lines; the views and the annotations of the
    //    listener and host that reach members declared after them.
    m_Views->FreeSweepLines();
    m_Views->SetListener(nullptr);
    m_Annotations->SetHost(nullptr);
    // 6. The periodic stimulation stops, the pump is stopped and disconnected, the servo
    //    and stimulus controller let go.
    m_Peripherals->ShutDown();
    // 7. The layout is saved and the docking manager lets go of the panes.
    m_Perspective = m_PaneLayout->SavePerspective();
    FrameSettings::StorePerspective(m_Preferences, m_Perspective);
    TheWorkingMessage = nullptr; // one of the children about to go
    m_PaneLayout->Detach();
    // 8. Children (plots, panes, toolbars) go while the members they point at still
    //    live. The bars are children too; the frame would delete them a second time.
    wxMenuBar* menuBar = GetMenuBar();
    SetMenuBar(nullptr);
    delete menuBar;
    m_MenuBar = nullptr;
    SetStatusBar(nullptr);
    m_StatusBar = nullptr;
    DestroyChildren();
    // 9. The members go in reverse declaration order, each before what it refers to.
}

void FSCV_wxFrame::CreateCollaborators()
{
    m_Acquisition = std::make_unique<AcquisitionSide>(this, m_Views->GetProcessor());
    m_PeripheralsHost = std::make_unique<FramePeripheralsHost>(*m_Acquisition, *m_Views);
    m_Peripherals = std::make_unique<PeripheralsSide>(*m_PeripheralsHost);
    m_VideoPages = std::make_unique<VideoPages>();
    m_Information = std::make_unique<InformationPane>(*m_Views);
    m_Annotations = std::make_unique<AnnotationsSide>(*m_Views);
    m_Annotations->SetParent(this);
    m_ColourPrint = std::make_unique<ColourPrintPanes>(*m_Views);
    m_ExperimentInfo = std::make_unique<ExperimentInfoPane>();
    m_ReviewHost = std::make_unique<FrameReviewHost>(
        *this, *m_Views, *m_Information, *m_ExperimentInfo, *m_ColourPrint, *m_Annotations,
        *m_Acquisition, *m_VideoPages, *m_Peripherals);
    m_Review = std::make_unique<ReviewSide>(this, m_Views->GetProcessor(), m_ReviewHost.get());
    m_AcquisitionHost = std::make_unique<FrameAcquisitionHost>(
        *this, *m_Views, *m_Information, *m_Peripherals, *m_Review, *m_ReviewHost);
    m_RecordingHost = std::make_unique<FrameRecordingHost>(*this, *m_Acquisition, *m_ReviewHost,
                                                           *m_Peripherals, *m_VideoPages);
    m_AnnotationsHost = std::make_unique<FrameAnnotationsHost>(*m_Views, *m_Acquisition, *m_Review);
    m_ViewsListener = std::make_unique<FrameViewsListener>(
        *this, *m_Acquisition, *m_VideoPages, *m_Information, *m_Review, *m_ColourPrint);
}

void FSCV_wxFrame::BindHosts()
{
    m_Acquisition->SetHost(m_AcquisitionHost.get());
    m_Acquisition->GetRecording().SetHost(m_RecordingHost.get());
    m_Annotations->SetHost(m_AnnotationsHost.get());
    m_Views->SetListener(m_ViewsListener.get());
}

void FSCV_wxFrame::RegisterPanes()
{
    m_Views->RegisterPanes(*m_PaneLayout);
    m_Acquisition->RegisterPanes(*m_PaneLayout);
    m_Information->RegisterPanes(*m_PaneLayout);
    m_ColourPrint->RegisterPanes(*m_PaneLayout);
    m_ExperimentInfo->RegisterPanes(*m_PaneLayout);
    m_Peripherals->RegisterPanes(*m_PaneLayout);
}

void FSCV_wxFrame::CreateAuiLayout()
{
    m_PaneLayout->Build();
    // The sweep count beside a note of what the last command did: the count is
    // rewritten every second and would wipe a note sharing its field at once.
    m_StatusBar = new FittingStatusBar(this, 0, wxSTB_DEFAULT_STYLE | wxFULL_REPAINT_ON_RESIZE,
                                       "status_line");
    SetStatusBar(m_StatusBar);
}

void FSCV_wxFrame::CreateToolBars()
{
    m_Toolbars = std::make_unique<MainToolbars>(this, true);
    m_Toolbars->AddToLayout(*m_PaneLayout);
}

void FSCV_wxFrame::CreateMenuBar()
{
    m_MenuBar = new MainMenuBar(true);
    SetMenuBar(m_MenuBar);
    m_MenuBar->EnableFscvMenu(false);
}

ReviewSideHost& FSCV_wxFrame::GetReviewHost()
{
    return *m_ReviewHost;
}

void FSCV_wxFrame::CreateDialogs()
{
    m_AboutDialog = new AboutDialog(this, kProductText, kVersionText, BuildDate(), BuildTime());
    m_ConnectionDialog = CreateInstrumentConnectionDialog(this, &m_ConnectionSerialPanel);
    m_CountDownDialog = new CountDownDialog(this, "Pumping, Sweeps Starting in...");
    m_AnnotationDialog = new AnnotationDialog(this, "Annotation");
}

void FSCV_wxFrame::SaveAndLoadPerspectives()
{
    wxAuiManager& manager = m_PaneLayout->GetManager();
    manager.Update();
    m_Perspective = m_PaneLayout->SavePerspective();
    FrameSettings::StoreDefaultPerspective(m_Preferences, m_Perspective);
    wxString saved;
    if (!FrameSettings::ReadPerspective(m_Preferences, saved)
        || !m_PaneLayout->LoadPerspective(saved))
        FrameSettings::StorePerspective(m_Preferences, m_Perspective);
    manager.Update();
}

void FSCV_wxFrame::ResetLayout()
{
    wxString perspective;
    if (FrameSettings::ReadDefaultPerspective(m_Preferences, perspective)
        && m_PaneLayout->LoadPerspective(perspective))
        m_Perspective = perspective;
}

void FSCV_wxFrame::RegisterCommands()
{
    m_PaneLayout->RegisterCommands(m_Dispatcher);
    m_Dispatcher.Route(ID_ResetLayout, [this](wxCommandEvent&) { ResetLayout(); });
    m_Dispatcher.Route(ID_About, [this](wxCommandEvent&) { m_AboutDialog->ShowModal(); });
    m_Dispatcher.Route(ID_Exit, [this](wxCommandEvent&) { Close(false); });
    m_Dispatcher.Route(ID_Test, [](wxCommandEvent&) {});
    m_Dispatcher.Route(ID_RewriteWithoutBaseline, [this](wxCommandEvent&) {
        std::string why;
        const wxString where = wxFileName(kBaselineRewriteFileName).GetAbsolutePath();
        if (RewriteWithoutLinearBaseline(m_Review->GetReviewFile(), kBaselineRewriteFileName,
                                         &why)) {
            ShowStatusNote(this, "Wrote the open file without its linear baseline to " + where);
        } else {
            const wxString note = wxString::Format("%s not written: %s", where, why);
            LogMessage(note, rzHighTime::Now());
            SetStatusText(note, kStatusNoteField);
        }
    });
    // The saved key and the close prompt follow the check at once.
    m_Dispatcher.Route(ID_CheckSave, [this](wxCommandEvent& event) {
        m_Settings.checkSave = event.IsChecked();
        m_Review->SetCheckSave(event.IsChecked());
    });
    // Collaborators route their ids here (RegisterCommands).
    m_Views->RegisterCommands(m_Dispatcher);
    m_Review->RegisterCommands(m_Dispatcher);
    m_Information->RegisterCommands(m_Dispatcher);
    m_Annotations->RegisterCommands(m_Dispatcher);
    m_ColourPrint->RegisterCommands(m_Dispatcher);
    m_Acquisition->RegisterCommands(m_Dispatcher);
    m_Peripherals->RegisterCommands(m_Dispatcher);
    m_VideoPages->RegisterCommands(m_Dispatcher);
}

void FSCV_wxFrame::BindCommandEvents()
{
    for (wxEventType type : CommandEventTypes()) {
        // Scroll and spin events are command events too.
        const wxEventTypeTag<wxCommandEvent> tag(type);
        // Any id: a command routed with an id of its own is never missed for a range
        // that does not reach it; the ids without a route go on to other handlers.
        Bind(tag, &FSCV_wxFrame::OnCommandEvent, this);
    }
    for (const CommandInfo& info : CommandTable())
        Bind(wxEVT_UPDATE_UI, &FSCV_wxFrame::OnUpdateCommandUI, this, info.id);
    Bind(wxEVT_SIZE, &FSCV_wxFrame::OnSizeOrMove, this);
    Bind(wxEVT_MOVE, &FSCV_wxFrame::OnSizeOrMove, this);
}

void FSCV_wxFrame::OnCommandEvent(wxCommandEvent& event)
{
    if (!m_Dispatcher.Dispatch(event))
        event.Skip();
}

void FSCV_wxFrame::OnUpdateCommandUI(wxUpdateUIEvent& event)
{
    // Unrouted commands show disabled; routed ones follow their availability check, and
    // those without one keep the state their collaborator gives them (enabled again once
    // when they were disabled here for want of a route).
    const int id = event.GetId();
    const auto item = std::make_pair(id, static_cast<const void*>(event.GetEventObject()));
    if (!m_Dispatcher.IsRouted(id)) {
        m_DisabledUnrouted.insert(item);
        event.Enable(false);
    } else if (m_Dispatcher.HasEnabledCheck(id)) {
        event.Enable(m_Dispatcher.IsEnabled(id));
    } else if (m_DisabledUnrouted.erase(item) != 0) {
        event.Enable(true);
    }
}

void FSCV_wxFrame::OnSizeOrMove(wxEvent& event)
{
    if (!IsMaximized() && !IsIconized() && IsShown())
        m_NormalRect = GetRect();
    // The docking manager has laid the panes out for the new size: all of the window is
    // painted as soon as the toolkit's layout is done, not pane by pane as each gets
    // round to it (the old status bar stayed on the screen meanwhile). Only painted:
    // forcing another layout here would give a size set by the program back the old one
    // for a moment.
    if (event.GetEventType() == wxEVT_SIZE && !m_RepaintPending) {
        m_RepaintPending = true;
        CallAfter([this] {
            m_RepaintPending = false;
            Refresh();
            Update();
        });
    }
    event.Skip();
}

void FSCV_wxFrame::LoadFrameSettings()
{
    wxString layout;
    if (FrameSettings::ReadLayoutOverride(m_Preferences, layout))
        m_PaneLayout->LoadPerspective(layout);
    FrameSettings::Load(m_Preferences, m_Settings);
    m_MenuBar->Check(ID_CheckSave, m_Settings.checkSave);
    // Collaborators take their values from m_Settings and read their own keys here.
    m_Views->LoadSettings(m_Settings);
    m_Review->LoadSettings(m_Settings);
    m_ColourPrint->ShowPrintSettings(m_Review->GetPrintAuto(), m_Review->GetPrintHeight(),
                                     m_Review->GetPrintWidth());
    m_Acquisition->LoadSettings(m_Settings);
    m_Peripherals->LoadSettings(m_Settings);
    m_Information->LoadSettings(m_Settings);
}

void FSCV_wxFrame::SaveFrameSettings()
{
    // Collaborators put their current values into m_Settings here.
    m_Acquisition->SaveSettings(m_Settings);
    m_Views->SaveSettings(m_Settings);
    m_Review->SaveSettings(m_Settings);
    m_Peripherals->SaveSettings(m_Settings);
    m_Information->SaveSettings(m_Settings);
    if (!m_NormalRect.IsEmpty())
        m_Settings.windowRect = m_NormalRect;
    FrameSettings::Save(m_Preferences, m_Settings);
}

void FSCV_wxFrame::PlaceWindow()
{
    const wxRect& saved = m_Settings.windowRect;
    int display = saved.IsEmpty() ? wxNOT_FOUND : wxDisplay::GetFromPoint(saved.GetTopLeft());
    wxRect place;
    if (display != wxNOT_FOUND)
        place = FrameSettings::FitOnScreen(
            saved, wxDisplay(static_cast<unsigned>(display)).GetClientArea());
    if (!place.IsEmpty()) {
        SetSize(place);
        return;
    }
    const wxRect area = wxDisplay(0u).GetClientArea();
    SetSize(wxSize(std::min(kDefaultWindowSize.x, area.width),
                   std::min(kDefaultWindowSize.y, area.height)));
    Centre();
}
