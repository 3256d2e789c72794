#pragma once
// wxRealScrollBar: a scroll bar whose position is a double in [min, max],
// moved in steps of a given size, instead of integer thumb positions. The
// arithmetic is in the plain functions below. GUI thread only.

#include <wx/scrolbar.h>

// A count of scroll-bar positions: |count| as an int in [1, INT_MAX]; NaN and
// values below 1 count as 1.
int ScrollPositionCount(double count);

struct RealScrollGeometry
{
    int range = 1;      // thumb positions, at least 1
    int pageThumbs = 1; // page in thumb positions, at least 1
    double scale = 0.0; // thumb positions per value unit; 0 for a range of one position
};

// range = |ceil((max - min) / step)| (1 when that is 0, at most INT_MAX),
// page = |floor(page / step)| (at least 1), scale = range / (max - min) when
// range > 1. The step must be positive and finite (callers check).
RealScrollGeometry ComputeRealScrollGeometry(double min, double max, double step, double page);

// (value - min) * scale truncated toward zero, clamped to the positions of
// the bar; values outside [min, max] are clamped first.
int RealScrollThumbForValue(const RealScrollGeometry& geometry, double min, double max,
                            double value);

// thumb / scale + min; min while the scale is 0.
double RealScrollValueForThumb(const RealScrollGeometry& geometry, double min, int thumb);

class wxRealScrollBar : public wxScrollBar
{
public:
    // Range [0, 100] in steps of 1 with a page of 10 until set otherwise.
    wxRealScrollBar(wxWindow* parent, wxWindowID id = wxID_ANY,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxSB_HORIZONTAL, const wxString& name = wxT("wxRealScrollBar"));

    // Ignored unless both ends are finite.
    void SetRange(double min, double max);
    // Ignored unless the step is positive and finite.
    void SetStep(double step);
    // Ignored unless the page is positive and finite.
    void SetPage(double page);

    double GetValue() const;
    void SetValue(double value);

    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    double GetStep() const { return m_step; }
    double GetPage() const { return m_page; }
    double GetScale() const { return m_geometry.scale; }
    int GetPositionCount() const { return m_geometry.range; }
    int GetPageThumbs() const { return m_geometry.pageThumbs; }
    wxSize GetLastSize() const { return wxSize(m_width, m_height); }

private:
    void Recompute();
    void OnSize(wxSizeEvent& event);

    double m_min = 0.0;
    double m_max = 100.0;
    double m_step = 1.0;
    double m_page = 10.0;
    RealScrollGeometry m_geometry;
    int m_width = 0;
    int m_height = 0;

    wxDECLARE_EVENT_TABLE();
};
