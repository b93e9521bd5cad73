#include "platform/html/htmlhost.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <algorithm>

namespace html {

namespace {

// The resolution Qt takes for "screen" units (pictures, their sizes).
double qtScreenDpi() {
    static const int dpi = QPicture().logicalDpiY();
    return dpi > 0 ? dpi : CssPixelsPerInch;
}

} // namespace

// ---------------------------------------------------------------- page breaks

QString rewritePageBreaks(const QString& text, int* count) {
    static const QRegularExpression re(
        QStringLiteral("<div\\s+style\\s*=\\s*(\"|')\\s*page-break-after\\s*:\\s*always\\s*;?\\s*\\1\\s*>"
                       "\\s*</div\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    const QString marker = QStringLiteral("<div>") + QChar(PageBreakMarker) + QStringLiteral("</div>");
    QString out;
    out.reserve(text.size());
    int n = 0;
    qsizetype last = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += marker;
        last = m.capturedEnd();
        ++n;
    }
    out += QStringView(text).mid(last);
    if (count)
        *count = n;
    return out;
}

// ---------------------------------------------------------------- stray "<"

namespace {

bool opensMarkup(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '/' || u == '!' || u == '?';
}

// The end of the markup that starts at from ("<" followed by an opener):
// the index after its ">" (quotes in a tag respected, a comment to its
// "-->"), or the text's size when it is not closed.
qsizetype markupEnd(const QString& text, qsizetype from) {
    const qsizetype n = text.size();
    if (QStringView(text).mid(from, 4) == u"<!--") {
        const qsizetype end = text.indexOf(u"-->", from + 4);
        return end < 0 ? n : end + 3;
    }
    // A quote opens a value only right after "=" (blanks between).
    QChar quote;
    bool afterEquals = false;
    for (qsizetype i = from + 1; i < n; ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (afterEquals && (c == u'"' || c == u'\'')) {
            quote = c;
            afterEquals = false;
        } else if (c == u'>') {
            return i + 1;
        } else if (c == u'=') {
            afterEquals = true;
        } else if (!c.isSpace()) {
            afterEquals = false;
        }
    }
    return n;
}

} // namespace

namespace {

// The element a tag at from names, when it is one of those the repair
// follows: "table", "tr", "td" or "th", with end set for an end tag.
enum class TableTag { None, Table, Row, Cell };

TableTag tableTagAt(const QString& text, qsizetype from, bool* end) {
    qsizetype i = from + 1;
    *end = i < text.size() && text.at(i) == u'/';
    if (*end)
        ++i;
    qsizetype j = i;
    while (j < text.size() && text.at(j).isLetter())
        ++j;
    if (j < text.size() && !text.at(j).isSpace() && text.at(j) != u'>' && text.at(j) != u'/')
        return TableTag::None;  // a longer name, such as "p11<tr"
    const QStringView name = QStringView(text).mid(i, j - i);
    if (name.compare(u"table", Qt::CaseInsensitive) == 0)
        return TableTag::Table;
    if (name.compare(u"tr", Qt::CaseInsensitive) == 0)
        return TableTag::Row;
    if (name.compare(u"td", Qt::CaseInsensitive) == 0 || name.compare(u"th", Qt::CaseInsensitive) == 0)
        return TableTag::Cell;
    return TableTag::None;
}

} // namespace

QString repairMarkupForQt(const QString& text) {
    const qsizetype n = text.size();
    QString out;
    qsizetype copied = 0;
    auto put = [&](qsizetype upTo, QStringView what) {
        if (out.isNull())
            out.reserve(n + 16);
        out += QStringView(text).mid(copied, upTo - copied);
        out += what;
        copied = upTo;
    };
    std::vector<bool> rowOpen;  // per open table
    for (qsizetype i = text.indexOf(u'<'); i >= 0 && i < n; i = text.indexOf(u'<', i)) {
        if (i + 1 >= n || !opensMarkup(text.at(i + 1))) {
            put(i, u"&lt;");
            copied = ++i;
            continue;
        }
        bool end = false;
        switch (tableTagAt(text, i, &end)) {
        case TableTag::Table:
            if (!end)
                rowOpen.push_back(false);
            else if (!rowOpen.empty())
                rowOpen.pop_back();
            break;
        case TableTag::Row:
            if (!rowOpen.empty())
                rowOpen.back() = !end;
            break;
        case TableTag::Cell:
            if (!end && !rowOpen.empty() && !rowOpen.back()) {
                put(i, u"<tr>");
                rowOpen.back() = true;
            }
            break;
        case TableTag::None:
            break;
        }
        i = markupEnd(text, i);
    }
    if (out.isNull())
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

// ---------------------------------------------------------------- geometry and records

PageGeometry PageGeometry::of(const QPrinter& printer) {
    PageGeometry g;
    g.paper = printer.pageLayout().fullRect(QPageLayout::Inch).size();
    return g;
}

QSizeF PageRecords::pageSize() const { return geometry_.paper * CssPixelsPerInch; }

void PageRecords::play(QPainter& painter, int index) const {
    const QPicture& pic = pages_.at(size_t(index));
    // A picture plays scaled from Qt's screen resolution to the device's;
    // undo that, so that the painter's own coordinates are the CSS pixels.
    const QPaintDevice* dev = painter.device();
    painter.save();
    painter.scale(double(pic.logicalDpiX()) / dev->logicalDpiX(),
                  double(pic.logicalDpiY()) / dev->logicalDpiY());
    painter.drawPicture(0, 0, pic);
    painter.restore();
}

// ---------------------------------------------------------------- the document

class HtmlHost::Document : public QTextDocument {
public:
    ImageRequest request;
    bool importing = false;  // requests during setHtml would see Qt's parsed URLs
    QHash<QUrl, QString> sources;      // address as Qt resolves it -> as written
    QHash<QString, QVariant> images;  // by address as written; a null QVariant: no picture

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (type != QTextDocument::ImageResource || importing)
            return {};
        const auto written = sources.constFind(name);
        const QString src = written != sources.cend() ? *written : name.toString();
        const auto known = images.constFind(src);
        if (known != images.cend())
            return *known;
        QVariant result;
        if (request) {
            const QByteArray bytes = request(src);
            QImage img = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
            if (!img.isNull()) {
                // Qt sizes a picture in screen pixels and scales those to the
                // layout's 96 per inch; one picture pixel is one CSS pixel.
                img.setDevicePixelRatio(CssPixelsPerInch / qtScreenDpi());
                result = img;
            }
        }
        images.insert(src, result);
        return result;
    }
};

HtmlHost::HtmlHost() : layoutDevice_(std::make_unique<QImage>(1, 1, QImage::Format_RGB32)),
                       doc_(std::make_unique<Document>()) {
    // Text is measured at 96 dots per inch whatever the screen says.
    layoutDevice_->setDotsPerMeterX(3780);
    layoutDevice_->setDotsPerMeterY(3780);
    doc_->documentLayout()->setPaintDevice(layoutDevice_.get());
    doc_->setUseDesignMetrics(true);
    doc_->setUndoRedoEnabled(false);  // nothing is ever undone here
    QFont font(QStringLiteral("Times New Roman"), 12);
    font.setStyleHint(QFont::Serif);
    doc_->setDefaultFont(font);
}

HtmlHost::~HtmlHost() = default;

QTextDocument& HtmlHost::document() { return *doc_; }

void HtmlHost::setImageRequest(ImageRequest request) {
    doc_->request = std::move(request);
    doc_->images.clear();
}

void HtmlHost::clear() {
    html_.clear();
    doc_->clear();
    doc_->sources.clear();
    doc_->images.clear();
    records_.pages_.clear();
    laidOut_ = false;
}

void HtmlHost::load(const QString& text) {
    clear();
    html_ = text;
    int breaks = 0;
    doc_->importing = true;
    doc_->setHtml(rewritePageBreaks(repairMarkupForQt(text), &breaks));
    doc_->importing = false;
    if (breaks > 0)
        markPageBreaks();
    // Qt hands image requests a parsed URL; keep the address as written.
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                const QString name = f.toImageFormat().name();
                doc_->sources.insert(doc_->baseUrl().resolved(QUrl(name)), name);
            }
        }
}

void HtmlHost::markPageBreaks() {
    const QChar marker(PageBreakMarker);
    // One edit block: the layout hears of the changes once, not after each.
    QTextCursor edit(doc_.get());
    edit.beginEditBlock();
    for (QTextBlock b = doc_->begin(); b.isValid();) {
        const QString t = b.text();
        const qsizetype at = t.indexOf(marker);
        if (at < 0) {
            b = b.next();
            continue;
        }
        const int pos = b.position();
        QTextCursor c(doc_.get());
        if (at > 0 || (t.size() > 1 && t[1] == marker)) {
            // The break starts a block of its own (a second one right after it as well).
            c.setPosition(pos + int(at > 0 ? at : 1));
            c.insertBlock();
            b = doc_->findBlock(at > 0 ? pos + int(at) + 1 : pos);
            continue;
        }
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        QTextBlockFormat f = c.blockFormat();
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        if (t.size() == 1) {
            // An empty block at the top of the new page: as flat as it gets.
            f.setLineHeight(0, QTextBlockFormat::FixedHeight);
            f.setTopMargin(0);
            f.setBottomMargin(0);
            QTextCharFormat tiny;
            tiny.setFontPointSize(1);
            c.setBlockCharFormat(tiny);
        }
        c.setBlockFormat(f);
        b = doc_->findBlock(pos);  // the same block: more text of it may hold a break
        if (b.text().indexOf(marker) < 0)
            b = b.next();
    }
    edit.endEditBlock();
}

bool HtmlHost::paginate(const PageGeometry& page, const Progress& progress) {
    records_.pages_.clear();
    records_.geometry_ = page;
    laidOut_ = false;
    if (progress && !progress(0))
        return false;
    const QSizeF size = records_.pageSize();
    doc_->setPageSize(size);
    doc_->setDocumentMargin(page.margin * CssPixelsPerInch);
    const int n = doc_->pageCount();
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, Qt::black);
    for (int i = 0; i < n; ++i) {
        QPicture pic;
        {
            QPainter p(&pic);
            const QRectF rect(0, i * size.height(), size.width(), size.height());
            p.translate(0, -rect.top());
            p.setClipRect(rect);
            ctx.clip = rect;
            doc_->documentLayout()->draw(&p, ctx);
        }
        records_.pages_.push_back(std::move(pic));
        if (progress && !progress(i + 1))
            return false;
    }
    laidOut_ = true;
    return true;
}

PrintResult HtmlHost::print(QPrinter& printer, int fromPage, int toPage, const Progress& progress) {
    PrintResult r;
    const PageGeometry page = PageGeometry::of(printer);
    if (!laidOutFor(page)) {
        if (!paginate(page, progress)) {
            r.cancelled = true;
            return r;
        }
    }
    const int first = std::max(1, fromPage), last = std::min(toPage, records_.count());
    if (first > last)
        return r;
    QPainter p;
    if (!p.begin(&printer)) {
        r.error = QStringLiteral("The printer \"%1\" cannot be opened")
                      .arg(printer.outputFileName().isEmpty() ? printer.printerName()
                                                              : printer.outputFileName());
        return r;
    }
    // Drawing starts at the paper's corner whether or not the printer says it can print there.
    QPointF origin;
    if (!printer.fullPage())
        origin = -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft();
    const double scale = printer.resolution() / CssPixelsPerInch;
    // Where the printer cannot make copies itself, the document goes out again.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    bool firstSheet = true;
    for (int c = 0; c < copies && !r.cancelled && r.error.isEmpty(); ++c) {
        for (int i = first; i <= last; ++i) {
            if (progress && !progress(i)) {
                r.cancelled = true;
                break;
            }
            if (!firstSheet && !printer.newPage()) {
                r.error = QStringLiteral("The printer refused page %1").arg(i);
                break;
            }
            firstSheet = false;
            p.save();
            p.translate(origin);
            p.scale(scale, scale);
            records_.play(p, i - 1);
            p.restore();
            ++r.printed;
        }
    }
    p.end();
    return r;
}

} // namespace html
