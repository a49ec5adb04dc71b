// The chart control: a titled chart of line series over labelled points,
// with a bottom and a left axis, a legend and a 3D look. Drawn by Qt
// Charts; the 3D look is a drop shadow under the plot.
#pragma once
#include "Controls.h"
#include "Graphics.h"

#include <memory>
#include <string>
#include <vector>

class QChart;
class QChartView;
class QLineSeries;
class QBarCategoryAxis;
class QValueAxis;
class TChart;

// One line series: points in order, each with a value and a text label
// that the bottom axis shows.
class TLineSeries {
public:
    TLineSeries(TChart* owner, const std::string& title, TColor color);
    std::string Title() const { return title_; }
    TColor Color() const { return color_; }
    // Adds a point after the last one.
    void Add(double value, const std::string& label);
    void Clear();
    int Count() const { return static_cast<int>(values_.size()); }
    double Value(int i) const { return values_.at(static_cast<std::size_t>(i)); }
    std::string Label(int i) const { return labels_.at(static_cast<std::size_t>(i)); }
    // Shown or hidden.
    bool Active() const { return active_; }
    void SetActive(bool on);
    // The point marks (the values written at the points).
    bool MarksVisible() const { return marks_; }
    void SetMarksVisible(bool on);
    QLineSeries* Series() const { return series_; }

private:
    TChart* owner_;
    std::string title_;
    TColor color_;
    std::vector<double> values_;
    std::vector<std::string> labels_;
    bool active_ = true, marks_ = false;
    QLineSeries* series_;
};

enum TLegendAlignment { laTop, laBottom, laLeft, laRight };

class TChart : public TControlT<QWidget> {
public:
    explicit TChart(TComponent* AOwner);
    ~TChart() override;

    std::string Title() const { return title_; }
    void SetTitle(const std::string& text);
    std::string BottomAxisTitle() const { return bottomTitle_; }
    void SetBottomAxisTitle(const std::string& text);
    std::string LeftAxisTitle() const { return leftTitle_; }
    void SetLeftAxisTitle(const std::string& text);
    // The right and top axes carry nothing; they are shown only when asked.
    bool RightAxisVisible = false;
    bool TopAxisVisible = false;
    TLegendAlignment LegendAlignment() const { return legend_; }
    void SetLegendAlignment(TLegendAlignment a);
    bool View3D() const { return view3D_; }
    void SetView3D(bool on);

    // A new series, owned by the chart, drawn after the others.
    TLineSeries* AddSeries(const std::string& title, TColor color);
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    TLineSeries* Series(int i) const { return series_.at(static_cast<std::size_t>(i)).get(); }
    // Empties every series.
    void ClearSeries();

    QChart* Chart() const { return chart_; }
    // Rescales the axes to the points (called as points are added).
    void Rescale();

private:
    QChartView* view_;
    QChart* chart_;
    QBarCategoryAxis* axisX_;
    QValueAxis* axisY_;
    std::vector<std::unique_ptr<TLineSeries>> series_;
    std::string title_, bottomTitle_, leftTitle_;
    TLegendAlignment legend_ = laBottom;
    bool view3D_ = false;
};
