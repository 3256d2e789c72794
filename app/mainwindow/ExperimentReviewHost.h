#pragma once
// ExperimentReviewHost: the review's host in the main window. Besides the
// views (ReviewViewsHost) it reads and writes the experiment parameters of the
// reviewed experiment through the panes that show them, hands the annotations
// the experiment's time range, and gives the print pane's settings.
//
// GUI thread only.

#include "app/mainwindow/ExperimentParameters.h"
#include "app/mainwindow/ReviewViewsHost.h"

#include <optional>
#include <utility>

class AnnotationsSide;
class ColourPrintPanes;
class ExperimentInfoPane;
class InformationPane;

class ExperimentReviewHost : public ReviewViewsHost
{
public:
    ExperimentReviewHost(SweepViews& views, InformationPane& information,
                         ExperimentInfoPane& experimentInfo, ColourPrintPanes& colourPrint,
                         AnnotationsSide& annotations);

    void LoadExperimentParameters(ExperimentDatabase& database) override;
    void SaveExperimentParameters(ExperimentDatabase& database) override;
    void SaveReviewedParameters(ExperimentDatabase& database) override;
    void OnExperimentClosed() override;
    void OnExperimentOpened(ExperimentDatabase* database, const rzHighTime& origin,
                            const rzHighTime& start, const rzHighTime& end) override;
    bool GetPrintSettings(bool* autoFit, double* heightMm, double* widthMm) const override;
    void CaptureViewState(SessionState& state) override;
    void ApplyViewState(const SessionState& state, int itemsRead) override;
    void ShowSweepAtTimeLine(int slot) override;

    // The window's part of the parameters (panes and markers) into the values.
    void FillValues(ExperimentParameterValues& values) const;
    // The values that were found shown in the panes and on the plots.
    void ShowValues(const ExperimentParameterValues& values);

protected:
    // The instrument's, the sweep-stim-sweep pane's and the pump pane's share, which
    // the window that owns them supplies.
    virtual void ApplyAcquisitionValues(const ExperimentParameterValues& /*values*/) {}
    virtual void FillAcquisitionValues(ExperimentParameterValues& /*values*/) const {}
    // The instrument's keys; false when there is no instrument to read.
    virtual bool FillInstrumentValues(ExperimentParameterValues& /*values*/) const { return false; }

private:
    // The injection window as the review showed it, to tell whether the user moved it.
    void KeepShownInjection();
    bool InjectionMovedSinceShown() const;

    SweepViews& m_Views;
    InformationPane& m_Information;
    ExperimentInfoPane& m_ExperimentInfo;
    ColourPrintPanes& m_ColourPrint;
    AnnotationsSide& m_Annotations;
    std::optional<std::pair<int, int>> m_ShownInjection;
};
