// The report engine (report, output): bands over the records of a dataset,
// over the selected rows of its grid or over the lines of a text file, the
// record dialog that follows the records, and the cross-table pass and its
// tables. The break tests live in bands.cpp.
#include "calc/myexp.h"
#include "calc/mysys.h"
#include "controls/mydbctrls.h"
#include "platform/db/datasource.h"
#include "platform/db/rowselection.h"
#include "platform/rtl/formatting.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "runtime/document/mywap.h"
#include "runtime/document/scopeguard.h"
#include "runtime/reports/MyPrgres.h"
#include "runtime/reports/stringgrid.h"
#include "runtime/windows/textstyle.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <optional>
#include <vector>

namespace {

const QString kTotal = QStringLiteral("TOTAL");

// What a report keeps in card fields, as a report run inside one of its
// bands finds them; the inner report puts them back when it ends.
struct TReportState {
    TGrp* Grp = nullptr;
    QPointer<db::DataSet> DataSet;
    db::Bookmark SavePlace;
    int Level = 0;
    bands::KeyList CX, CY;
    std::unique_ptr<TStringGrid> Grid;
    int xTitle = 1, yTitle = 1, xWidth = 0, crRow = 0, crCol = 0;
    std::array<int, kTableSlots> yWidth{};
    QString zFormat;
    TMyDlg* MyDlg = nullptr;
};

// Each card field a report keeps, with its place in the saved state.
template <class F>
void eachField(TCard& c, TReportState& s, F&& f) {
    f(c.FGrp, s.Grp);
    f(c.DataSet, s.DataSet);
    f(c.SavePlace, s.SavePlace);
    f(c.Level, s.Level);
    f(c.CX, s.CX);
    f(c.CY, s.CY);
    f(c.Grid, s.Grid);
    f(c.xTitle, s.xTitle);
    f(c.yTitle, s.yTitle);
    f(c.xWidth, s.xWidth);
    f(c.crRow, s.crRow);
    f(c.crCol, s.crCol);
    f(c.yWidth, s.yWidth);
    f(c.zFormat, s.zFormat);
    f(c.MyDlg, s.MyDlg);
}

// The inner report starts with the settings of the cross table as they
// are, and with keys and a grid of its own.
TReportState takeState(TCard& c) {
    TReportState s;
    eachField(c, s, [](auto& field, auto& saved) { saved = std::move(field); });
    c.zFormat = s.zFormat;  // the one setting a move empties
    c.CX.clear();
    c.CY.clear();
    c.Grid = std::make_unique<TStringGrid>();
    return s;
}

void putState(TCard& c, TReportState& s) {
    eachField(c, s, [](auto& field, auto& saved) { field = std::move(saved); });
}

// The records a report walks and its moves between them: the rows of an
// open dataset, the selected rows of its grid in the selection's order, or
// no record at all (a dataset that is not open: the bands run once).
class Cursor {
public:
    Cursor(QPointer<db::DataSet> ds, std::vector<db::Bookmark> selection)
        : ds_(std::move(ds)), sel_(std::move(selection)) {}

    bool open() const { return ds_ && ds_->active(); }
    bool selected() const { return !sel_.empty(); }

    // To the first record; whether there is one.
    bool first() {
        if (!open())
            return true;
        index_ = 0;
        if (selected()) {
            ds_->gotoBookmark(sel_[0]);
            return true;
        }
        ds_->first();
        return !ds_->eof();
    }
    // To the next record; whether there is one. A dataset freed or closed
    // under the walk ends it.
    bool next() {
        if (!open())
            return false;
        ++index_;
        if (selected()) {
            const bool more = index_ < int(sel_.size());
            if (more)
                ds_->gotoBookmark(sel_[size_t(index_)]);
            return more;
        }
        ds_->next();
        return !ds_->eof();
    }
    // One record back, to the one just walked, and forward again.
    void back() {
        if (!open())
            return;
        if (selected())
            ds_->gotoBookmark(sel_[size_t(index_ - 1)]);
        else
            ds_->prior();
    }
    void forward() {
        if (!open())
            return;
        if (!selected())
            ds_->next();
        else if (index_ < int(sel_.size()))
            ds_->gotoBookmark(sel_[size_t(index_)]);
    }

private:
    QPointer<db::DataSet> ds_;
    std::vector<db::Bookmark> sel_;
    int index_ = 0;
};

// The record dialog over the report's dataset: one blue label and one
// data-aware text per name of the list, a missing field keeping its slot
// empty, measured in the document's font. The texts follow the current
// record through their links.
std::unique_ptr<TMyDlg> fieldDialog(TWap& wap, db::DataSource& source, const QString& names) {
    db::DataSet* ds = source.dataSet();
    auto dlg = std::make_unique<TMyDlg>();
    const QFont font = CardFont(wap.FontName, wap.FontSize);
    dlg->setFont(font);
    const QFontMetrics fm(font);
    const int zero = fm.horizontalAdvance(QStringLiteral("0"));
    const int line = fm.height() + 5;

    struct Slot {
        db::Field* field = nullptr;
        QString label;
    };
    std::vector<Slot> entries;
    int L = 0, V = 0;
    int pos = 1;
    QString name;
    while (pos > 0) {
        ScanToken(names, QStringLiteral(";"), pos, name);
        if (pos < 0 && name.isEmpty())
            break;
        Slot s;
        s.field = ds ? ds->findField(name) : nullptr;
        if (s.field) {
            s.label = s.field->displayName() + u':';
            L = std::max(L, fm.horizontalAdvance(s.label));
            V = std::max(V, zero * s.field->displayWidth());
        }
        entries.push_back(std::move(s));
    }

    int width = V + L + 20;
    if (width < 200)
        width = 160;
    const int height = line * int(entries.size()) + 70;
    dlg->setFixedSize(width, height);
    dlg->CancelButton->move((width - dlg->CancelButton->width()) / 2, height - dlg->CancelButton->height() - 35);

    for (size_t k = 0; k < entries.size(); ++k) {
        if (!entries[k].field)
            continue;
        const int top = line * int(k) + 5;
        auto* label = new QLabel(entries[k].label, dlg.get());
        label->setObjectName(QStringLiteral("Label%1").arg(k));
        label->setTextFormat(Qt::PlainText);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        label->setPalette(p);
        label->adjustSize();
        label->move(L + 5 - label->width(), top);
        auto* value = new controls::TDBText(dlg.get());
        value->setObjectName(QStringLiteral("Value%1").arg(k));
        value->setServices(wap.ControlServices());
        value->setDataSource(&source);
        value->setDataField(entries[k].field->fieldName());
        value->setAutoSize(true);
        value->setLeft(L + 5);
        value->setTop(top);
        value->setWidth(zero * entries[k].field->displayWidth() + 5);
    }
    if (const QScreen* screen = dlg->screen())
        dlg->move(screen->availableGeometry().center() - dlg->rect().center());
    return dlg;
}

// The cell text of the cross table's numbers.
QString cellNumber(const QString& cell, const QString& format) {
    if (format.isEmpty())
        return {};
    double value = 0;
    if (!rtl::TryStrToFloat(cell, value))
        return cell;  // a sum past the float range
    return rtl::Format(format, rtl::FormatArg::fromDouble(value));
}

} // namespace

void TCard::BuildGroups(xml::Node Node) {
    for (xml::Node child : Node.children()) {
        if (!child.isElement())
            continue;
        // A report in a band has groups and a page of its own, which it
        // takes when it runs.
        if (child.nameIs("report") || child.nameIs("output"))
            continue;
        if (child.nameIs("page")) {
            FWap->Pager = child;
        } else if (child.nameIs("group")) {
            TGrpItem& g = FGrp->Add();
            g.Tag = child;
            TakeLine(child);
            g.Line = FWap->CurrentLine();
            if (const std::optional<QString> change = child.attribute(QStringLiteral("change")))
                g.Exp = EV(*change);
            g.NP = child.hasAttribute(QStringLiteral("newpage"));
        }
        BuildGroups(child);
    }
}

void TCard::ParseGroupHeaders() {
    for (int i = 0; i + 1 < FGrp->Count(); ++i) {
        const TGrpItem& g = FGrp->GetItem(i);
        if (!g.PreChk)
            continue;
        Enable = true;
        if (g.NP && !g.Str.isEmpty()) {
            NewPage();
            Enable = true;
        }
        ParseBlock(g.Tag);
    }
}

void TCard::ParseRecord() {
    Enable = true;
    ParseBlock(FGrp->GetItem(FGrp->Count() - 1).Tag);
}

void TCard::ParseGroupFooters() {
    for (int i = FGrp->Count() - 2; i >= 0; --i) {
        const TGrpItem& g = FGrp->GetItem(i);
        if (!g.SufChk)
            continue;
        Enable = false;
        ParseBlock(g.Tag);
    }
}

void TCard::_report(xml::Node Node) {
    TWap& wap = *FWap;
    TWap::BusyScope busy(&wap);

    // A report inside a band of another works on fields of its own; the
    // enclosing report gets its own back when this one ends, also when a
    // band raises.
    std::optional<TReportState> outer;
    if (FGrp)
        outer = takeState(*this);
    const bool enable = Enable;
    std::unique_ptr<TGrp> groups;
    std::unique_ptr<db::DataSource> dialogSource;
    std::unique_ptr<TMyDlg> dialog;
    Finally leave([&] {
        MyDlg = nullptr;
        dialog.reset();
        dialogSource.reset();
        SetGrp(nullptr);
        groups.reset();
        if (outer)
            putState(*this, *outer);
        Enable = enable;
    });

    QString name, fields;
    Level = 0;
    CX.clear();
    CY.clear();
    TakeLine(Node);
    const int line = wap.CurrentLine();
    for (xml::Attribute a : Node.attributes()) {
        const std::string_view n = a.nameUtf8();
        if (n == "dataset") {
            name = EV(a.value());
        } else if (n == "dialog") {
            fields = EV(a.value());
        } else if (n == "rows") {
            wap.RowsPerPage = rtl::StrToInt(EV(a.value()));
            wap.RowCount = 0;
            wap.Evaluator->SetVar(QStringLiteral("LINE"), var::Variant(0));
        }
    }

    db::DataSet* found = GetTable(name);
    if (!found) {
        wap.FError = QStringLiteral("dataset not found: ") + name;
        if (IsNative())
            wap.Dialogs->message(wap.FError);
        else
            wap.HTML += QStringLiteral("<p>") + wap.FError + QStringLiteral("</p>");
        IsExit = true;
        return;
    }
    const QPointer<db::DataSet> ds(found);
    DataSet = ds;

    // The selected rows of the dataset's grid, in the grid's order.
    std::vector<db::Bookmark> selection;
    if (ds->active())
        if (const db::RowSelection* rows = db::rowSelectionOf(ds->tag)) {
            const int n = rows->selectedRowCount();
            selection.reserve(size_t(std::max(n, 0)));
            for (int i = 0; i < n; ++i)
                selection.push_back(rows->selectedRow(i));
        }
    if (!selection.empty())
        SavePlace = ds->getBookmark();
    const db::Bookmark saved = SavePlace;
    Cursor cursor(ds, selection);

    groups = std::make_unique<TGrp>(this);
    SetGrp(groups.get());
    BuildGroups(Node);
    if (FGrp->Count() == 0) {
        wap.SetCurrentLine(line);
        wap.msg(QStringLiteral("report without a group: nothing to run"));
        return;
    }

    const auto valueOf = [this](const TGrpItem& g) {
        FWap->SetCurrentLine(g.Line);
        var::Variant v;
        QString text;
        if (Expression(g.Exp, true, v))
            AppendValueText(text, v);
        return text;
    };
    const auto dialogUp = [this] { return MyDlg && MyDlg->isVisible(); };
    const auto stopped = [this] { return MyDlg && MyDlg->FStop; };

    const bool text = rtl::AnsiUpperCase(wap.IO) == u"I";
    bool more = text ? wap.UnreadLines() > 0 : cursor.first();
    if (more) {
        if (wap.FPlaform == TPlaform::Cli && !fields.isEmpty()) {
            dialogSource = std::make_unique<db::DataSource>();
            dialogSource->setDataSet(ds);
            dialog = fieldDialog(wap, *dialogSource, fields);
            MyDlg = dialog.get();
            MyDlg->FStop = false;
            // Application-modal, so that input reaches no other window
            // while the loop pumps all events for the dialog's sake.
            MyDlg->setWindowModality(Qt::ApplicationModal);
            MyDlg->show();
        }
        FGrp->Start(valueOf);
        ParsePrefix(Node);
        while (more) {
            busy.pump(dialogUp());
            if (FGrp->TestGroupHeaders(valueOf))
                ParseGroupHeaders();
            const int read = wap.CSVNO;
            ParseRecord();
            if (text) {
                more = wap.UnreadLines() > 0;
                if (more && wap.CSVNO == read) {
                    // Nothing would ever consume the lines left.
                    wap.SetCurrentLine(line);
                    wap.msg(QStringLiteral("report stopped: the record band read no line"));
                    more = false;
                }
            } else if (cursor.open()) {
                if (ds->state() == db::DataSetState::Edit || ds->state() == db::DataSetState::Insert)
                    ds->post();
                more = cursor.next();
                if (cursor.open() && FGrp->TestGroupFooters(valueOf)) {
                    cursor.back();
                    ParseGroupFooters();
                    cursor.forward();
                }
            } else {
                more = false;
            }
            if (stopped() && more) {
                // The closing footers run on the last record printed, not
                // on the one the walk moved on to.
                if (!text)
                    cursor.back();
                more = false;
            }
        }
        FGrp->InvertGroupFooters();
        ParseGroupFooters();
        ParseSuffix(Node);
    }
    const auto restorePlace = [&] {
        if (!selection.empty() && ds && ds->active())
            ds->gotoBookmark(saved);
    };
    restorePlace();
    if (!selection.empty())
        ds->freeBookmark(SavePlace);

    if (CX.isEmpty())
        return;

    // The cross pass: the keys sorted, the totals after them, the grid laid
    // out, and the record band run again over the records of the first
    // walk (a text-file report over an open dataset walks the dataset).
    CX.sort();
    CY.sort();
    CX.appendTotal(kTotal);
    CY.appendTotal(kTotal);
    TStringGrid& grid = *Grid;
    grid.Clear();
    grid.SetColCount(CX.count() + yTitle);
    grid.SetRowCount(CY.count() + xTitle);
    for (int i = 0; i < CX.count(); ++i)
        grid.SetCells(yTitle + i, 0, CX[i]);
    for (int i = 0; i < CY.count(); ++i) {
        const QString& key = CY[i];
        const QStringList pieces = key.sliced(key.lastIndexOf(u'#') + 1).split(u';');
        for (int j = 0; j < pieces.size() && j < yTitle; ++j)
            grid.SetCells(j, xTitle + i, pieces[j]);
    }
    Level = 1;
    more = cursor.first();
    while (more) {
        busy.pump(dialogUp());
        ParseRecord();
        more = cursor.next();
        if (cursor.open() && FGrp->TestGroupFooters(valueOf)) {
            cursor.back();
            ParseGroupFooters();
            cursor.forward();
        }
        if (stopped())
            more = false;
    }
    restorePlace();

    // The tables: crRow grid rows by crCol grid columns each, titles
    // included; a size that leaves no room for data takes all of them.
    const int rowsPer = crRow > xTitle ? crRow : CY.count() + xTitle;
    const int colsPer = crCol > yTitle ? crCol : CX.count() + yTitle;
    const QString crlf = QStringLiteral("\r\n");
    const QString blank = QStringLiteral("<p>&nbsp;</p>");
    const auto orBlank = [&](const QString& s) -> const QString& { return s.isEmpty() ? blank : s; };
    bool firstTable = true;
    for (int r = 0; r < CY.count(); r += rowsPer - xTitle) {
        for (int c = 0; c < CX.count(); c += colsPer - yTitle) {
            if (!firstTable)
                NewPage();
            firstTable = false;
            QString out;
            out += QStringLiteral(
                       "<table style=\"border-collapse: collapse\" bordercolor=\"175591\" border=\"1\" width=\"100%\">") +
                   crlf;
            out += QStringLiteral("<tr>") + crlf;
            for (int j = 0; j < yTitle; ++j) {
                const int w = j < kTableSlots ? yWidth[size_t(j)] : 0;
                if (w > 0)
                    out += QStringLiteral("<th width=\"") + QString::number(w) + QStringLiteral("\"><p>&nbsp;</p></th>");
                else
                    out += QStringLiteral("<th><p>&nbsp;</p></th>");
                out += crlf;
            }
            for (int g = yTitle + c; g <= colsPer + c - 1; ++g)
                out += QStringLiteral("<th width=\"") + QString::number(xWidth) + QStringLiteral("\">") +
                       orBlank(grid.Cells(g, 0)) + QStringLiteral("</th>") + crlf;
            out += QStringLiteral("</tr>") + crlf;
            for (int row = xTitle + r; row <= rowsPer + r - 1; ++row) {
                out += QStringLiteral("<tr>") + crlf;
                for (int j = 0; j < yTitle; ++j)
                    out += QStringLiteral("<th>") + orBlank(grid.Cells(j, row)) + QStringLiteral("</th>") + crlf;
                for (int g = yTitle + c; g <= colsPer + c - 1; ++g) {
                    const QString cell = grid.Cells(g, row);
                    out += QStringLiteral("<td align=\"right\">") +
                           (cell.isEmpty() ? blank : cellNumber(cell, zFormat)) + QStringLiteral("</td>") + crlf;
                }
                out += QStringLiteral("</tr>") + crlf;
            }
            out += QStringLiteral("</table>") + crlf;
            wap.HTML += out;
        }
    }
}

void TCard::ParsePrefix(xml::Node Node) {
    Enable = true;
    ParseBlock(Node);
}

void TCard::ParseSuffix(xml::Node Node) {
    Enable = false;
    ParseBlock(Node);
}
