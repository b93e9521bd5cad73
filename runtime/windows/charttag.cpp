// The chart tag (dbchart): pie and bar series of a dataset, live on a card
// window, or a JPEG picture in HTML output.
#include "runtime/document/mywap.h"

#include "calc/mysys.h"
#include "platform/chart/chart.h"
#include "platform/component/component.h"
#include "platform/jpeg/jpeg.h"
#include "platform/rtl/sysutils.h"
#include "runtime/output/JPEGImageList.h"
#include "runtime/windows/myfrm.h"
#include "runtime/windows/newcontrol.h"

#include <QPointer>

namespace {

// The legend positions `legendaligment` names, compared exactly; any other
// text leaves the default.
void readLegend(const QString& v, chart::LegendAlignment& legend) {
    if (v == u"left")
        legend = chart::LegendAlignment::Left;
    else if (v == u"right")
        legend = chart::LegendAlignment::Right;
    else if (v == u"top")
        legend = chart::LegendAlignment::Top;
    else if (v == u"bottom")
        legend = chart::LegendAlignment::Bottom;
}

// A size is taken when it is above 0; a text that is no integer raises.
void readSize(const QString& v, int& size) {
    const int n = rtl::StrToInt(v);
    if (n > 0)
        size = n;
}

} // namespace

chart::Description TCard::ReadChart(xml::Node Node) {
    const bool native = IsNative();
    chart::Description d;
    if (!native) {
        d.background = Qt::white;
        DS.clear();
    }
    int width = d.size.width(), height = d.size.height();
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "id")
            d.name = std::move(v);
        else if (a == "view3d")
            d.view3D = true;  // present with any value, "false" too
        else if (a == "title")
            d.title = std::move(v);
        else if (a == "foot")
            d.foot = std::move(v);
        else if (a == "width")
            readSize(v, width);
        else if (a == "height")
            readSize(v, height);
        else if (!native && a == "dataset")
            DS = std::move(v);
        else if (!native && a == "legendaligment")
            readLegend(v, d.legend);
    });
    d.size = QSize(width, height);
    if (!native)
        if (db::DataSet* ds = GetTable(DS))
            DataSet = ds;

    for (xml::Node c : Node.children()) {
        if (!c.isElement())
            continue;
        chart::Series s;
        if (c.nameIs("pieseries")) {
            s.kind = chart::SeriesKind::Pie;
            if (!native) {
                // A picture's pie: out of the legend, round, turned by 85
                // degrees, with darker sides, placed marks and a shadow.
                s.showInLegend = false;
                s.circled = s.dark3D = s.autoMarkPosition = s.shadow = true;
                s.rotationAngle = 85;
            }
            ReadAttributes(c, 0, [&](std::string_view a, QString v) {
                if (a == "xlabelsource")
                    s.labelField = std::move(v);
                else if (!native && a == "showinlegend")
                    s.showInLegend = true;
                else if (!native && a == "explodebiggest")
                    s.explodeBiggest = rtl::StrToInt(v);
            });
            for (xml::Node values : c.children())
                if (values.isElement() && values.nameIs("pievalues"))
                    ReadAttributes(values, 0, [&](std::string_view a, QString v) {
                        if (a == "valuesource")
                            s.valueField = std::move(v);
                    });
        } else if (c.nameIs("barseries")) {
            s.kind = chart::SeriesKind::Bar;
            if (!native)
                s.showInLegend = false;
            ReadAttributes(c, 0, [&](std::string_view a, QString v) {
                if (a == "xlabelsource")
                    s.labelField = std::move(v);
                else if (!native && a == "showinlegend")
                    s.showInLegend = true;
            });
            for (xml::Node list : c.children()) {
                if (!list.isElement())
                    continue;
                if (list.nameIs("xvalue"))
                    ReadAttributes(list, 0, [&](std::string_view a, QString v) {
                        if (a == "name")
                            s.xValuesName = std::move(v);
                    });
                else if (list.nameIs("yvalue"))
                    ReadAttributes(list, 0, [&](std::string_view a, QString v) {
                        if (a == "name")
                            s.yValuesName = std::move(v);
                        else if (a == "valuesource")
                            s.valueField = std::move(v);
                    });
            }
        } else {
            continue;
        }
        d.series.push_back(std::move(s));
    }
    // What follows (the data, the picture) reports under the tag's own line.
    TakeLine(Node);
    return d;
}

void TCard::_dbchart(xml::Node Node) {
    chart::Description d = ReadChart(Node);
    if (IsNative()) {
        const int line = FWap->CurrentLine();
        if (!WindowTag("dbchart"))
            return;
        const QString name = d.name;
        auto* view = newControl<chart::ChartView>(NEO, RecordPanel, name, std::move(d));
        // The chart fills again at every change of its dataset, inside the
        // operation that changed it: a bad field is told once, under the
        // tag's line, and never raised into that operation.
        view->onFillError = [wap = QPointer<TWap>(FWap), line, told = false](const QString& message) mutable {
            if (!wap || told)
                return;
            told = true;
            const int was = wap->CurrentLine();
            wap->SetCurrentLine(line);
            wap->ShowError(message);
            wap->SetCurrentLine(was);
        };
        view->setDataSource(Sources[size_t(SL)]);
        Pen.placeChart(layout::widgetItem(view), *Measurer, FLabelFont);
        return;
    }

    // The picture's chart has no owner: its name is only checked.
    {
        QObject unowned;
        component::setName(&unowned, d.name);
    }
    const chart::Data data = chart::fill(d, DataSet);
    QString error;
    const TJPEGImage picture = TJPEGImage::FromImage(chart::render(d, data), jpeg::PictureQuality, &error);
    if (picture.Empty())
        throw ERuntimeError(error);
    if (FWap->FPlaform == TPlaform::Srv) {
        const QString file = FWap->WriteServerPicture(picture.Data(), QStringLiteral(".jpg"));
        FWap->HTML += QStringLiteral("<img border=\"0\" src=\"") + SessionList().value(u"image") + u'\\' + file +
                      QStringLiteral("\"/>");
    } else {
        const int number = FWap->FImages->Add(picture);
        FWap->HTML += QStringLiteral("<img border=\"0\" src=\"") + TCustomJPEGImageList::NameOf(number) +
                      QStringLiteral(".jpg\"/>");
    }
}

void TCard::AlignLoneCharts() {
    if (!NEO)
        return;
    for (chart::ChartView* view : NEO->findChildren<chart::ChartView*>()) {
        QWidget* panel = view->parentWidget();
        if (panel && panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size() == 1)
            AlignClient(panel, view, 0);
    }
}
