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
#include "app/mainwindow/ExperimentReviewHost.h"
#include "app/mainwindow/InformationPane.h"
#include "app/mainwindow/LatestTimeRelay.h"
#include "app/mainwindow/CommandTable.h"
#include "app/mainwindow/MainMenuBar.h"
#include "app/mainwindow/MainToolbars.h"
#include "app/mainwindow/PaneLayout.h"
#include "app/mainwindow/ReviewSide.h"
#include "app/mainwindow/ReviewedParameters.h"
#include "app/mainwindow/ReviewViewsHost.h"
#include "app/mainwindow/SweepViews.h"
#include "app/mainwindow/ToolShortcutKeys.h"
#include "core/rzMutex.h"
#include "plotting/gl/kglRenderableObject.h"
#include "storage/database/ExperimentDatabase.h"
#include "voltammetry/BaselineRewrite.h"
#include "voltammetry/SweepProcessor.h"
#include "app/mainwindow/PeripheralsHost.h"
#include "app/mainwindow/PeripheralsSide.h"
#include "app/mainwindow/VideoPages.h"
#include "widgets/kwxAuiPopoutNotebook.h"
#include "widgets/wx_rzHighTimeControlPanel.h"
#include "link/connections/IOConnectionSettingsDialog.h"
#include "link/connections/SerialIOConnectionSettingsPanel.h"
#include "storage/database/ParametersTable.h"
#include "widgets/WidgetEvents.h"
#include "widgets/WindowUtilities.h"
#include "widgets/wxFloatSpinCtrl.h"
#include "widgets/wxWorkingMessage.h"

#include <wx/display.h>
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

// What the acquisition asks of the rest of the window. The peripherals and the review
// are reached through the frame's members, which may be gone during the shut-down.
class FrameAcquisitionHost : public AcquisitionSideHost
{
public:
    FrameAcquisitionHost(FSCV_wxFrame& frame, const std::unique_ptr<PeripheralsSide>& peripherals,
                         const std::unique_ptr<ReviewSide>& review)
        : m_Frame(frame),
          m_Peripherals(peripherals),
          m_Review(review)
    {}
    bool PromptSaveUnsavedData() override
    {
        if (m_Review)
            m_Review->PromptSaveUnsavedData();
        return true;
    }
    void OnDataSavedChanged(bool saved) override
    {
        if (m_Review)
            m_Review->SetDataSaved(saved);
    }
    bool IsPumpWithSweeps() const override
    {
        return m_Peripherals && m_Peripherals->GetPumpSide().IsPumpWithSweeps();
    }
    // Continuous acquisition started.
    void StartPump() override
    {
        if (m_Peripherals)
            m_Peripherals->GetPumpSide().PumpWithContinuous();
    }
    // A recording stopped, the instrument went or the ring wrapped.
    void StopPump() override
    {
        if (m_Peripherals)
            m_Peripherals->GetPumpSide().StopPumpWithSweeps();
    }
    bool PumpBeforeSweeps() override
    {
        if (!m_Peripherals)
            return true;
        CountDownDialog* countDown = m_Frame.GetCountDownDialog();
        return m_Peripherals->GetPumpSide().PumpBeforeSweeps([countDown](int seconds) {
            return countDown != nullptr ? countDown->Run(seconds)
                                        : int(CountDownDialog::RESULT_PROCEED);
        });
    }
    void OnConnectionChanged(bool connected) override
    {
        if (MainMenuBar* menu = m_Frame.GetMainMenuBar())
            menu->EnableFscvMenu(connected);
        m_Frame.GetToolbars().ShowConnected(connected);
    }
    void OnContinuousChanged(bool running) override
    {
        if (wxToolBar* toolbar = m_Frame.GetToolbars().GetConnectionToolbar())
            toolbar->ToggleTool(ID_Continuous, running);
        if (MainMenuBar* menu = m_Frame.GetMainMenuBar())
            menu->Check(ID_Continuous, running);
    }
    void RepaintLiveViews() override { m_Frame.GetViews().RepaintViews(); }
    bool ShowsReviewedFile() const override { return m_Review && m_Review->IsReviewingFile(); }
    void ShowStimMarkers(bool shown, double startSeconds, double endSeconds) override
    {
        m_Frame.GetViews().ShowStimMarkers(shown, startSeconds, endSeconds);
    }
    void OnAcquisitionPrepared(double low, double unfoldedHigh, double lastSlotSeconds) override
    {
        SweepViews& views = m_Frame.GetViews();
        {
            rzMutexLocker lock(views.GetProcessor().GetLock());
            views.SetTimeRanges(lastSlotSeconds);
            m_Frame.GetReviewHost().LayoutReviewDisplay(low, (low + unfoldedHigh) / 2.0, -1.0);
        }
        // The run's sweeps take the place of a reviewed file's: the file is let go (with
        // its annotations) and the views go back to the ranges of live work. Fitting
        // them to the first sweeps would fit noise once the background is subtracted.
        if (m_Review)
            m_Review->LetGoOfReviewedFile();
        views.RestoreLiveRanges();
    }
    void OnRingRestarted(const rzHighTime& slot0Time) override
    {
        m_Frame.GetReviewHost().SetAnnotationTimeOrigin(slot0Time);
    }
    int GetCurrentSweep() const override { return m_Frame.GetViews().GetCurrentIndex(); }
    void ShowPlaybackSlot(int slot) override { m_Frame.GetInformation().ShowPlaybackSweep(slot); }

private:
    FSCV_wxFrame& m_Frame;
    const std::unique_ptr<PeripheralsSide>& m_Peripherals;
    const std::unique_ptr<ReviewSide>& m_Review;
};

// What the review asks of the acquisition and the video pages.
class FrameReviewHost : public ExperimentReviewHost
{
public:
    FrameReviewHost(wxFrame& frame, SweepViews& views, InformationPane& information,
                    ExperimentInfoPane& experimentInfo, ColourPrintPanes& colourPrint,
                    AnnotationsSide& annotations,
                    const std::unique_ptr<AcquisitionSide>& acquisition,
                    const std::unique_ptr<VideoPages>& video,
                    const std::unique_ptr<PeripheralsSide>& peripherals,
                    const std::unique_ptr<MainToolbars>& toolbars)
        : ExperimentReviewHost(views, information, experimentInfo, colourPrint, annotations),
          m_Frame(frame),
          m_Acquisition(acquisition),
          m_Video(video),
          m_Peripherals(peripherals),
          m_Toolbars(toolbars)
    {}
    bool IsRecording() const override { return m_Acquisition && m_Acquisition->IsRecording(); }
    void DisconnectInstrument() override
    {
        if (m_Acquisition)
            m_Acquisition->DisconnectDevice();
    }
    void StopAcquisition() override
    {
        if (!m_Acquisition)
            return;
        if (m_Acquisition->IsContinuous())
            m_Acquisition->ToggleContinuous();
        m_Acquisition->StopRecording();
    }
    std::string GetVideoFileName() const override
    {
        return m_Video ? std::string(m_Video->GetPlaybackFileName().utf8_str()) : std::string();
    }
    bool OpenVideoFile(const std::string& path) override
    {
        return m_Video && m_Video->GetPlaybackPanel()
            && m_Video->OpenPlayback(wxString::FromUTF8(path));
    }
    // The analysis toolbar's "Sweeps:" spin.
    void ShowRingSize(int slots, bool enabled) override
    {
        if (wxSpinCtrl* spin = SweepsSpin()) {
            spin->SetValue(slots);
            spin->Enable(enabled);
        }
    }
    void OnExperimentClosed() override
    {
        ExperimentReviewHost::OnExperimentClosed();
        if (wxSpinCtrl* spin = SweepsSpin())
            spin->Disable();
    }
    void ShowFileSweepCount(int sweeps) override
    {
        if (m_Frame.GetStatusBar() != nullptr)
            m_Frame.SetStatusText(wxString::Format("# Sweeps: %d", sweeps));
    }
    void ApplyViewState(const SessionState& state, int itemsRead) override
    {
        ExperimentReviewHost::ApplyViewState(state, itemsRead);
        if (m_Acquisition && itemsRead >= 15)
            m_Acquisition->ShowFilterValues();
    }
    void SelectVideoDevice(int index) override
    {
        if (m_Video)
            m_Video->SelectCamera(index);
    }

protected:
    void ApplyAcquisitionValues(const ExperimentParameterValues& values) override
    {
        if (m_Acquisition)
            ReviewedParameters::ApplyToAcquisition(values, *m_Acquisition);
        if (m_Peripherals)
            ReviewedParameters::ApplyToPump(values, m_Peripherals->GetPumpSide());
    }
    void FillAcquisitionValues(ExperimentParameterValues& values) const override
    {
        if (m_Acquisition)
            ReviewedParameters::FillFromAcquisition(values, *m_Acquisition);
        if (m_Peripherals)
            ReviewedParameters::FillFromPump(values, m_Peripherals->GetPumpSide());
    }
    bool FillInstrumentValues(ExperimentParameterValues& values) const override
    {
        if (m_Acquisition)
            ReviewedParameters::FillFromInstrument(values, m_Acquisition->GetInstrument());
        return bool(m_Acquisition);
    }

private:
    wxSpinCtrl* SweepsSpin() const { return m_Toolbars ? m_Toolbars->GetSweepsSpin() : nullptr; }

    wxFrame& m_Frame;
    const std::unique_ptr<AcquisitionSide>& m_Acquisition;
    const std::unique_ptr<VideoPages>& m_Video;
    const std::unique_ptr<PeripheralsSide>& m_Peripherals;
    const std::unique_ptr<MainToolbars>& m_Toolbars;
};

// What the device panes ask of the rest of the window. The acquisition is reached
// through the frame's member, which goes first during the shut-down.
class FramePeripheralsHost : public PeripheralsHost
{
public:
    FramePeripheralsHost(const std::unique_ptr<AcquisitionSide>& acquisition, SweepViews& views)
        : m_Acquisition(acquisition),
          m_Views(views)
    {}
    bool IsContinuous() const override { return m_Acquisition && m_Acquisition->IsContinuous(); }
    bool SendInstrumentDoStim(uint8_t sweeps1, uint8_t stimSweeps, uint8_t sweeps2) override
    {
        return m_Acquisition && m_Acquisition->IsConnected()
            && m_Acquisition->GetInstrument().SendDoStim(sweeps1, stimSweeps, sweeps2);
    }
    // "ZAP!" and the periodic stimulations go into the experiment being recorded.
    bool StoreAnnotation(const wxString& text, const rzHighTime& time) override
    {
        if (!m_Acquisition)
            return false;
        ExperimentDatabase& database = m_Acquisition->GetRecording().GetDatabase();
        return database.IsOpen() && database.AddAnnotation(text, time);
    }
    void ShowInjectionMarkers(bool show) override
    {
        m_Views.GetInjectMarkers().SetShown(show);
        m_Views.RequestRepaint(SweepViewHost::kAllViews);
    }

private:
    const std::unique_ptr<AcquisitionSide>& m_Acquisition;
    SweepViews& m_Views;
};

} // namespace

FSCV_wxFrame::FSCV_wxFrame(ParametersTable& preferences)
    : wxFrame(nullptr, wxID_ANY, kTitle, wxDefaultPosition, kDefaultWindowSize),
      m_Preferences(preferences),
      m_PaneLayout(std::make_unique<PaneLayout>(this)),
      m_Views(std::make_unique<SweepViews>())
{
    m_AcquisitionHost = std::make_unique<FrameAcquisitionHost>(*this, m_Peripherals, m_Review);
    m_Acquisition = std::make_unique<AcquisitionSide>(this, m_Views->GetProcessor());
    m_Acquisition->SetHost(m_AcquisitionHost.get());
    // Collaborators register their pane contents here, before the layout is built.
    m_Views->RegisterPanes(*m_PaneLayout);
    m_Acquisition->RegisterPanes(*m_PaneLayout);
    CreateExperimentPanes();
    auto reviewHost = std::make_unique<FrameReviewHost>(
        *this, *m_Views, *m_Information, *m_ExperimentInfo, *m_ColourPrint, *m_Annotations,
        m_Acquisition, m_VideoPages, m_Peripherals, m_Toolbars);
    ExperimentReviewHost* experimentHost = reviewHost.get();
    m_ReviewHost = std::move(reviewHost);
    m_Review = std::make_unique<ReviewSide>(this, m_Views->GetProcessor(), m_ReviewHost.get());
    experimentHost->SetReview(m_Review.get());
    ChainRecordingParameters(*experimentHost);
    m_Views->SetRingReloader([this] { return m_Review->LoadSweepsFromFile(true); });
    // Unsaved data are asked about first; a cancelled answer keeps the window.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (!m_Review->HandleClose(event.CanVeto())) {
            event.Veto();
            return;
        }
        event.Skip();
    });
    CreatePeripherals();
    CreateAuiLayout();
    // The video pages follow the plot pages in the notebook the layout just built.
    // The window still opens on the first plot page (a page added is selected).
    if (kwxAuiPopoutNotebook* notebook = m_Views->GetNotebook()) {
        m_VideoPages->AddPagesTo(*notebook);
        notebook->m_Notebook->SetSelection(0);
    }
    CreateToolBars();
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
    // 4. The instrument is disconnected and its worker stopped.
    m_Acquisition.reset();
    // 5. The plots let go of the per-sweep lines, and the views of the listeners that
    //    reach members declared after them.
    m_Views->FreeSweepLines();
    m_Views->SetRingReloader({});
    m_Views->SetRingResizedListener({});
    m_Views->SetCursorTimeListener({});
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

void FSCV_wxFrame::CreatePeripherals()
{
    m_PeripheralsHost = std::make_unique<FramePeripheralsHost>(m_Acquisition, *m_Views);
    m_Peripherals = std::make_unique<PeripheralsSide>(*m_PeripheralsHost);
    m_VideoPages = std::make_unique<VideoPages>();
    // The servo follows the injection band of the current trace while the sweeps come in.
    m_Acquisition->SetSweepServo([this](double runSeconds) {
        m_Peripherals->GetServoSide().MoveServoForSweep(runSeconds, m_Information->GetInjectStart(),
                                                        m_Information->GetInjectEnd());
    });
    // Video is recorded beside a recording when "Capture Video" is chosen.
    RecordingSide::VideoRecorder video;
    video.isChosen = [this] { return m_VideoPages && m_VideoPages->IsCaptureVideoChosen(); };
    video.start = [this](const wxString& path) {
        return m_VideoPages && m_VideoPages->StartRecording(path);
    };
    video.stop = [this] {
        if (m_VideoPages)
            m_VideoPages->StopRecording();
    };
    m_Acquisition->GetRecording().SetVideoRecorder(std::move(video));
    // With no instrument connected the video playback shows the sweep at the time line.
    // Told once per live sweep: the relay keeps one seek pending at the most.
    m_CursorTimeRelay = std::make_unique<LatestTimeRelay>(
        [this](std::function<void()> call) { CallAfter(std::move(call)); },
        [this](const rzHighTime& time) {
            if (m_VideoPages && !(m_Acquisition && m_Acquisition->IsConnected()))
                m_VideoPages->SeekPlayback(time);
        });
    // Live sweeps come only while connected, when the seek does nothing: they are not
    // posted, so streaming does not wake the GUI thread for them.
    m_Views->SetCursorTimeListener([this, relay = m_CursorTimeRelay.get()](const rzHighTime& time) {
        if (!(m_Acquisition && m_Acquisition->GetInstrument().IsConnectionOpen()))
            relay->Post(time);
    });
    m_Peripherals->RegisterPanes(*m_PaneLayout);
}

void FSCV_wxFrame::CreateAuiLayout()
{
    m_PaneLayout->Build();
    m_StatusBar =
        CreateStatusBar(1, wxSTB_DEFAULT_STYLE | wxFULL_REPAINT_ON_RESIZE, 0, "status_line");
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

void FSCV_wxFrame::CreateExperimentPanes()
{
    m_Information = std::make_unique<InformationPane>(*m_Views);
    m_Annotations = std::make_unique<AnnotationsSide>(*m_Views);
    m_ColourPrint = std::make_unique<ColourPrintPanes>(*m_Views);
    m_ExperimentInfo = std::make_unique<ExperimentInfoPane>();
    m_Information->RegisterPanes(*m_PaneLayout);
    m_ColourPrint->RegisterPanes(*m_PaneLayout);
    m_ExperimentInfo->RegisterPanes(*m_PaneLayout);
    m_Views->SetRingResizedListener([this](int slots) { m_Information->SetSweepCount(slots); });
    m_Annotations->SetParent(this);
    // A recording's database while one runs, otherwise the reviewed experiment's.
    m_Annotations->SetDatabaseSource([this]() -> ExperimentDatabase* {
        if (m_Acquisition && m_Acquisition->GetRecording().GetDatabase().IsOpen())
            return &m_Acquisition->GetRecording().GetDatabase();
        if (m_Review && m_Review->GetExperimentDatabase().IsOpen())
            return &m_Review->GetExperimentDatabase();
        return nullptr;
    });
    // A reviewed file without its database gets one at its first annotation. A
    // recording whose database could not be made gets none (the disk is likely full).
    AnnotationsSide::CompanionDatabase companion;
    companion.whyNot = [this]() -> wxString {
        if (m_Acquisition && m_Acquisition->IsRecording())
            return "the experiment database of the recording could not be made";
        return m_Review ? m_Review->WhyNoCompanionDatabase() : wxString("no data file is open");
    };
    companion.make = [this](wxString* error) -> ExperimentDatabase* {
        if (m_Acquisition && m_Acquisition->IsRecording()) {
            *error = "the experiment database of the recording could not be made";
            return nullptr;
        }
        if (!m_Review) {
            *error = "no data file is open";
            return nullptr;
        }
        return m_Review->MakeCompanionDatabase(error);
    };
    m_Annotations->SetCompanionDatabase(std::move(companion));
    m_Annotations->SetStartTimeSource([this] {
        SweepProcessor& processor = m_Views->GetProcessor();
        rzMutexLocker lock(processor.GetLock());
        const SweepRing& ring = processor.GetRing();
        return ring.GetSize() > 0 ? ring.Slot(0).time : rzHighTime();
    });
    m_Annotations->SetNavigator([this](const rzHighTime& start) {
        if (wx_rzHighTimeControlPanel* panel = m_Views->GetTimeControlPanel())
            panel->SetCurrentTime(start);
        if (m_Review)
            m_Review->OnTimeDisplayScroll(start);
    });
}

void FSCV_wxFrame::ChainRecordingParameters(ExperimentReviewHost& host)
{
    // The panes' part follows what the acquisition writes for a new recording.
    RecordingSide& recording = m_Acquisition->GetRecording();
    recording.SetParameterWriter([this, previous = recording.GetParameterWriter(), &host,
                                  &recording](ExperimentDatabase& database) {
        if (previous)
            previous(database);
        ExperimentParameterValues values;
        host.FillValues(values);
        if (m_Peripherals) {
            const PumpSide& pump = m_Peripherals->GetPumpSide();
            values.pumpUsed = pump.IsPumpWithSweeps();
            values.pumpVolume = pump.GetPumpVolume();
            values.pumpRate = pump.GetPumpRate();
        }
        ExperimentParameters::SavePaneValues(database, values);
        // The recording writes its information record after this.
        ExperimentInformationRecord& information = recording.GetExperimentInformation();
        information.SetExperimentId(values.experimentName);
        information.SetAnimalId(values.subjectId);
        information.SetResearcher(values.userName);
        information.SetComments(values.comments);
    });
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
        if (!RewriteWithoutLinearBaseline(m_Review->GetReviewFile(), kBaselineRewriteFileName,
                                          &why))
            LogMessage(wxString::Format("%s not written: %s", kBaselineRewriteFileName, why),
                       rzHighTime::Now());
    });
    m_Dispatcher.Route(ID_CheckSave,
                       [this](wxCommandEvent& event) { m_Settings.checkSave = event.IsChecked(); });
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
        Bind(tag, &FSCV_wxFrame::OnCommandEvent, this, ID_FirstMenuCommand, ID_SweepCountSpin);
        Bind(tag, &FSCV_wxFrame::OnCommandEvent, this, ID_VoltammogramNoZoom, ID_SecondaryPan);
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
    if (m_Acquisition)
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
