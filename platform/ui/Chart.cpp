/*
 * Draws line series over text labels with Qt Charts. Adding a point to a series, or clearing one,
 * updates both the Qt series and the series' own value and label lists, then calls back into the
 * chart's Rescale. Rescale reads those lists, not the Qt objects, to rebuild the category axis and
 * fit the value axis. The wrappers belong to the chart control, while their QLineSeries objects
 * belong to the QChart once they are added to it.
 */
#include "Chart.h"

#include "QtText.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TLineSeries::TLineSeries(TChart* owner, const std::string& title, TColor color)
    : owner_(owner), title_(title), color_(color), series_(new QLineSeries())
{
    series_->setName(karst::ui::Q(title));
    series_->setColor(karst::ui::ColorToQColor(color));
    series_->setPointsVisible(true);
    series_->setPointLabelsFormat(QStringLiteral("@yPoint"));
    series_->setPointLabelsVisible(false);
}

void TLineSeries::Add(double value, const std::string& label)
{
    // The x coordinate is the point's index, read before values_ grows: the third point gets x =
    // 2, which is the centre of the third category on the bottom axis.
    series_->append(double(values_.size()), value);
    values_.push_back(value);
    labels_.push_back(label);
    owner_->Rescale();
}

void TLineSeries::Clear()
{
    series_->clear();
    values_.clear();
    labels_.clear();
    owner_->Rescale();
}

void TLineSeries::SetActive(bool on)
{
    active_ = on;
    series_->setVisible(on);
}

void TLineSeries::SetMarksVisible(bool on)
{
    marks_ = on;
    series_->setPointLabelsVisible(on);
}

TChart::TChart(TComponent* AOwner)
    : TControlT<QWidget>(AOwner), view_(new QChartView(this)), chart_(new QChart()), axisX_(new QBarCategoryAxis()),
      axisY_(new QValueAxis())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setChart(chart_);
    view_->setRenderHint(QPainter::Antialiasing);
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    resize(400, 250);
}

TChart::~TChart()
{
    // The chart owns the series' Qt objects; the wrappers go first.
    series_.clear();
}

void TChart::SetTitle(const std::string& text)
{
    title_ = text;
    chart_->setTitle(karst::ui::Q(text));
}

void TChart::SetBottomAxisTitle(const std::string& text)
{
    bottomTitle_ = text;
    axisX_->setTitleText(karst::ui::Q(text));
}

void TChart::SetLeftAxisTitle(const std::string& text)
{
    leftTitle_ = text;
    axisY_->setTitleText(karst::ui::Q(text));
}

void TChart::SetLegendAlignment(TLegendAlignment a)
{
    legend_ = a;
    const Qt::Alignment q = a == laTop ? Qt::AlignTop : a == laLeft ? Qt::AlignLeft : a == laRight ? Qt::AlignRight
                                                                                                    : Qt::AlignBottom;
    chart_->legend()->setAlignment(q);
}

void TChart::SetView3D(bool on)
{
    view3D_ = on;
    chart_->setDropShadowEnabled(on);
}

TLineSeries* TChart::AddSeries(const std::string& title, TColor color)
{
    series_.push_back(std::make_unique<TLineSeries>(this, title, color));
    QLineSeries* s = series_.back()->Series();
    // A series can be attached only to axes of a chart it already belongs to, so addSeries must
    // come before attachAxis.
    chart_->addSeries(s);
    s->attachAxis(axisX_);
    s->attachAxis(axisY_);
    return series_.back().get();
}

void TChart::ClearSeries()
{
    for (auto& s : series_)
        s->Clear();
}

void TChart::Rescale()
{
    // The bottom axis shows the labels of the longest series.
    const TLineSeries* longest = nullptr;
    double low = 0, high = 0;
    bool any = false;
    for (const auto& s : series_) {
        // The strict comparison keeps the earlier series on a tie. Hidden series count too, both
        // for the labels and for the range.
        if (!longest || s->Count() > longest->Count())
            longest = s.get();
        for (int i = 0; i < s->Count(); ++i) {
            const double v = s->Value(i);
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
    }
    QStringList labels;
    if (longest)
        for (int i = 0; i < longest->Count(); ++i)
            labels << karst::ui::Q(longest->Label(i));
    axisX_->clear();
    // Category labels must differ: a repeated date gets its position.
    QStringList unique;
    // For labels a, b, a the third is first found at 0, which is below 2, so it becomes "a (3)".
    for (int i = 0; i < labels.size(); ++i)
        unique << (labels.indexOf(labels[i]) < i ? labels[i] + QStringLiteral(" (%1)").arg(i + 1) : labels[i]);
    if (!unique.isEmpty())
        axisX_->append(unique);
    if (!any) {
        axisY_->setRange(0, 1);
        return;
    }
    // Values 10 to 30 get a margin of 2, so the axis runs from 8 to 32. With one value, or equal
    // ones, the margin is a tenth of the value but at least 1: 50 gives 45 to 55, 3 gives 2 to 4.
    const double pad = high > low ? (high - low) * 0.1 : std::max(1.0, std::abs(high) * 0.1);
    axisY_->setRange(low - pad, high + pad);
}
