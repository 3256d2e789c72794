#pragma once
// The main window: a thin shell that owns the collaborators and wires them.
//
// Members by collaborator:
//   shell (here): dispatcher, pane layout, toolbars, menu bar, status bar, saved
//     settings, the dialogs made once and reused;
//   views (SweepViews): the sweep processor, plots notebook and plot pages;
//   acquisition (AcquisitionSide, RecordingSide): instrument, connection, worker,
//     live intake, sweep-stim-sweep steps, their panes, data file and experiment database;
//   review (ReviewSide): data files opened for review, session file, image, print;
//   peripherals (PeripheralsSide owning PumpSide, ServoSide, StimControllerSide and
//     AutoStimSide; VideoPages): pump, servo, stim controller, periodic stimulation,
//     video.
//
// Collaborators talk to the frame in two ways only: the commands they route through the
// dispatcher, and the one host interface each has (answered in FrameHosts):
//   AcquisitionSide -> AcquisitionSideHost (FrameAcquisitionHost)
//   RecordingSide -> RecordingSideHost (FrameRecordingHost)
//   PeripheralsSide -> PeripheralsHost (FramePeripheralsHost)
//   ReviewSide -> ReviewSideHost (FrameReviewHost)
//   AnnotationsSide -> AnnotationsSideHost (FrameAnnotationsHost)
//   SweepViews -> SweepViewsListener (FrameViewsListener)
// A host holds plain references to what it names and is constructed after it.
//
// Construction, in this order:
//   1. the frame window; the collaborators are constructed with their defaults, each
//      host after the collaborators it names (the peripherals' and the review's before
//      their collaborator, which takes it when made); the hosts of the acquisition,
//      the recording, the annotations and the views, made last, are bound to them;
//   2. collaborators register their pane contents with the pane layout;
//   3. the pane layout is built (CreateAuiLayout), then the toolbars (CreateToolBars,
//      whose "Sweeps:" spin the review's host is given), the menu bar (CreateMenuBar)
//      and the dialogs (CreateDialogs);
//   4. the layout is applied and saved as the default layout ("FSCV_AUIManager_DEFAULT");
//      the user's saved layout ("FSCV_AUIManager") is loaded when there is one;
//   5. every collaborator routes its commands (RegisterCommands), each id once; the command
//      events of every id go to the dispatcher;
//   6. LoadFrameSettings: the frame's keys, then each collaborator's LoadSettings;
//   7. the title, the minimum size and the window's place.
//
// Shut-down (destructor), in this order:
//   1. the acquisition side stops delivering sweeps: a recording still open is
//      finished, the status and playback timers stop, the instrument's worker hands
//      nothing more to the intake (before any view or the sweep processor can go);
//   2. video capture stops and its filters are detached from their panels;
//   3. SaveFrameSettings: the frame's keys, then each collaborator's SaveSettings
//      (connected flags as they stand, before anything is disconnected);
//   4. the acquisition shuts down: the instrument is disconnected, its worker stopped;
//      it and its recording let go of their hosts;
//   5. the views free the per-sweep lines; the views and the annotations let go of
//      their listener and host;
//   6. the periodic stimulation stops, the pump is stopped and disconnected, the servo
//      and stim controller let go;
//   7. the layout is saved ("FSCV_AUIManager") and the docking manager uninitialised;
//   8. the child windows are destroyed while every member they point at still lives;
//   9. the members go, in reverse declaration order (see the members below), none out
//      of that order: the hosts bound in construction step 1 first, each collaborator
//      before what it names.
//
// GUI thread only.

#include "app/mainwindow/CommandDispatcher.h"
#include "app/mainwindow/FrameSettings.h"

#include <wx/frame.h>

#include <memory>
#include <set>
#include <utility>

class AboutDialog;
class AcquisitionSide;
class AnnotationDialog;
class AnnotationsSide;
class ColourPrintPanes;
class ExperimentInfoPane;
class FrameAcquisitionHost;
class FrameAnnotationsHost;
class FramePeripheralsHost;
class FrameRecordingHost;
class FrameReviewHost;
class FrameViewsListener;
class InformationPane;
class CountDownDialog;
class IOConnectionSettingsDialog;
class MainMenuBar;
class MainToolbars;
class PaneLayout;
class ParametersTable;
class PeripheralsSide;
class VideoPages;
class SerialIOConnectionSettingsPanel;
class ReviewSide;
class ReviewSideHost;
class SweepViews;
class ToolShortcutKeys;
class wxStatusBar;
class wxUpdateUIEvent;

class FSCV_wxFrame : public wxFrame
{
public:
    static constexpr const char* kTitle = "6230 - Trivane 1.2.5";
    static constexpr const char* kProductText = "6230 - Trivane";
    static constexpr const char* kVersionText = "1.2.5";

    // Reads and writes its settings in the preference table (the user preferences).
    explicit FSCV_wxFrame(ParametersTable& preferences);
    ~FSCV_wxFrame() override;
    FSCV_wxFrame(const FSCV_wxFrame&) = delete;
    FSCV_wxFrame& operator=(const FSCV_wxFrame&) = delete;

    CommandDispatcher& GetDispatcher() { return m_Dispatcher; }
    PaneLayout& GetPaneLayout() { return *m_PaneLayout; }
    MainToolbars& GetToolbars() { return *m_Toolbars; }
    MainMenuBar* GetMainMenuBar() const { return m_MenuBar; }
    wxStatusBar* GetMainStatusBar() const { return m_StatusBar; }
    const FrameSettingsValues& GetSettings() const { return m_Settings; }

    AboutDialog* GetAboutDialog() const { return m_AboutDialog; }
    IOConnectionSettingsDialog* GetConnectionDialog() const { return m_ConnectionDialog; }
    SerialIOConnectionSettingsPanel* GetConnectionSerialPanel() const
    {
        return m_ConnectionSerialPanel;
    }
    CountDownDialog* GetCountDownDialog() const { return m_CountDownDialog; }
    AnnotationDialog* GetAnnotationDialog() const { return m_AnnotationDialog; }
    SweepViews& GetViews() { return *m_Views; }
    ReviewSide& GetReview() { return *m_Review; }
    AcquisitionSide& GetAcquisition() { return *m_Acquisition; }
    InformationPane& GetInformation() { return *m_Information; }
    AnnotationsSide& GetAnnotations() { return *m_Annotations; }
    ColourPrintPanes& GetColourPrint() { return *m_ColourPrint; }
    ExperimentInfoPane& GetExperimentInfo() { return *m_ExperimentInfo; }
    ReviewSideHost& GetReviewHost();

    PeripheralsSide& GetPeripherals() { return *m_Peripherals; }
    VideoPages& GetVideoPages() { return *m_VideoPages; }

    // Restores the layout saved as the default at construction.
    void ResetLayout();

private:
    void CreateCollaborators();
    void BindHosts();
    void RegisterPanes();
    void CreateAuiLayout();
    void CreateToolBars();
    void CreateMenuBar();
    void CreateDialogs();
    void SaveAndLoadPerspectives();
    void RegisterCommands();
    void BindCommandEvents();
    void LoadFrameSettings();
    void SaveFrameSettings();
    void PlaceWindow();

    void OnCommandEvent(wxCommandEvent& event);
    void OnUpdateCommandUI(wxUpdateUIEvent& event);
    void OnSizeOrMove(wxEvent& event);

    ParametersTable& m_Preferences;

    // Shell
    CommandDispatcher m_Dispatcher;
    FrameSettingsValues m_Settings;
    std::unique_ptr<PaneLayout> m_PaneLayout;
    std::unique_ptr<MainToolbars> m_Toolbars;
    std::unique_ptr<ToolShortcutKeys> m_ToolKeys; // keys of the commands only tools carry
    MainMenuBar* m_MenuBar = nullptr;             // owned by the frame
    wxStatusBar* m_StatusBar = nullptr;           // owned by the frame
    wxString m_Perspective;
    wxRect m_NormalRect; // last place while neither maximised nor iconised
    bool m_RepaintPending = false;
    // Menu items and tools (id, menu or toolbar) greyed because nothing routed them.
    std::set<std::pair<int, const void*>> m_DisabledUnrouted;

    // Dialogs made once (children of the frame)
    AboutDialog* m_AboutDialog = nullptr;
    IOConnectionSettingsDialog* m_ConnectionDialog = nullptr;
    SerialIOConnectionSettingsPanel* m_ConnectionSerialPanel = nullptr;
    CountDownDialog* m_CountDownDialog = nullptr;
    AnnotationDialog* m_AnnotationDialog = nullptr;

    // Each member below is declared after the members it refers to, so the reverse
    // order of destruction never leaves one naming a member already gone.
    // Views (own the sweep processor), then the acquisition that feeds them.
    std::unique_ptr<SweepViews> m_Views;
    std::unique_ptr<AcquisitionSide> m_Acquisition;
    // Peripherals: pump, servo, stimulus controller, auto-stim, and what they ask of the
    // window; the video pages in the plots notebook.
    std::unique_ptr<FramePeripheralsHost> m_PeripheralsHost;
    std::unique_ptr<PeripheralsSide> m_Peripherals;
    std::unique_ptr<VideoPages> m_VideoPages;
    // Cursors and markers ("Information"), annotations, colour, print and experiment panes.
    std::unique_ptr<InformationPane> m_Information;
    std::unique_ptr<AnnotationsSide> m_Annotations;
    std::unique_ptr<ColourPrintPanes> m_ColourPrint;
    std::unique_ptr<ExperimentInfoPane> m_ExperimentInfo;
    // Review: data files, reprocessing, session, picture, print and the close prompt.
    std::unique_ptr<FrameReviewHost> m_ReviewHost;
    std::unique_ptr<ReviewSide> m_Review;
    // The hosts of collaborators declared before what the hosts name: bound in
    // construction step 1, let go in shut-down steps 4 and 5.
    std::unique_ptr<FrameAcquisitionHost> m_AcquisitionHost;
    std::unique_ptr<FrameRecordingHost> m_RecordingHost;
    std::unique_ptr<FrameAnnotationsHost> m_AnnotationsHost;
    std::unique_ptr<FrameViewsListener> m_ViewsListener;
    // Each collaborator has a RegisterCommands and, where it keeps keys of its own,
    // LoadSettings/SaveSettings called from LoadFrameSettings/SaveFrameSettings.
};
