// Charts over Qt Charts: the data read from a dataset, the Qt series and
// axes built from it, the picture, and the live view following its dataset.
#include "common/tabledataset.h"
#include "platform/chart/chart.h"
#include "platform/db/dataset.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

using chart::SeriesKind;

// A table of (label, value) rows, open on its first record.
struct Rows {
    // Rows may give fewer values than the three columns. `{"A", 10}` leaves `note` null, and the
    // fill test relies on that.
    std::shared_ptr<qktest::MemTable> table = qktest::MemTable::make("label:s20,amount:f,note:s20");
    // Built from `table`, so it has to stay declared after it: members are initialised in the
    // order they are declared.
    qktest::TableDataSet ds{table};
    // The records go in before `open()`, so the dataset is open on them when the constructor
    // returns. A test that adds records later has to call `refresh()` itself.
    explicit Rows(std::initializer_list<QVariantList> rows) {
        for (const QVariantList& r : rows)
            table->add(r);
        ds.open();
    }
};

chart::Series series(SeriesKind kind, const QString& label = "label", const QString& value = "amount") {
    chart::Series s;
    s.kind = kind;
    s.labelField = label;
    s.valueField = value;
    return s;
}

chart::Description described(std::initializer_list<chart::Series> list) {
    chart::Description d;
    d.series = list;
    return d;
}

// Runs `fn` and returns the message of what it threw, or an empty string when it returned
// normally. A database error is caught first so that its own `message` is what gets compared.
// Something thrown that is neither type goes on to the test framework.
QString raised(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const db::DatabaseError& e) {
        return e.message;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The text a category shows, without the invisible characters that keep
// repeated labels apart.
QString shown(QString category) {
    // U+200C (zero width non-joiner) and U+2060 (word joiner) are the two characters removed. Any
    // other difference between a category and its label still fails the comparison.
    category.remove(QChar(0x200C));
    category.remove(QChar(0x2060));
    return category;
}

// Walks the chart's series and returns the one of type `T`, or null when there is none. The count
// is checked with EXPECT, so a wrong count fails the test but still returns the last match.
// `QBarSeries` and `QStackedBarSeries` are siblings in Qt, neither derived from the other, so the
// cast tells the two kinds of bar chart apart.
template <class T>
T* only(QChart* c) {
    T* found = nullptr;
    int n = 0;
    for (QAbstractSeries* s : c->series())
        if (auto* t = qobject_cast<T*>(s)) {
            found = t;
            ++n;
        }
    EXPECT_EQ(n, 1);
    return found;
}

// ---- fill ----------------------------------------------------------------------------

TEST(ChartFill, EverySeriesTakesOneLabelAndValuePerRecordInRecordOrder) {
    Rows rows{{"A", 10}, {"B", 30}, {"C", 60}};
    const chart::Data data =
        chart::fill(described({series(SeriesKind::Pie), series(SeriesKind::Bar, "note", "amount")}), &rows.ds);
    // An assertion rather than an expectation, because the lines below index both series.
    ASSERT_EQ(data.series.size(), 2u);
    EXPECT_EQ(data.series[0].labels, QStringList({"A", "B", "C"}));
    EXPECT_EQ(data.series[0].values, (std::vector<double>{10, 30, 60}));
    EXPECT_EQ(data.series[1].labels, QStringList({"", "", ""}));  // null notes
    EXPECT_EQ(data.series[1].values, (std::vector<double>{10, 30, 60}));
}

TEST(ChartFill, RepeatedAndNullLabelsKeepTheirRecordsAndANullValueCountsZero) {
    // Labels and values stay parallel: entry i of both belongs to record i. Merging the two "A"
    // records or skipping the null ones would shift every later value onto the wrong label.
    Rows rows{{"A", 10}, {"A", 20}, {QVariant(), 5}, {QVariant(), 7}, {"D", QVariant()}};
    const chart::Data data = chart::fill(described({series(SeriesKind::Bar)}), &rows.ds);
    EXPECT_EQ(data.series[0].labels, QStringList({"A", "A", "", "", "D"}));
    EXPECT_EQ(data.series[0].values, (std::vector<double>{10, 20, 5, 7, 0}));
}

TEST(ChartFill, ReadsWithoutMovingTheDatasetOrSettlingAnEdit) {
    Rows rows{{"A", 10}, {"B", 30}, {"C", 60}};
    int scrolls = 0;
    rows.ds.beforeScroll = [&](db::DataSet&) { ++scrolls; };
    rows.ds.afterScroll = [&](db::DataSet&) { ++scrolls; };
    // Puts the cursor on record 2, neither first nor last, so a fill that walked the dataset
    // without coming back would show in `recNo()`.
    rows.ds.next();
    // `next()` is itself a scroll, so the count starts again here and covers just the edit and the
    // fill.
    scrolls = 0;
    rows.ds.edit();
    // Changes record 2 from 30 to 35 without posting. The fill must show 35, while the table's
    // write count stays at 0 because nothing has been settled.
    rows.ds.fieldByName("amount")->setAsFloat(35);
    const chart::Data data = chart::fill(described({series(SeriesKind::Pie)}), &rows.ds);
    EXPECT_EQ(data.series[0].values, (std::vector<double>{10, 35, 60}));  // the pending value, as shown
    EXPECT_EQ(rows.ds.recNo(), 2);
    EXPECT_EQ(rows.ds.state(), db::DataSetState::Edit);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(rows.table->writes, 0);
}

TEST(ChartFill, NoDatasetAClosedOneOrNoValueFieldGiveEmptySeries) {
    Rows rows{{"A", 10}};
    // The two series fail for different reasons: the first needs an open dataset to have values,
    // the second names no value field and stays empty even when the dataset is open.
    const chart::Description d = described({series(SeriesKind::Pie), series(SeriesKind::Bar, "label", "")});
    EXPECT_TRUE(chart::fill(d, nullptr).series[0].values.empty());
    EXPECT_TRUE(chart::fill(d, &rows.ds).series[1].values.empty());
    rows.ds.close();
    const chart::Data closed = chart::fill(d, &rows.ds);
    // The number of series follows the description, not the dataset, so code that pairs the two by
    // index still works when there is nothing to read.
    ASSERT_EQ(closed.series.size(), 2u);
    EXPECT_TRUE(closed.series[0].values.empty());
}

TEST(ChartFill, AFieldTheDatasetLacksOrATextThatIsNoNumberRaises) {
    // The note "many" is there to be used as a value field, where it cannot be read as a number.
    Rows rows{{"A", 10, "many"}};
    EXPECT_EQ(raised([&] { chart::fill(described({series(SeriesKind::Pie, "zz")}), &rows.ds); }),
              "Field 'zz' not found");
    EXPECT_EQ(raised([&] { chart::fill(described({series(SeriesKind::Bar, "label", "zz")}), &rows.ds); }),
              "Field 'zz' not found");
    // Checks just that some message is raised, not its wording.
    EXPECT_FALSE(raised([&] { chart::fill(described({series(SeriesKind::Pie, "label", "note")}), &rows.ds); })
                     .isEmpty());
}

// ---- the Qt chart ----------------------------------------------------------------------

// A view over the rows' dataset shows what the chart draws, without pixels.
struct View {
    // Declared before `view`, so it is destroyed after it and the view does not outlive its
    // source. The dataset belongs to the `Rows`, which a test therefore declares before its
    // `View`.
    db::DataSource source;
    chart::ChartView view;
    View(Rows& rows, chart::Description d) : view(std::move(d)) {
        // The source already has its open dataset when the view is attached, so the chart can be
        // inspected as soon as the constructor ends.
        source.setDataSet(&rows.ds);
        view.setDataSource(&source);
    }
};

TEST(ChartGui, APieHasOneSlicePerRecordTheBiggestExplodedOverTheFullCircle) {
    Rows rows{{"A", 10}, {"B", 30}, {"C", 60}};
    chart::Series pie = series(SeriesKind::Pie);
    // The explode setting is a percentage and Qt takes a fraction, so 20 is expected back as 0.2.
    // The rotation becomes the start angle, and the end angle is a full turn later: 85 + 360 =
    // 445.
    pie.explodeBiggest = 20;
    pie.rotationAngle = 85;
    View v(rows, described({pie}));
    QPieSeries* s = only<QPieSeries>(v.view.chart());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->count(), 3);
    const char* labels[] = {"A", "B", "C"};
    const double values[] = {10, 30, 60};
    for (int i = 0; i < 3; ++i) {
        QPieSlice* slice = s->slices()[i];
        EXPECT_EQ(slice->label(), labels[i]);
        EXPECT_EQ(slice->value(), values[i]);
        EXPECT_TRUE(slice->isLabelVisible());
        // Record 2 holds 60, the largest of 10, 30 and 60, so it alone may stand out.
        EXPECT_EQ(slice->isExploded(), i == 2) << labels[i];
    }
    EXPECT_DOUBLE_EQ(s->slices()[2]->explodeDistanceFactor(), 0.2);
    EXPECT_EQ(s->pieStartAngle(), 85);
    EXPECT_EQ(s->pieEndAngle(), 445);
    EXPECT_DOUBLE_EQ(s->slices()[0]->startAngle(), 85);
}

TEST(ChartGui, OneBarSeriesGivesEveryRecordItsOwnCategoryAndColour) {
    struct Case {
        std::initializer_list<QVariantList> rows;
        QStringList labels;
        std::vector<double> heights;
    };
    const Case cases[] = {
        {{{"A", 10}, {"B", 30}, {"C", 60}}, {"A", "B", "C"}, {10, 30, 60}},
        // A bar category axis drops a repeated text: every record keeps its bar.
        {{{"A", 10}, {"A", 20}, {QVariant(), 5}, {QVariant(), 7}}, {"A", "A", "", ""}, {10, 20, 5, 7}},
    };
    for (const Case& c : cases) {
        Rows rows(c.rows);
        chart::Series bar = series(SeriesKind::Bar);
        bar.yValuesName = "Amount";
        View v(rows, described({bar}));
        // A single bar series is expected as a stacked series, whose several bar sets let each
        // record have a colour of its own.
        auto* s = only<QStackedBarSeries>(v.view.chart());
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->isLabelsVisible());
        EXPECT_EQ(s->labelsFormat(), "@value");
        QBarCategoryAxis* x = nullptr;
        int valueAxes = 0;
        for (QAbstractAxis* a : s->attachedAxes()) {
            if (auto* cat = qobject_cast<QBarCategoryAxis*>(a))
                x = cat;
            // Adds 1 for a value axis and 0 for any other kind.
            valueAxes += qobject_cast<QValueAxis*>(a) != nullptr;
        }
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(valueAxes, 1);
        ASSERT_EQ(x->count(), int(c.labels.size()));
        std::set<QRgb> colours;
        for (int i = 0; i < x->count(); ++i) {
            EXPECT_EQ(shown(x->at(i)), c.labels[i]) << i;
            // At category i just the sets with a non-zero value count. Adding them up also catches
            // a second set that wrongly has a bar there, since the sum would then exceed the
            // record's value.
            double height = 0;
            QColor colour;
            for (QBarSet* set : s->barSets())
                if (set->at(i) != 0) {
                    height += set->at(i);
                    colour = set->brush().color();
                }
            EXPECT_EQ(height, c.heights[size_t(i)]) << i;
            colours.insert(colour.rgb());
        }
        // Equal colours collapse in the set, so four records must leave four entries, including
        // the two that are both labelled "A".
        EXPECT_EQ(colours.size(), c.labels.size());
        // One legend entry, named by the y value list.
        v.view.show();
        QStringList listed;
        // A legend has a marker for each bar set, so hidden ones are skipped. What remains must be
        // the single name "Amount", however many records there are.
        for (QLegendMarker* m : v.view.chart()->legend()->markers(s))
            if (m->isVisible())
                listed << m->label();
        EXPECT_EQ(listed, QStringList({"Amount"}));
    }
}

// Each bar's label is a text item of its own: with more bars than the chart
// has room to label (10 pixels a bar), none is made visible.
TEST(ChartGui, BarsShowTheirValuesWhileEachHasRoomForOne) {
    // The chart is 400 pixels wide, so at 10 pixels a bar there is room for 40 labels: 40 records
    // show them and 41 do not.
    for (const int records : {40, 41}) {
        Rows rows{};
        for (int i = 0; i < records; ++i)
            rows.table->add({QString::number(i), i});
        // The dataset was opened on an empty table, so it has to read again to see the records
        // just added.
        rows.ds.refresh();
        chart::Description d = described({series(SeriesKind::Bar)});
        d.size = QSize(400, 250);
        View v(rows, d);
        auto* s = only<QStackedBarSeries>(v.view.chart());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->isLabelsVisible(), records == 40) << records;
        // The bars themselves are all kept when the labels go.
        EXPECT_EQ(s->barSets()[0]->count(), records);
    }
}

TEST(ChartGui, TwoBarSeriesStandSideBySideOneColourEach) {
    Rows rows{{"A", 10, "1"}, {"B", 30, "2"}};
    // The second series reads its values from the text column `note`. "1" and "2" convert to
    // numbers, which is why the set's second value is 2.
    chart::Series first = series(SeriesKind::Bar), second = series(SeriesKind::Bar, "note", "note");
    first.yValuesName = "Amount";
    second.yValuesName = "Note";
    View v(rows, described({first, second}));
    // With two series the chart uses a plain bar series holding one set for each, instead of the
    // stacked form used for one.
    auto* s = only<QBarSeries>(v.view.chart());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->count(), 2);
    EXPECT_EQ(s->barSets()[0]->label(), "Amount");
    EXPECT_EQ(s->barSets()[1]->label(), "Note");
    EXPECT_EQ(s->barSets()[1]->at(1), 2);
    EXPECT_NE(s->barSets()[0]->brush().color(), s->barSets()[1]->brush().color());
}

// ---- the picture -----------------------------------------------------------------------

TEST(ChartGui, APictureIsOfTheChartsSizeAndTwoRendersAreTheSame) {
    Rows rows{{"A", 10}, {"B", 30}, {"C", 60}};
    chart::Description d = described({series(SeriesKind::Pie), series(SeriesKind::Bar)});
    d.size = QSize(320, 200);
    d.title = "Sales";
    d.background = Qt::white;
    const chart::Data data = chart::fill(d, &rows.ds);
    const QImage a = chart::render(d, data);
    EXPECT_EQ(a.size(), QSize(320, 200));
    EXPECT_EQ(a, chart::render(d, data));
    // A chart with no data must look different. Otherwise the equality above would also hold if
    // `render` drew nothing.
    EXPECT_NE(a, chart::render(d, chart::fill(d, nullptr)));
}

TEST(ChartGui, TheFootIsDrawnInTheBottomMargin) {
    chart::Description d;
    d.background = Qt::white;
    // Counts the pixels in the lowest 30 rows that are not pure white, which is why the
    // description sets a white background.
    const auto inkInBottomBand = [](const QImage& image) {
        int ink = 0;
        for (int y = image.height() - 30; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += image.pixel(x, y) != qRgb(255, 255, 255);
        return ink;
    };
    // An empty chart leaves the band blank, so the ink counted after the foot is set comes from
    // the foot alone. The threshold of 50 asks for real text and not a few stray pixels.
    EXPECT_EQ(inkInBottomBand(chart::render(d, {})), 0);
    d.foot = "Totals 2024";
    EXPECT_GT(inkInBottomBand(chart::render(d, {})), 50);
}

// ---- the live view --------------------------------------------------------------------

TEST(ChartGui, TheViewRefillsWhenItsDatasetChangesNotWhenItScrolls) {
    Rows rows{{"A", 10}, {"B", 30}, {"C", 60}};
    View v(rows, described({series(SeriesKind::Pie)}));
    // Taken as a baseline because attaching may fill more than once. Later checks compare with it
    // instead of with a fixed number.
    const int opened = v.view.fillCount();
    EXPECT_GE(opened, 1);
    rows.ds.next();
    rows.ds.last();
    rows.ds.first();
    EXPECT_EQ(v.view.fillCount(), opened);

    rows.ds.edit();
    rows.ds.fieldByName("amount")->setAsFloat(45);
    EXPECT_EQ(v.view.fillCount(), opened);  // waits for the post
    rows.ds.post();
    EXPECT_GT(v.view.fillCount(), opened);
    // Looked up after the post, so the value is read from the chart as it stands after the refill.
    QPieSeries* s = only<QPieSeries>(v.view.chart());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->slices()[0]->value(), 45);

    rows.ds.close();
    EXPECT_TRUE(v.view.data().series[0].values.empty());
    // The pie series stays in the chart with no slices, it is not removed.
    EXPECT_EQ(only<QPieSeries>(v.view.chart())->count(), 0);
}

TEST(ChartGui, AFillThatFailsIsReportedAndLeavesTheSeriesEmpty) {
    Rows rows{{"A", 10}};
    QStringList told;
    // Built by hand instead of through `View`, whose constructor attaches the source at once: the
    // error handler has to be in place before the first fill.
    chart::ChartView view(described({series(SeriesKind::Pie, "zz")}));
    view.onFillError = [&](const QString& m) { told << m; };
    db::DataSource source;
    source.setDataSet(&rows.ds);
    view.setDataSource(&source);
    // Attaching reports the failure exactly once.
    EXPECT_EQ(told, QStringList({"Field 'zz' not found"}));
    EXPECT_EQ(only<QPieSeries>(view.chart())->count(), 0);
    rows.ds.refresh();  // nothing escapes into the dataset's operation
}

TEST(ChartGui, TheViewIsOfItsSizeWithoutAFrame) {
    chart::Description d;
    d.size = QSize(300, 180);
    chart::ChartView view(d);
    EXPECT_EQ(view.size(), QSize(300, 180));
    EXPECT_EQ(view.frameShape(), QFrame::NoFrame);
    // With no background set in the description, the chart takes the window colour of the view's
    // palette.
    EXPECT_EQ(view.chart()->backgroundBrush().color(), view.palette().color(QPalette::Window));
}

} // namespace
