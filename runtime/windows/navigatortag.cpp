// The navigator tag (navigator, dbnavigator): the data navigator on a card
// window, bound to the card's current data source, with its hints in the
// session's language; in any other output a pager of page links.
#include "runtime/document/mywap.h"

#include "calc/mysys.h"
#include "controls/mydbctrls.h"
#include "platform/db/dataset.h"
#include "platform/variant/variant.h"
#include "runtime/windows/myfrm.h"
#include "runtime/windows/newcontrol.h"

#include <algorithm>

namespace {

using controls::TDBNavigator;

// The twelve hints in button order for the session value LANGUAGE ("en",
// "tw", "cn", compared exactly); anything else is English.
QStringList navigatorHints(const QString& language) {
    if (language == u"tw")
        return {QStringLiteral("首筆"), QStringLiteral("上筆"), QStringLiteral("下筆"), QStringLiteral("末筆"),
                QStringLiteral("新增"), QStringLiteral("刪除"), QStringLiteral("編輯"), QStringLiteral("儲存"),
                QStringLiteral("取消"), QStringLiteral("更新"), QStringLiteral("要求"), QStringLiteral("尋找")};
    if (language == u"cn")
        return {QStringLiteral("首笔"), QStringLiteral("上笔"), QStringLiteral("下笔"), QStringLiteral("末笔"),
                QStringLiteral("新增"), QStringLiteral("删除"), QStringLiteral("编辑"), QStringLiteral("储存"),
                QStringLiteral("取消"), QStringLiteral("更新"), QStringLiteral("要求"), QStringLiteral("寻找")};
    return {QStringLiteral("First"),  QStringLiteral("Prior"),  QStringLiteral("Next"),  QStringLiteral("Last"),
            QStringLiteral("Insert"), QStringLiteral("Delete"), QStringLiteral("Edit"),  QStringLiteral("Post"),
            QStringLiteral("Cancel"), QStringLiteral("Refresh"), QStringLiteral("Apply"), QStringLiteral("Find")};
}

// An attribute read as the value model reads a text as an integer.
int variantInteger(const QString& text) { return var::Variant(text).toInt(); }

// The pager of `count` records, `line` to a page (above 0), on `page`:
// the counts, then the pages of the link window, the current one plain.
// The window is up to twenty pages around the current one, cut at the
// first and the last page.
QString pagerText(int count, int page, int line) {
    // In 64 bits: a page or line near the integer limits must not wrap.
    const qint64 pages = (qint64(count) + line - 1) / line;
    QString out = QStringLiteral("[共 %1 筆資料, 頁 %2 之 %3] ").arg(count).arg(page).arg(pages);
    qint64 first = 0;
    if (qint64(page) - 11 > 0)
        first = qint64(page) - 11;
    if (pages < qint64(page) + 10)
        first = pages - 20;
    const qint64 last = std::min({first + 20, qint64(count), pages});
    for (qint64 k = std::max<qint64>(1, first + 1); k <= last; ++k) {
        const QString n = QString::number(k);
        if (k == page)
            out += n + QStringLiteral("\r\n");
        else
            out += QStringLiteral("<a href=\"?pg=") + n + QStringLiteral("\">") + n + QStringLiteral("</a>\r\n");
    }
    return out;
}

} // namespace

void TCard::_navigator(xml::Node Node) {
    const bool native = IsNative();
    QString dataset;
    int page = 0, line = 0;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        // `datasource` is accepted and has no effect: the bar always takes
        // the card's current data source.
        if (native)
            return;
        if (a == "dataset")
            dataset = std::move(v);
        else if (a == "page")
            page = variantInteger(v);
        else if (a == "line")
            line = variantInteger(v);
    });

    if (native) {
        if (!WindowTag("navigator"))
            return;
        auto* nav = newControl<TDBNavigator>(NEO, RecordPanel, QString());
        TDBNavigator::TNavButtonSet buttons = nav->visibleButtons();
        if (FWap->FDriver == u"DBX")
            buttons |= TDBNavigator::bit(TDBNavigator::nbApplyUpdates);
        buttons |= TDBNavigator::bit(TDBNavigator::nbCancelUpdates);
        nav->setVisibleButtons(buttons);
        nav->setDataSource(Sources[size_t(SL)]);
        nav->setHints(navigatorHints(SessionList().value(u"LANGUAGE")));
        nav->setShowHint(true);
        nav->setFlat(true);
        nav->SetBounds(nav->x(), nav->y(), 560, 40);
        nav->setServices(FWap->ControlServices());
        // The bar stays on the line at its cut width.
        Pen.placeControl(layout::Kind::Navigator, layout::widgetItem(nav));
        return;
    }

    db::DataSet* ds = dataset.isEmpty() ? nullptr : GetTable(dataset);
    if (!ds)
        return;
    if (line <= 0) {
        FWap->msg(QStringLiteral("navigator: line must be a positive number"));
        return;
    }
    // Counted, not walked: the dataset stays on its record and runs no
    // scroll blocks. A closed one fails as a first move would.
    if (!ds->active())
        db::raise(QString::fromLatin1(db::msg::DataSetClosed));
    FWap->HTML += pagerText(ds->recordCount(), page, line);
}
