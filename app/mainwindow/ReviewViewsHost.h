#pragma once
// ReviewViewsHost: the review's view side over the main window's SweepViews:
// the ring with its plotter lines, the background markers, the review time
// control, the annotation groups, the "T vs I" page and the plots' part of a
// session (view boxes, gradient, marker, time and voltage lines, cursor
// lines, plotter viewports and line flags, the 3-D drawing mode).
//
// The acquisition, experiment-parameter and video operations keep the
// defaults of ReviewSideHost; a window that has those parts derives from this
// class. GUI thread only.

#include "app/mainwindow/ReviewSide.h"

class SweepViews;

class ReviewViewsHost : public ReviewSideHost
{
public:
    explicit ReviewViewsHost(SweepViews& views) : m_Views(views) {}

    bool ResizeRing(int slots) override;
    bool GetBackgroundMarkers(double* start, double* end) const override;
    void RescaleColourPlot() override;
    void OnExperimentOpened(ExperimentDatabase* database, const rzHighTime& origin,
                            const rzHighTime& start, const rzHighTime& end) override;
    void OnExperimentClosed() override;
    void SetAnnotationTimeOrigin(const rzHighTime& origin) override;
    void ShowReviewTime(const rzHighTime& start, const rzHighTime& end, double spanSeconds,
                        bool enabled) override;
    void ShowCurrentReviewTime(const rzHighTime& time) override;
    bool GetTimeDisplayTime(rzHighTime* time) const override;
    void LayoutReviewDisplay(double low, double high, double spanSeconds) override;
    void SetVoltammogramRange(double low, double turn) override;
    void OnFileTraceReady(const ComplexArray& times, const ComplexArray& currents) override;
    void CaptureViewState(SessionState& state) override;
    void ApplyViewState(const SessionState& state, int itemsRead) override;

private:
    SweepViews& m_Views;
};
