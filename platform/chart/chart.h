#pragma once
// Business charts over Qt Charts: pie and bar series whose labels and values
// come from a dataset, drawn into a picture or shown live on a window.
//
// Three steps, so that most of it is checked without pixels: a Description
// says what the chart is, fill() reads its Data from a dataset, and render()
// or a ChartView draw the two. QChart is a graphics widget: drawing needs
// the application's QApplication.
#include "platform/db/datasource.h"

#include <QChartView>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace db {
class DataSet;
}

namespace chart {

enum class LegendAlignment { Left, Right, Top, Bottom };
enum class SeriesKind { Pie, Bar };

// The size of a chart whose width or height is not above 0.
inline constexpr QSize DefaultSize{400, 250};
// Title and foot: the application's font family at this size, regular.
inline constexpr int TextPointSize = 16;

struct Series {
    SeriesKind kind = SeriesKind::Pie;
    QString labelField;  // each record's label: the field's display text
    QString valueField;  // each record's value: the field as a number
    bool showInLegend = true;
    // Pie: how far the largest slice is moved out, in hundredths of the
    // radius (0: not at all), and where the first slice starts, in degrees
    // clockwise from twelve o'clock.
    int explodeBiggest = 0;
    int rotationAngle = 0;
    // Pie looks the element asks for. Qt Charts draws flat, round pies with
    // its own label placement, so they are kept but change nothing.
    bool circled = false, dark3D = false, shadow = false, autoMarkPosition = false;
    // Bar: the names of the x and y value lists; the legend entry shows the
    // y list's name.
    QString xValuesName, yValuesName;
};

struct Description {
    QString name;
    bool view3D = false;  // kept; charts are drawn flat
    QString title, foot;
    QSize size = DefaultSize;
    LegendAlignment legend = LegendAlignment::Right;
    // Invalid: the palette's window colour.
    QColor background;
    std::vector<Series> series;
};

// What one series shows: one label and one value per record, in record order.
struct SeriesData {
    QStringList labels;
    std::vector<double> values;
};

struct Data {
    std::vector<SeriesData> series;  // one per series of the description
};

// Reads every series of d from the dataset's rows by position, without
// moving the cursor: no scroll events run, a pending edit stays pending, and
// the dataset stays on its record. A null value counts 0; a series without a
// value field, a null dataset and a closed one give empty series. A field
// the dataset lacks, or a value text that is no number, raises the data
// layer's error.
Data fill(const Description& d, db::DataSet* dataSet);

// The chart drawn into a picture of exactly d.size.
QImage render(const Description& d, const Data& data);

// The live chart of a card window: it follows the dataset of its data
// source, filled again when the dataset opens, closes or changes (post,
// delete, cancel, refresh, filter), never when it only scrolls.
class ChartView : public QChartView {
    Q_OBJECT
public:
    explicit ChartView(Description d, QWidget* parent = nullptr);
    ~ChartView() override;

    const Description& description() const { return description_; }
    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const;

    // A fill that failed: the series stay empty and this hears the reason.
    // Errors never leave the view (it is filled from inside dataset events).
    std::function<void(const QString& message)> onFillError;

    // What the series show now, and how many fills there were.
    const Data& data() const { return data_; }
    int fillCount() const { return fills_; }
    // Reads the data source's dataset again and draws it.
    void refill();

private:
    class Link;
    Description description_;
    Data data_;
    int fills_ = 0;
    quint64 seen_ = 0;  // the dataset's content version the series show
    std::unique_ptr<Link> link_;
};

} // namespace chart
