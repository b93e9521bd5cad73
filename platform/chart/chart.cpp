#include "platform/chart/chart.h"

#include "platform/db/dataset.h"
#include "platform/db/guard.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QLegend>
#include <QLegendMarker>
#include <QPainter>
#include <QPalette>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace chart {

// ---- data -------------------------------------------------------------------------

Data fill(const Description& d, db::DataSet* dataSet) {
    Data out;
    out.series.resize(d.series.size());
    if (!dataSet || !dataSet->active())
        return out;
    const int rows = dataSet->rowCount();
    for (size_t s = 0; s < d.series.size(); ++s) {
        const Series& series = d.series[s];
        const db::Field* label = series.labelField.isEmpty() ? nullptr : dataSet->fieldByName(series.labelField);
        const db::Field* value = series.valueField.isEmpty() ? nullptr : dataSet->fieldByName(series.valueField);
        if (!value)
            continue;  // nothing to draw without values
        SeriesData& to = out.series[s];
        to.labels.reserve(rows);
        to.values.reserve(size_t(rows));
        for (int row = 0; row < rows; ++row) {
            // Field reads go to this row while the context lives; the cursor stays.
            const db::DataSet::RowContext context = dataSet->withRowAt(row);
            to.labels.append(label ? label->displayText() : QString());
            to.values.push_back(value->asFloat());
        }
    }
    return out;
}

// ---- building the chart -----------------------------------------------------------

namespace {

// Bars of one series take their colours in turn from this many sets.
constexpr int kBarColours = 12;
constexpr int kMargin = 4;

QFont textFont() {
    QFont font(QGuiApplication::font().family(), TextPointSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

Qt::Alignment alignmentOf(LegendAlignment a) {
    switch (a) {
    case LegendAlignment::Left: return Qt::AlignLeft;
    case LegendAlignment::Top: return Qt::AlignTop;
    case LegendAlignment::Bottom: return Qt::AlignBottom;
    case LegendAlignment::Right: break;
    }
    return Qt::AlignRight;
}

// A bar category axis keeps one category per distinct text, but two records
// may share a label. Each category is the record's label followed by its
// position written in two invisible characters that do not break a line, so
// that every record keeps its own bar and shows its own label.
QString categoryKey(const QString& label, int index, int digits) {
    QString key;
    key.reserve(label.size() + digits);
    key += label;
    for (int bit = digits - 1; bit >= 0; --bit)
        key += QChar((index >> bit) & 1 ? 0x2060 : 0x200C);  // word joiner, zero-width non-joiner
    return key;
}

QStringList categories(const QStringList& labels, int count) {
    int digits = 1;
    while ((1 << digits) < count && digits < 31)
        ++digits;
    QStringList keys;
    keys.reserve(count);
    for (int i = 0; i < count; ++i)
        keys.append(categoryKey(i < labels.size() ? labels[i] : QString(), i, digits));
    return keys;
}

// QChart has no foot: a text centred in the chart's bottom margin, kept
// there when the chart is resized.
class Foot : public QGraphicsSimpleTextItem {
public:
    Foot(QChart* chart, const QString& text) : QGraphicsSimpleTextItem(text, chart), chart_(chart) {
        setFont(textFont());
        setBrush(chart->titleBrush());
        QObject::connect(chart, &QGraphicsWidget::geometryChanged, chart, [this] { place(); });
        place();
    }
    void place() {
        const QRectF r = chart_->rect();
        const QRectF text = boundingRect();
        setPos(r.left() + (r.width() - text.width()) / 2, r.bottom() - kMargin - text.height());
    }

private:
    QChart* chart_;
};

// Qt Charts hides a slice's label that would reach out of the plot area, and
// at its default size in a chart as flat as a report's the labels near
// twelve and six o'clock do. The pie is made just small enough that every
// label (the slice, its explode distance, the gap, the arm and the text
// above the arm) stays inside.
void fitPie(QPieSeries& series, const QRectF& plot) {
    const QList<QPieSlice*> slices = series.slices();
    const double half = std::min(plot.width(), plot.height()) / 2;
    if (slices.isEmpty() || half <= 0)
        return;
    constexpr double kGap = 5;  // between a slice and its label arm
    constexpr double kDefault = 0.7, kSmallest = 0.1;
    const double room = plot.height() / 2;
    double radius = kDefault * half;
    for (QPieSlice* slice : slices) {
        const double explode = slice->isExploded() ? slice->explodeDistanceFactor() : 0;
        // The pie itself, with the slice moved out, fits the plot area.
        radius = std::min(radius, half / (1 + explode));
        if (!slice->isLabelVisible() || slice->labelPosition() != QPieSlice::LabelOutside)
            continue;
        const double reach = 1 + explode + slice->labelArmLengthFactor();
        const double centre = (slice->startAngle() + slice->angleSpan() / 2) * M_PI / 180;
        const double up = std::cos(centre);
        if (up > 0.01) {
            // The text stands on the arm's end: its height and margins above.
            const double text = QFontMetricsF(slice->labelFont()).height() + 4;
            radius = std::min(radius, (room - text - kGap * up) / (up * reach));
        } else if (up < -0.01) {
            radius = std::min(radius, (room - 2 - kGap * -up) / (-up * reach));
        }
    }
    series.setPieSize(std::clamp(radius / half, kSmallest, kDefault));
}

void fitPies(QChart& chart) {
    for (QAbstractSeries* s : chart.series())
        if (auto* pie = qobject_cast<QPieSeries*>(s))
            fitPie(*pie, chart.plotArea());
}

void setUp(QChart& chart, const Description& d, const QColor& background) {
    chart.setAnimationOptions(QChart::NoAnimation);
    chart.setBackgroundBrush(background);
    chart.setBackgroundPen(Qt::NoPen);
    chart.setBackgroundRoundness(0);
    chart.layout()->setContentsMargins(0, 0, 0, 0);
    chart.setTitleFont(textFont());
    chart.setTitle(d.title);
    chart.legend()->setAlignment(alignmentOf(d.legend));
    QMargins margins(kMargin, kMargin, kMargin, kMargin);
    if (!d.foot.isEmpty()) {
        auto* foot = new Foot(&chart, d.foot);
        margins.setBottom(kMargin + int(std::ceil(foot->boundingRect().height())) + kMargin);
    }
    chart.setMargins(margins);
    QObject::connect(&chart, &QChart::plotAreaChanged, &chart, [&chart] { fitPies(chart); });
}

void hideMarkers(QChart& chart, QAbstractSeries* series, int from = 0) {
    const QList<QLegendMarker*> markers = chart.legend()->markers(series);
    for (int i = from; i < markers.size(); ++i)
        markers[i]->setVisible(false);
}

// Each builder answers whether the series has an entry in the legend.
bool pie(QChart& chart, const Series& s, const SeriesData& data) {
    auto* series = new QPieSeries;
    series->setName(s.xValuesName);
    series->setPieStartAngle(s.rotationAngle);
    series->setPieEndAngle(s.rotationAngle + 360);
    // Slices go in at once: each one appended alone makes the series work
    // out every slice's angle again.
    QList<QPieSlice*> slices;
    slices.reserve(qsizetype(data.values.size()));
    int biggest = -1;
    for (size_t i = 0; i < data.values.size(); ++i) {
        auto* slice = new QPieSlice(data.labels.value(qsizetype(i)), data.values[i]);
        slice->setLabelVisible(true);
        slices.append(slice);
        if (biggest < 0 || data.values[i] > data.values[size_t(biggest)])
            biggest = int(i);
    }
    if (s.explodeBiggest > 0 && biggest >= 0) {
        slices[biggest]->setExploded(true);
        slices[biggest]->setExplodeDistanceFactor(s.explodeBiggest / 100.0);
    }
    series->append(slices);
    chart.addSeries(series);
    if (!s.showInLegend)
        hideMarkers(chart, series);
    return s.showInLegend && series->count() > 0;
}

void valueRange(QValueAxis* axis, double low, double high) {
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
    if (low == high)
        high = low + 1;
    axis->setRange(low, high);
    axis->applyNiceNumbers();
}

void barAxes(QChart& chart, QAbstractBarSeries* series, const QStringList& keys, double low, double high) {
    auto* x = new QBarCategoryAxis;
    x->setCategories(keys);
    auto* y = new QValueAxis;
    valueRange(y, low, high);
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

// The bars show their values while each has room for one. More bars than
// that could not be read, and every bar's label is a text item of its own:
// thousands of bars would take gigabytes.
constexpr int kLabelRoom = 10;  // pixels of the chart's width per bar

void showValues(QAbstractBarSeries* series, int bars, int chartWidth) {
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsVisible(qint64(bars) * kLabelRoom <= chartWidth);
}

// One bar series: a bar per record, each in a colour of its own. Record i
// stands in set i mod 12 at its own category and is 0 in the others, so the
// neighbouring bars always differ and building stays linear in the records.
bool bars(QChart& chart, const Series& s, const SeriesData& data, int width) {
    const int n = int(data.values.size());
    auto* series = new QStackedBarSeries;
    series->setName(s.xValuesName);
    double low = 0, high = 0;
    for (int k = 0; k < kBarColours; ++k) {
        auto* set = new QBarSet(k == 0 ? s.yValuesName : QString());
        QList<qreal> values(n, 0.0);
        for (int i = k; i < n; i += kBarColours) {
            values[i] = data.values[size_t(i)];
            low = std::min(low, values[i]);
            high = std::max(high, values[i]);
        }
        set->append(values);
        series->append(set);
    }
    showValues(series, n, width);
    chart.addSeries(series);
    barAxes(chart, series, categories(data.labels, n), low, high);
    // One legend entry for the series.
    hideMarkers(chart, series, s.showInLegend ? 1 : 0);
    return s.showInLegend;
}

// Several bar series stand side by side, one set (one colour) per series,
// over the categories of the first one's labels.
bool barGroups(QChart& chart, const Description& d, const Data& data, const std::vector<size_t>& which) {
    auto* series = new QBarSeries;
    int n = 0;
    for (size_t s : which)
        n = std::max(n, int(data.series[s].values.size()));
    double low = 0, high = 0;
    for (size_t s : which) {
        auto* set = new QBarSet(d.series[s].yValuesName);
        for (double v : data.series[s].values) {
            set->append(v);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        series->append(set);
    }
    showValues(series, n * int(which.size()), d.size.width());
    chart.addSeries(series);
    barAxes(chart, series, categories(data.series[which.front()].labels, n), low, high);
    bool listed = false;
    const QList<QLegendMarker*> markers = chart.legend()->markers(series);
    for (size_t i = 0; i < which.size() && i < size_t(markers.size()); ++i) {
        markers[qsizetype(i)]->setVisible(d.series[which[i]].showInLegend);
        listed = listed || d.series[which[i]].showInLegend;
    }
    return listed;
}

// The series of d with data, in place of whatever the chart showed before.
void populate(QChart& chart, const Description& d, const Data& data) {
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
    std::vector<size_t> barSeries;
    for (size_t s = 0; s < d.series.size(); ++s)
        if (d.series[s].kind == SeriesKind::Bar)
            barSeries.push_back(s);
    static const SeriesData none;
    bool listed = false;
    for (size_t s = 0; s < d.series.size(); ++s) {
        const SeriesData& values = s < data.series.size() ? data.series[s] : none;
        if (d.series[s].kind == SeriesKind::Pie)
            listed = pie(chart, d.series[s], values) || listed;
        else if (barSeries.size() == 1)
            listed = bars(chart, d.series[s], values, d.size.width()) || listed;
    }
    if (barSeries.size() > 1) {
        Data padded = data;
        padded.series.resize(d.series.size());
        listed = barGroups(chart, d, padded, barSeries) || listed;
    }
    // A legend without an entry would still take its room.
    chart.legend()->setVisible(listed);
    fitPies(chart);
}

QColor windowColour() { return QGuiApplication::palette().color(QPalette::Window); }

} // namespace

QImage render(const Description& d, const Data& data) {
    const int w = d.size.width(), h = d.size.height();
    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart);  // the scene deletes it
    setUp(*chart, d, d.background.isValid() ? d.background : windowColour());
    populate(*chart, d, data);
    chart->setGeometry(0, 0, w, h);
    // Settle the layout before drawing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(0, 0, w, h), QRectF(0, 0, w, h));
    painter.end();
    return image;
}

// ---- the live view ----------------------------------------------------------------

class ChartView::Link : public db::DataLink {
public:
    explicit Link(ChartView* view) : view_(view) {}

protected:
    void activeChanged() override { view_->refill(); }
    // first() and last() tell a change too; only a change of the rows refills.
    void dataSetChanged() override {
        if (dataSet() && dataSet()->contentVersion() != view_->seen_)
            view_->refill();
    }
    // Moving through the records changes nothing the chart shows.
    void dataSetScrolled(int) override {}
    // A field written in edit state shows once it is posted.
    void recordChanged(db::Field*) override {}

private:
    ChartView* view_;
};

// The view is made with its chart: a chart the view made itself and then
// replaced would not be freed.
ChartView::ChartView(Description d, QWidget* parent)
    : QChartView(new QChart, parent), description_(std::move(d)), link_(std::make_unique<Link>(this)) {
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
    setUp(*chart(), description_,
          description_.background.isValid() ? description_.background : palette().color(QPalette::Window));
    populate(*chart(), description_, data_);
    resize(description_.size);
}

ChartView::~ChartView() {
    // The link goes first: a dataset event must not reach a half-destroyed view.
    link_.reset();
}

void ChartView::setDataSource(db::DataSource* source) { link_->setDataSource(source); }

db::DataSource* ChartView::dataSource() const { return link_->dataSource(); }

void ChartView::refill() {
    ++fills_;
    db::DataSet* dataSet = link_->active() ? link_->dataSet() : nullptr;
    seen_ = dataSet ? dataSet->contentVersion() : 0;
    Data data;
    const bool ok = db::guarded([&] { data = fill(description_, dataSet); },
                                [this](const QString& message) {
                                    if (!onFillError)
                                        return;
                                    try {
                                        onFillError(message);
                                    } catch (...) {
                                        // Reporting failed too; the view still shows an empty chart.
                                    }
                                });
    data_ = ok ? std::move(data) : fill(description_, nullptr);
    populate(*chart(), description_, data_);
}

} // namespace chart
