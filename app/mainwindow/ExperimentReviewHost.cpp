#include "app/mainwindow/ExperimentReviewHost.h"

#include "app/mainwindow/AnnotationsSide.h"
#include "app/mainwindow/ColourPrintPanes.h"
#include "app/mainwindow/ExperimentInfoPane.h"
#include "app/mainwindow/InformationPane.h"
#include "app/mainwindow/SweepViews.h"
#include "storage/database/ExperimentDatabase.h"
#include "storage/database/ExperimentExtraParametersTable.h"

ExperimentReviewHost::ExperimentReviewHost(SweepViews& views, InformationPane& information,
                                           ExperimentInfoPane& experimentInfo,
                                           ColourPrintPanes& colourPrint,
                                           AnnotationsSide& annotations)
    : ReviewViewsHost(views),
      m_Views(views),
      m_Information(information),
      m_ExperimentInfo(experimentInfo),
      m_ColourPrint(colourPrint),
      m_Annotations(annotations)
{}

void ExperimentReviewHost::LoadExperimentParameters(ExperimentDatabase& database)
{
    ExperimentParameterValues values;
    ExperimentParameters::Load(database, values);
    // The sweep's potentials as the instrument took them, over the data file's own.
    if (values.sweepVoltagesFound)
        m_Views.GetProcessor().SetVoltages(values.voltageLow, values.voltageHigh);
    ShowValues(values);
    ApplyAcquisitionValues(values);
    KeepShownInjection();
}

void ExperimentReviewHost::SaveReviewedParameters(ExperimentDatabase& database)
{
    // Only what the user changed on this file during the review goes back: the pane's
    // values when edited, the injection window when its lines were moved. The stim band,
    // the sweep-stim-sweep counts and the pump describe what was delivered, as the
    // recording stored it; what the window holds of them belongs to live work.
    ExperimentParameterValues values;
    const bool edited = m_ExperimentInfo.ChangedSinceReviewShown();
    if (edited)
        m_ExperimentInfo.FillValues(values);
    if (InjectionMovedSinceShown()) {
        values.injectionUsed = m_Views.GetInjectMarkers().IsShown();
        values.injectionStart = m_Information.GetInjectStart();
        values.injectionEnd = m_Information.GetInjectEnd();
    }
    ExperimentParameters::SavePaneValues(database, values, edited);
}

void ExperimentReviewHost::SaveExperimentParameters(ExperimentDatabase& database)
{
    ExperimentParameterValues values;
    FillValues(values);
    // A database that has no instrument keys yet (a text file's new one) gets the
    // instrument's as well; a recording's keep what it was recorded with.
    double slope = 0.0;
    const bool recorded = database.GetExtraParametersTable().GetValue("6230::DesiredSlope", &slope);
    if (!recorded && FillInstrumentValues(values))
        ExperimentParameters::Save(database, values);
    else
        ExperimentParameters::SavePaneValues(database, values);
}

void ExperimentReviewHost::OnExperimentOpened(ExperimentDatabase* database,
                                              const rzHighTime& origin, const rzHighTime& start,
                                              const rzHighTime& end)
{
    ReviewViewsHost::OnExperimentOpened(database, origin, start, end);
    // A file without a database holds no names or coordinates: none are shown for it.
    if (database == nullptr)
        m_ExperimentInfo.ShowReviewedValues(ExperimentParameterValues());
    KeepShownInjection();
    m_Annotations.SetRange(start, end);
}

void ExperimentReviewHost::OnExperimentClosed()
{
    ReviewViewsHost::OnExperimentClosed();
    m_ExperimentInfo.RestoreLiveValues();
    m_ShownInjection.reset();
}

void ExperimentReviewHost::KeepShownInjection()
{
    m_ShownInjection = std::make_pair(m_Information.GetInjectStart(), m_Information.GetInjectEnd());
}

bool ExperimentReviewHost::InjectionMovedSinceShown() const
{
    return m_ShownInjection
        && *m_ShownInjection
               != std::make_pair(m_Information.GetInjectStart(), m_Information.GetInjectEnd());
}

bool ExperimentReviewHost::GetPrintSettings(bool* autoFit, double* heightMm, double* widthMm) const
{
    return m_ColourPrint.GetPrintSettings(autoFit, heightMm, widthMm);
}

void ExperimentReviewHost::CaptureViewState(SessionState& state)
{
    ReviewViewsHost::CaptureViewState(state);
    m_Information.CaptureSession(state);
}

void ExperimentReviewHost::ApplyViewState(const SessionState& state, int itemsRead)
{
    ReviewViewsHost::ApplyViewState(state, itemsRead);
    if (itemsRead >= 16 && !state.gradient.empty())
        m_ColourPrint.ShowGradient();
    m_Information.ApplySession(state, itemsRead);
}

void ExperimentReviewHost::ShowSweepAtTimeLine(int slot)
{
    m_Information.ShowSweepAtTimeLine(slot);
}

void ExperimentReviewHost::FillValues(ExperimentParameterValues& values) const
{
    m_ExperimentInfo.FillValues(values);
    FillAcquisitionValues(values);
    values.injectionUsed = m_Views.GetInjectMarkers().IsShown();
    values.injectionStart = m_Information.GetInjectStart();
    values.injectionEnd = m_Information.GetInjectEnd();
    const CursorPair& stim = m_Views.GetStimMarkers();
    values.stimUsed = stim.IsShown();
    values.stimStart = stim.GetBandFrom();
    values.stimEnd = stim.GetBandTo();
}

void ExperimentReviewHost::ShowValues(const ExperimentParameterValues& values)
{
    m_ExperimentInfo.ShowReviewedValues(values);
    if (values.injectionStart || values.injectionEnd)
        m_Information.ShowInjection(values.injectionStart.value_or(m_Information.GetInjectStart()),
                                    values.injectionEnd.value_or(m_Information.GetInjectEnd()));
    if (values.injectionUsed)
        m_Views.GetInjectMarkers().SetShown(*values.injectionUsed);
    CursorPair& stim = m_Views.GetStimMarkers();
    if (values.stimStart)
        stim.PlaceFirst(*values.stimStart);
    if (values.stimEnd)
        stim.PlaceSecond(*values.stimEnd);
    if (values.stimUsed)
        stim.SetShown(*values.stimUsed);
    m_Views.RequestRepaint(SweepViewHost::kTimePlot);
}
