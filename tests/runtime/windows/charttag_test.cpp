// The chart tag: the chart an element describes, its picture in HTML output
// on the desktop and on the server platform, and the live chart on a card
// window.
#include "calc/mysys.h"
#include "calc/services.h"
#include "common/files.h"
#include "platform/chart/chart.h"
#include "platform/jpeg/jpeg.h"
#include "platform/rtl/sysutils.h"
#include "platform/strings/stringlist.h"
#include "runtime/cardfixture.h"
#include "runtime/output/JPEGImageList.h"
#include "runtime/windows/myfrm.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPieSeries>
#include <QPieSlice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using cardtest::deck;
using cardtest::Doc;
using cardtest::raised;
using chart::LegendAlignment;

// Sales by region, open on its first record, registered as "T".
struct Sales {
    // The order of the rows matters to the tests: "B" is the second record and so the second slice
    // of the pie. The three amounts add up to 100.
    std::shared_ptr<qktest::MemTable> table = [] {
        auto t = qktest::MemTable::make("label:s20,amount:f");
        t->add({"A", 10});
        t->add({"B", 30});
        t->add({"C", 60});
        return t;
    }();
    // Declared after the table because members are initialised in that order and the data set is
    // built from it.
    qktest::TableDataSet ds{table};
    // Clears itself when the document dies first, as happens where closing a window frees the
    // document while this object is still in scope.
    QPointer<TWap> wap;
    explicit Sales(TWap& in) : wap(&in) {
        ds.open();
        // The document keeps the address of the data set, so this object must not be moved and has
        // to withdraw the entry before it goes.
        in.DataSets.addObject(QStringLiteral("T"), &ds);
    }
    ~Sales() {
        if (wap)
            if (const int i = wap->DataSets.indexOfObject(&ds); i >= 0)
                wap->DataSets.remove(i);
    }
};

// The field names are those of the Sales table, so this series fits any chart that reads from it.
const QString kPie = QStringLiteral(
    "<pieseries xlabelsource=\"label\"><pievalues valuesource=\"amount\"/></pieseries>");

// ---- the description ------------------------------------------------------------------

// Reads the first element of a function block that the card registers but
// never runs, in the mode of `device`.
struct ReadDoc : Doc {
    Sales sales{wap};
    TCard* c = nullptr;
    xml::Node element(const QString& markup, const char* device) {
        load(deck("<function id=\"f\">" + markup + "</function>"));
        wap.Run();
        c = card("c");
        // Set after the run and just before the element is read, so the mode under test governs
        // only the reading and not the run that registered the card.
        c->FDevice = QString::fromLatin1(device);
        // Text and comments in front of the element are passed over. Markup without any element
        // gives an empty node.
        for (xml::Node n : c->FindFunction("f").children())
            if (n.isElement())
                return n;
        return {};
    }
    chart::Description read(const QString& markup, const char* device) {
        const xml::Node n = element(markup, device);
        return c->ReadChart(n);
    }
};

TEST(ChartTag, TheDescriptionFromTheElement) {
    // One reading of a chart element. The check also receives the card and the sales data, because
    // reading a chart can change the card's own DS and DataSet and not only fill the description.
    struct Case {
        const char* what;
        const char* device;
        const char* markup;
        std::function<void(const chart::Description&, const TCard&, const Sales&)> check;
    };
    // The device decides how much is read. Under "WAP", the native mode, the legend position and
    // the dataset attribute are passed over and the background stays unset; the other devices used
    // here are those of charts drawn as pictures.
    const Case cases[] = {
        {"legend bottom", "SUB", "<dbchart legendaligment=\"bottom\"/>",
         [](auto& d, auto&, auto&) { EXPECT_EQ(d.legend, LegendAlignment::Bottom); }},
        {"legend names compare exactly", "SUB", "<dbchart legendaligment=\"Bottom\"/>",
         [](auto& d, auto&, auto&) { EXPECT_EQ(d.legend, LegendAlignment::Right); }},
        {"legend left, top", "PRV", "<dbchart legendaligment=\"left\"/>",
         [](auto& d, auto&, auto&) { EXPECT_EQ(d.legend, LegendAlignment::Left); }},
        {"a picture is white, a window's chart takes the window's colour", "XLS", "<dbchart/>",
         [](auto& d, auto&, auto&) { EXPECT_EQ(d.background, QColor(Qt::white)); }},
        {"native: no dataset, no legend position", "WAP", "<dbchart dataset=\"T\" legendaligment=\"bottom\"/>",
         [](auto& d, auto& c, auto&) {
             EXPECT_EQ(d.legend, LegendAlignment::Right);
             // The loop puts "before" into DS ahead of the reading, so finding it here proves that
             // the attribute was not stored in this mode.
             EXPECT_EQ(c.DS, "before");
             EXPECT_EQ(c.DataSet, nullptr);
             EXPECT_FALSE(d.background.isValid());
         }},
        {"HTML: the dataset named is the card's", "SUB", "<dbchart dataset=\"T\"/>",
         [](auto&, auto& c, auto& s) {
             EXPECT_EQ(c.DS, "T");
             EXPECT_EQ(c.DataSet, &s.ds);
         }},
        {"HTML: DS starts empty", "SUB", "<dbchart/>", [](auto&, auto& c, auto&) { EXPECT_EQ(c.DS, ""); }},
        {"view3d present, even false", "SUB", "<dbchart view3d=\"false\"/>",
         [](auto& d, auto&, auto&) { EXPECT_TRUE(d.view3D); }},
        {"view3d absent", "WAP", "<dbchart/>", [](auto& d, auto&, auto&) { EXPECT_FALSE(d.view3D); }},
        {"name, title, foot interpolated", "SUB", "<dbchart id=\"c$(1+1)\" title=\"T $(2*3)\" foot=\"f\"/>",
         [](auto& d, auto&, auto&) {
             // Expressions inside the attributes are worked out while reading: "c$(1+1)" becomes
             // "c2" and "T $(2*3)" becomes "T 6".
             EXPECT_EQ(d.name, "c2");
             EXPECT_EQ(d.title, "T 6");
             EXPECT_EQ(d.foot, "f");
         }},
        {"sizes above 0", "SUB", "<dbchart width=\"320\" height=\"200\"/>",
         [](auto& d, auto&, auto&) { EXPECT_EQ(d.size, QSize(320, 200)); }},
        {"sizes of 0 or less keep the default", "WAP", "<dbchart width=\"0\" height=\"-5\"/>",
         [](auto& d, auto&, auto&) { EXPECT_EQ(d.size, QSize(400, 250)); }},
        {"the later pievalues wins", "SUB",
         "<dbchart><pieseries xlabelsource=\"label\"><pievalues valuesource=\"a\"/>"
         "<pievalues valuesource=\"amount\"/></pieseries></dbchart>",
         [](auto& d, auto&, auto&) {
             ASSERT_EQ(d.series.size(), 1u);
             EXPECT_EQ(d.series[0].kind, chart::SeriesKind::Pie);
             EXPECT_EQ(d.series[0].labelField, "label");
             EXPECT_EQ(d.series[0].valueField, "amount");
         }},
        {"HTML pie: legend and explode read; the picture's pie looks", "SUB",
         "<dbchart><pieseries showinlegend=\"\" explodebiggest=\"20\"/><pieseries/></dbchart>",
         [](auto& d, auto&, auto&) {
             ASSERT_EQ(d.series.size(), 2u);
             // Being present is enough: the attribute is empty and still turns the legend on. The
             // second series lacks it and stays out of the legend.
             EXPECT_TRUE(d.series[0].showInLegend);
             EXPECT_EQ(d.series[0].explodeBiggest, 20);
             EXPECT_FALSE(d.series[1].showInLegend);
             EXPECT_EQ(d.series[1].rotationAngle, 85);
             EXPECT_TRUE(d.series[1].circled && d.series[1].dark3D && d.series[1].shadow &&
                         d.series[1].autoMarkPosition);
         }},
        {"native pie: legend and explode not read", "WAP",
         "<dbchart><pieseries showinlegend=\"\" explodebiggest=\"20\"/></dbchart>",
         [](auto& d, auto&, auto&) {
             ASSERT_EQ(d.series.size(), 1u);
             // The native default is the opposite of the picture's: a pie is in the legend without
             // being asked, so true here does not come from the attribute.
             EXPECT_TRUE(d.series[0].showInLegend);
             EXPECT_EQ(d.series[0].explodeBiggest, 0);
             EXPECT_EQ(d.series[0].rotationAngle, 0);
             EXPECT_FALSE(d.series[0].circled);
         }},
        {"bars and their value lists", "SUB",
         "<dbchart><barseries xlabelsource=\"m\" showinlegend=\"x\"><xvalue name=\"Month\"/>"
         "<yvalue name=\"Total\" valuesource=\"amt\"/></barseries><barseries/></dbchart>",
         [](auto& d, auto&, auto&) {
             ASSERT_EQ(d.series.size(), 2u);
             const chart::Series& s = d.series[0];
             // The labels come from the series' own attribute and the values from yvalue, while
             // xvalue gives just a name to its list. The second, bare series shows that the legend
             // flag is read for each series separately.
             EXPECT_EQ(s.kind, chart::SeriesKind::Bar);
             EXPECT_EQ(s.labelField, "m");
             EXPECT_EQ(s.valueField, "amt");
             EXPECT_EQ(s.xValuesName, "Month");
             EXPECT_EQ(s.yValuesName, "Total");
             EXPECT_TRUE(s.showInLegend);
             EXPECT_FALSE(d.series[1].showInLegend);
         }},
        {"other children and attributes are ignored", "SUB",
         "<dbchart colour=\"red\" dataset=\"nosuch\"><lineseries xlabelsource=\"x\"/><!-- c -->"
         "<pieseries colour=\"x\" xlabelsource=\"label\"><yvalue valuesource=\"no\"/>"
         "<pievalues valuesource=\"amount\" name=\"n\"/></pieseries>text</dbchart>",
         [](auto& d, auto& c, auto&) {
             // Only the pie counts: the line series adds nothing, and the yvalue inside the pie
             // does not replace the field that pievalues names.
             ASSERT_EQ(d.series.size(), 1u);
             EXPECT_EQ(d.series[0].valueField, "amount");
             EXPECT_EQ(d.title, "");
             EXPECT_EQ(c.DataSet, nullptr);  // an unknown dataset leaves it
         }},
    };
    for (const Case& c : cases) {
        ReadDoc doc;
        const xml::Node n = doc.element(QString::fromUtf8(c.markup), c.device);
        // Known starting values, set after the element was fetched because the run before it works
        // on the same card. A check can then tell a value left alone from one that was written.
        doc.c->DS = QStringLiteral("before");
        doc.c->DataSet = nullptr;
        const chart::Description d = doc.c->ReadChart(n);
        SCOPED_TRACE(c.what);
        c.check(d, *doc.c, doc.sales);
        // Holds for all the cases, so unknown children, attributes and data set names are skipped
        // without a line in the log.
        EXPECT_TRUE(doc.log.lines().isEmpty());
    }
}

TEST(ChartTag, NumbersThatAreNoIntegersRaiseTheConversionError) {
    // The second value is a number, but not a whole one, and fails like plain text does. The third
    // shows that the attributes of a series are converted as strictly as those of the chart.
    for (const char* markup : {"<dbchart width=\"wide\"/>", "<dbchart height=\"1.5\"/>",
                               "<dbchart><pieseries explodebiggest=\"x\"/></dbchart>"}) {
        ReadDoc doc;
        bool conversion = false;
        try {
            doc.read(QString::fromUtf8(markup), "SUB");
        } catch (const rtl::EConvertError& e) {
            conversion = e.message().endsWith("is not a valid integer value");
        }
        EXPECT_TRUE(conversion) << markup;
    }
}

// ---- pictures on the desktop -----------------------------------------------------------

struct HtmlDoc : Doc {
    Sales sales{wap};
    QString run(const QString& body) {
        load(deck(body));
        return wap.Run();
    }
    // Counts from 0, while the names in the HTML count from 1: picture(0) is the one written as
    // wap::001.jpg.
    QByteArray picture(int index) {
        TJPEGImage jpeg;
        wap.FImages->GetJPEG(index, jpeg);
        return jpeg.Data();
    }
};

// The colours that cover a fair part of the picture, apart from white and
// greys, in bins coarse enough to absorb the JPEG's noise.
int colourfulBins(const QImage& image, int least) {
    std::map<int, int> bins;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // White, greys and the pale fringes of edges have nearly equal channels. A pixel such
            // as (200, 190, 180) has a spread of 20 and is passed over.
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) < 40)
                continue;
            // Each channel is cut into steps of 48, giving 0 to 5, and the three steps become the
            // digits of the key. The colour (255, 100, 30) falls into bin 520.
            ++bins[(c.red() / 48) * 100 + (c.green() / 48) * 10 + c.blue() / 48];
        }
    int n = 0;
    // A colour counts once its bin holds at least `least` pixels, which keeps out the few mixed
    // pixels along the edges of the slices.
    for (const auto& [bin, count] : bins)
        n += count >= least;
    return n;
}

TEST(ChartTag, AnHtmlChartIsAJpegInTheRunsPictureList) {
    HtmlDoc d;
    const QString html = d.run("<dbchart dataset=\"T\" width=\"320\" height=\"200\">" + kPie + "</dbchart>");
    EXPECT_EQ(html, "<img border=\"0\" src=\"wap::001.jpg\"/>");
    ASSERT_EQ(d.wap.FImages->Count(), 1);
    const QByteArray bytes = d.picture(0);
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("FFD8FFE000104A46494600"))) << bytes.left(11).toHex().constData();
    const QImage image = jpeg::decode(bytes);
    // Decodes the stored bytes, so it is the picture itself that has the size asked for and not
    // merely its description.
    ASSERT_EQ(image.size(), QSize(320, 200));
    EXPECT_GE(colourfulBins(image, 150), 3);  // three slices, each in its colour
    EXPECT_TRUE(d.log.lines().isEmpty());
}

TEST(ChartTag, NumbersOfPicturesKeepRisingAcrossTheCardsOfARun) {
    Doc d;
    // The second card sits one element down, so the run starts it too.
    const QString text = QStringLiteral(
        "<wml>\n<card id=\"a\" type=\"SUB\"><dbchart/></card>\n"
        "<group><card id=\"b\" type=\"SUB\"><dbchart/></card></group>\n</wml>");
    d.load(text);
    // The number goes on from one card to the next within the run; starting again at 001 would
    // make both tags point to the same picture.
    EXPECT_EQ(d.wap.Run(), "<img border=\"0\" src=\"wap::001.jpg\"/><img border=\"0\" src=\"wap::002.jpg\"/>");
    EXPECT_EQ(d.wap.FImages->Count(), 2);
}

TEST(ChartTag, AKnownDatasetStaysTheCardsAnUnknownOneLeavesIt) {
    HtmlDoc d;
    d.run("<dbchart dataset=\"T\"/><dbchart dataset=\"nosuch\"/>");
    TCard* c = d.card("c");
    // After the second tag the two fields differ on purpose: DS holds the name last asked for,
    // while DataSet still holds the last one that was found.
    EXPECT_EQ(c->DataSet, &d.sales.ds);
    EXPECT_EQ(c->DS, "nosuch");
    EXPECT_EQ(d.wap.FImages->Count(), 2);
}

TEST(ChartTag, ABadFieldEndsTheRunWithTheDataLayersError) {
    // A label field that does not exist in a pie, and a value field that does not exist in a bar
    // chart.
    for (const char* series : {"<pieseries xlabelsource=\"zz\"><pievalues valuesource=\"amount\"/></pieseries>",
                               "<barseries xlabelsource=\"label\"><yvalue valuesource=\"zz\"/></barseries>"}) {
        HtmlDoc d;
        d.load(deck("\n<dbchart dataset=\"T\">" + QString::fromUtf8(series) + "</dbchart>"));
        EXPECT_EQ(raised([&] { d.wap.Run(); }), "Field 'zz' not found") << series;
        EXPECT_EQ(d.wap.CurrentLine(), 3);  // the tag's line
        // The run ended before the picture was stored, so neither a picture nor a tag pointing to
        // one is left.
        EXPECT_EQ(d.wap.FImages->Count(), 0);
        EXPECT_EQ(d.wap.HTML, "");
    }
}

TEST(ChartTag, AChartWithoutDataIsEmptyAndDrawsAlike) {
    HtmlDoc d;
    // The series names its fields, but the chart has no data set to look them up in, and so there
    // is no error either.
    d.run("<dbchart>" + kPie + "</dbchart><dbchart>" + kPie + "</dbchart>");
    ASSERT_EQ(d.wap.FImages->Count(), 2);
    EXPECT_EQ(d.picture(0), d.picture(1));
    const QImage image = jpeg::decode(d.picture(0));
    ASSERT_EQ(image.size(), QSize(400, 250));
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 240;
    EXPECT_EQ(ink, 0);  // no sample values: nothing drawn
}

TEST(ChartTag, TheClipboardKeepsWhatTheUserCopied) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("keep");
    // Makes sure that the clipboard works here at all before the run, so a failure later on can be
    // put down to the chart.
    ASSERT_EQ(clipboard->text(), "keep");
    HtmlDoc d;
    d.run("<dbchart dataset=\"T\">" + kPie + "</dbchart>");
    EXPECT_EQ(d.wap.FImages->Count(), 1);
    EXPECT_EQ(clipboard->text(), "keep");
    EXPECT_FALSE(clipboard->mimeData()->hasImage());
}

// ---- pictures on the server platform ---------------------------------------------------

struct ServerDoc : HtmlDoc {
    QTemporaryDir dir;
    // The session list is shared by the whole process. It is copied while the members are
    // initialised, before the constructor body changes it, and the destructor puts it back so that
    // the next test does not inherit the folder.
    strings::StringList savedSession = SessionList();
    calc::ScopedServices clock{[] {
        calc::Services s = calc::Services::defaults();
        // The clock stands still at 12:34:56.789. Those digits become the file name, 123456789,
        // and since time never moves on, each further picture with the same extension needs a
        // suffix.
        s.now = [] { return QDateTime(QDate(2024, 5, 6), QTime(12, 34, 56, 789)); };
        return s;
    }()};
    ServerDoc(const QString& image, bool folder) {
        wap.FPlaform = TPlaform::Srv;
        // Gives the document a place inside the temporary directory. The picture folder named in
        // the session is looked up relative to it.
        wap.FFileName = dir.filePath("deck.wml");
        // An empty argument leaves the session's value as it is. The other argument creates "img"
        // alone, so a test that uses a deeper folder makes its own.
        if (!image.isEmpty())
            SessionList().setValue("image", image);
        if (folder)
            QDir(dir.path()).mkpath("img");
    }
    ~ServerDoc() { SessionList() = savedSession; }
};

TEST(ChartTag, OnTheServerThePictureIsAFileInTheImageFolder) {
    ServerDoc d("img", true);
    const QString html = d.run("<dbchart dataset=\"T\">" + kPie + "</dbchart><dbchart/>");
    // The tag uses a backslash between folder and file name, while the file is found on disk under
    // the same folder with the system's separator.
    EXPECT_EQ(html, "<img border=\"0\" src=\"img\\123456789.jpg\"/><img border=\"0\" src=\"img\\123456789_2.jpg\"/>");
    const QByteArray first = testsupport::readFile(d.dir.filePath("img/123456789.jpg"));
    const QByteArray second = testsupport::readFile(d.dir.filePath("img/123456789_2.jpg"));
    EXPECT_EQ(jpeg::decode(first).size(), QSize(400, 250));
    EXPECT_NE(first, second);  // the second chart did not overwrite the first
    // The pictures went straight to disk; the list that serves the desktop's wap:: names stays
    // empty.
    EXPECT_EQ(d.wap.FImages->Count(), 0);
}

TEST(ChartTag, ServerPictureNames) {
    ServerDoc d("img\\charts", false);
    QDir(d.dir.path()).mkpath("img/charts");
    EXPECT_EQ(d.wap.WriteServerPicture("a", ".jpg"), "123456789.jpg");
    EXPECT_EQ(d.wap.WriteServerPicture("b", ".jpg"), "123456789_2.jpg");
    EXPECT_EQ(d.wap.WriteServerPicture("c", ".bmp"), "123456789.bmp");  // whole names count
    // The earlier .bmp did not use up a number: among the .jpg names this is the third, hence _3.
    EXPECT_EQ(d.wap.WriteServerPicture("d", ".jpg"), "123456789_3.jpg");
    EXPECT_EQ(testsupport::readFile(d.dir.filePath("img/charts/123456789_2.jpg")), "b");

    ServerDoc plain("", false);
    // The value set for the first document is still in the shared list, because the constructor
    // leaves it alone for an empty argument. It is emptied here so that the document's own folder
    // is used.
    SessionList().setValue("image", "");
    EXPECT_EQ(plain.wap.WriteServerPicture("e", ".jpg"), "123456789.jpg");
    EXPECT_TRUE(QFile::exists(plain.dir.filePath("123456789.jpg")));  // the document's folder
}

TEST(ChartTag, OnTheServerAMissingFolderEndsTheRun) {
    ServerDoc d("img", false);
    d.load(deck("<dbchart/>"));
    const QString error = raised([&] { d.wap.Run(); });
    EXPECT_TRUE(error.startsWith("Cannot create file \"" + d.dir.filePath("img/123456789.jpg") + "\"")) << error.toStdString();
    EXPECT_FALSE(QDir(d.dir.filePath("img")).exists());  // not created
}

// ---- native charts -----------------------------------------------------------------------

struct WindowDoc : Doc {
    // Destroyed before the document in the base class, so the data set can still be withdrawn from
    // it.
    Sales sales{wap};
    WindowDoc() {
        windows.answer = RunHost::Close::Ok;
        wap.FontName = QStringLiteral("DejaVu Sans");
        wap.FontSize = 10;
    }
    void run(const QString& body) {
        // The body sits inside a data source bound to "T", which is where the charts get their
        // records; they do not name a data set themselves.
        load(deck("<datasource name=\"s\" dataset=\"T\">" + body + "</datasource>", "title=\"Sales\""));
        wap.Run();
    }
    // Runs the body; `look` sees the modal window while it is up, and its
    // one chart.
    void runLooking(const QString& body, const std::function<void(QWidget*, chart::ChartView*)>& look);
};

// Returns a chart only if the window has exactly one. None and several both give null, so the
// callers' checks also catch a chart built twice.
chart::ChartView* viewIn(QWidget* window) {
    const QList<chart::ChartView*> views = window->findChildren<chart::ChartView*>();
    return views.size() == 1 ? views[0] : nullptr;
}

void WindowDoc::runLooking(const QString& body, const std::function<void(QWidget*, chart::ChartView*)>& look) {
    // Without this flag a window that never came up would skip every check in `look` and still
    // pass.
    bool looked = false;
    windows.look = [&](QWidget* window) {
        looked = true;
        chart::ChartView* view = viewIn(window);
        ASSERT_NE(view, nullptr);
        look(window, view);
    };
    run(body);
    EXPECT_TRUE(looked);
}

QPieSeries* pieOf(chart::ChartView* view) {
    for (QAbstractSeries* s : view->chart()->series())
        if (auto* pie = qobject_cast<QPieSeries*>(s))
            return pie;
    return nullptr;
}

// True when all sampled pixels have the colour of the top left corner. Every second pixel in both
// directions is read, which is enough to find a drawn pie or a title.
bool blank(QWidget* w) {
    const QImage image = w->grab().toImage();
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

QRect rectIn(QWidget* w, QWidget* panel) { return QRect(w->mapTo(panel, QPoint(0, 0)), w->size()); }

TEST(ChartTagGui, AChartAfterALabelTakesALineOfItsOwnAtItsSize) {
    WindowDoc d;
    const QFontMetrics fm(CardFont("DejaVu Sans", 10));
    const int w = fm.horizontalAdvance("Name:"), h = fm.height();
    d.runLooking("Name:<dbchart id=\"sales\" width=\"300\" height=\"200\">" + kPie + "</dbchart>",
                 [&](QWidget* window, chart::ChartView* view) {
                     TCard* c = d.card("c");
                     // The SP entries pack a size as height * 10000 + width, so 200 high and 300
                     // wide gives 2000300. The BR between the label and the chart is the line
                     // break that puts the chart on a line of its own.
                     EXPECT_EQ(c->Pen.markers.lines(), QStringList({QString("SP=%1").arg(h * 10000 + w), "LABEL=",
                                                                    "BR=", "SP=2000300", "DBCHART="}));
                     // The pen has moved down by the label's line and the chart's, each with a gap
                     // of 2. With a font height of 16 that is 18 + 202 = 220.
                     EXPECT_EQ(c->Pen.DY, (h + 2) + (200 + 2));
                     QWidget* panel = qobject_cast<TMyForm*>(window)->RecordPanel();
                     QLabel* label = panel->findChild<QLabel*>();
                     ASSERT_NE(label, nullptr);
                     EXPECT_EQ(view->objectName(), "sales");
                     EXPECT_EQ(rectIn(view, panel), QRect(0, h + 2, 300, 200));
                     EXPECT_TRUE(label->isVisible());
                     EXPECT_FALSE(rectIn(label, panel).intersects(rectIn(view, panel)));
                     EXPECT_TRUE(view->isVisible());
                     EXPECT_EQ(pieOf(view)->count(), 3);
                     EXPECT_FALSE(blank(view));
                 });
    EXPECT_TRUE(d.log.lines().isEmpty());
}

TEST(ChartTagGui, AChartAloneFillsTheRecordPanel) {
    WindowDoc d;
    d.runLooking("<dbchart width=\"300\" height=\"200\">" + kPie + "</dbchart>",
                 [&](QWidget* window, chart::ChartView* view) {
                     // As the only control the chart gives up its own size for the panel's. Its
                     // width and height still matter as the least room the window provides.
                     EXPECT_EQ(view->geometry(), qobject_cast<TMyForm*>(window)->RecordPanel()->rect());
                     EXPECT_GE(view->width(), 300);
                     EXPECT_FALSE(blank(view));
                 });
}

TEST(ChartTagGui, PostingRefillsTheChartMovingDoesNot) {
    WindowDoc d;
    d.runLooking("<dbchart>" + kPie + "</dbchart>", [&](QWidget*, chart::ChartView* view) {
        // Building the window has already filled the chart, so the checks compare against this
        // count and not against 0.
        const int fills = view->fillCount();
        db::DataSet& ds = d.sales.ds;
        ds.next();
        ds.last();
        ds.prior();
        // Goes back to the first record, so that moving by one below lands on "B", the record to
        // be changed.
        ds.first();
        EXPECT_EQ(view->fillCount(), fills);
        ds.moveBy(1);
        ds.edit();
        ds.fieldByName("amount")->setAsFloat(45);
        ds.post();
        // Editing and setting the field cause no refill by themselves; the post causes exactly
        // one.
        EXPECT_EQ(view->fillCount(), fills + 1);
        QPieSeries* pie = pieOf(view);
        ASSERT_NE(pie, nullptr);
        ASSERT_EQ(pie->count(), 3);
        EXPECT_EQ(pie->slices()[1]->value(), 45);
        EXPECT_EQ(pie->slices()[1]->label(), "B");
        ds.remove();
        // The series is fetched again and not taken from `pie`, because a refill may have replaced
        // it. Removing the current record, "B", leaves two slices.
        EXPECT_EQ(pieOf(view)->count(), 2);
    });
}

TEST(ChartTagGui, AMissingFieldIsToldOnceAndTheChartStaysEmpty) {
    WindowDoc d;
    d.runLooking("\n<dbchart><pieseries xlabelsource=\"zz\"><pievalues valuesource=\"amount\"/></pieseries></dbchart>",
                 [&](QWidget*, chart::ChartView* view) {
                     EXPECT_EQ(pieOf(view)->count(), 0);
                     const int fills = view->fillCount();
                     // Moves the document to another line before the refill. A second report, or
                     // one made with the current line, would show up as 000007 in the log compared
                     // below.
                     d.wap.SetCurrentLine(7);
                     d.sales.ds.refresh();
                     // The refresh did try to fill again, so the single log line is not due to the
                     // chart having stopped listening.
                     EXPECT_GT(view->fillCount(), fills);
                     EXPECT_EQ(pieOf(view)->count(), 0);
                 });
    EXPECT_EQ(d.log.lines(), QStringList({"000003=Field 'zz' not found"}));
    EXPECT_EQ(d.shown(), QStringList({"error: Field 'zz' not found"}));
}

TEST(ChartTagGui, ANameTheWindowHasAlreadyFailsTheBuild) {
    WindowDoc d;
    // Names are compared without regard to case, so "X" clashes with "x", and the message gives
    // the later spelling.
    EXPECT_EQ(raised([&] { d.run("<dbchart id=\"x\"/><dbchart id=\"X\"/>"); }), "A component named X already exists");
    EXPECT_EQ(raised([&] { d.run("<dbchart id=\"1x\"/>"); }), "'1x' is not a valid component name");
    HtmlDoc html;
    // A chart made for a picture has its name checked by the same rule, though it belongs to no
    // window.
    EXPECT_EQ(raised([&] { html.run("<dbchart id=\"a b\"/>"); }), "'a b' is not a valid component name");
    EXPECT_EQ(raised([&] { html.run("<dbchart id=\"x\"/><dbchart id=\"x\"/>"); }), "");  // no owner: no clash
}

TEST(ChartTagGui, AnMdiFrameLogsTheChartAndIgnoresIt) {
    WindowDoc d;
    // Loads the deck directly, since the fixture's own run would wrap the chart in a data source
    // and leave the card an ordinary window.
    d.load(deck("<dbchart/>", "type=\"MDI\""));
    d.wap.Run();
    EXPECT_EQ(d.log.lines(), QStringList({"000002=dbchart ignored: the card has no window for controls"}));
    ASSERT_NE(d.card("c")->NEO, nullptr);
    EXPECT_EQ(viewIn(d.card("c")->NEO), nullptr);
    d.card("c")->NEO->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An NDI window whose only control is a chart: the chart follows the
// window's size, and closing the window frees its chart, data source and
// document (run under AddressSanitizer too).
TEST(ChartTagGui, AnNdiChartFollowsItsWindowAndGoesWithIt) {
    cardtest::MdiFrame mdi;
    ASSERT_NE(mdi.frame, nullptr);
    TWap* child = mdi.newDocument();
    QPointer<TWap> alive(child);
    child->FontName = QStringLiteral("DejaVu Sans");
    child->FontSize = 10;
    // Stays in scope longer than the document it registers with, which is freed by the close
    // below. Its destructor then finds the document gone and does nothing.
    Sales sales(*child);
    child->LoadFromString(deck("<datasource name=\"s\" dataset=\"T\"><dbchart width=\"300\" height=\"200\">" + kPie +
                               "</dbchart></datasource>",
                               "title=\"Chart\""));
    child->Run();
    TMyForm* form = mdi.onlyForm();
    ASSERT_NE(form, nullptr);
    QMdiSubWindow* sub = form->SubWindow();
    QPointer<chart::ChartView> view = viewIn(form);
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view->geometry(), form->RecordPanel()->rect());
    // Resizes the child window and not the form, as dragging its border would, so the new size has
    // to pass through the form and its panel down to the chart.
    sub->resize(sub->size() + QSize(120, 80));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->size(), form->RecordPanel()->size());
    EXPECT_GE(view->width(), 300 + 120);
    EXPECT_FALSE(blank(view));

    form->CloseWindow();
    // No event loop is running here, so the deferred deletes have to be sent by hand before the
    // pointers can be expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(view.isNull());
    sales.ds.refresh();  // nothing left listens
}

} // namespace
