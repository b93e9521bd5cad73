#pragma once
// The HTML host of print and preview cards: the run's HTML laid out in a
// QTextDocument, cut into printer pages and recorded once. Printing replays
// the recorded pages on a QPrinter; the preview shows the same records, so
// both give the same pages.
#include <QByteArray>
#include <QPicture>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QTextDocument;

namespace html {

// The encoded picture (any format Qt reads) for the address an <img> names,
// as written in the HTML; empty bytes give the viewer no picture.
using ImageRequest = std::function<QByteArray(const QString& src)>;

// Called with 0 before the layout starts ("formatting") and with the page
// number of each page as it is recorded or printed; answering false stops.
using Progress = std::function<bool(int page)>;

// The sheet the pages are laid out for.
struct PageGeometry {
    QSizeF paper{8.27, 11.69};  // inches, as the paper lies (landscape is wider than tall)
    double margin = 0.7;        // inches, each side
    // The paper of a printer in its current orientation.
    static PageGeometry of(const QPrinter& printer);
    bool operator==(const PageGeometry&) const = default;
};

// Pages are laid out in CSS pixels, 96 to the inch of the paper.
inline constexpr double CssPixelsPerInch = 96;

// Each laid-out page once, in CSS pixels of the whole paper (margins included).
class PageRecords {
public:
    int count() const { return int(pages_.size()); }
    const PageGeometry& geometry() const { return geometry_; }
    QSizeF pageSize() const;  // CSS pixels
    // Plays page index (0-based) in the painter's current coordinates, taken
    // as CSS pixels: scale the painter to the device before.
    void play(QPainter& painter, int index) const;

private:
    friend class HtmlHost;
    PageGeometry geometry_;
    std::vector<QPicture> pages_;
};

struct PrintResult {
    int printed = 0;  // pages sent to the printer, copies counted
    bool cancelled = false;
    QString error;
    bool ok() const { return error.isEmpty() && !cancelled; }
};

class HtmlHost {
public:
    HtmlHost();
    ~HtmlHost();
    HtmlHost(const HtmlHost&) = delete;
    HtmlHost& operator=(const HtmlHost&) = delete;

    void setImageRequest(ImageRequest request);

    // Empties the viewer: no text, no pages.
    void clear();
    // Loads the HTML (no base address). The document gets a copy in which
    // every page break the text holds starts a page; the text itself is not changed.
    void load(const QString& html);
    const QString& html() const { return html_; }
    QTextDocument& document();

    // Lays the document out for the page and records each page once. False
    // when progress stopped it; the pages recorded until then stay.
    bool paginate(const PageGeometry& page, const Progress& progress = {});
    const PageRecords& pages() const { return records_; }
    // Every page is recorded, for this paper (a stopped layout is not).
    bool laidOutFor(const PageGeometry& page) const { return laidOut_ && records_.geometry() == page; }

    // Prints pages fromPage to toPage (1-based, both included, cut to the
    // pages there are). Pages recorded for another paper are laid out again
    // for the printer's first.
    PrintResult print(QPrinter& printer, int fromPage = 1, int toPage = 99999,
                      const Progress& progress = {});

private:
    class Document;
    void markPageBreaks();

    QString html_;
    std::unique_ptr<QImage> layoutDevice_;
    std::unique_ptr<Document> doc_;
    PageRecords records_;
    bool laidOut_ = false;
};

// The HTML with every empty page-break division (the markup a run writes
// for a new page) replaced by a marker paragraph that the host turns into a
// page break of its own. Qt's importer moves such a division's break onto
// the following block, and loses it before a table.
QString rewritePageBreaks(const QString& html, int* count = nullptr);

// The HTML as an HTML reader takes it, in the two places where Qt's
// importer goes astray: a "<" that opens no markup (not followed by a
// letter, "/", "!" or "?") is written "&lt;", since it is text (Qt takes it
// for a tag and drops what follows: "qty<10" shows "qty"); and a cell of a
// table whose row is not open gets its "<tr>" (Qt's document, built from
// such cells closed by "</tr>", takes time doubling with each of them).
QString repairMarkupForQt(const QString& html);

// The character that marks a break in the rewritten text (private use, so
// no page writes it).
inline constexpr char16_t PageBreakMarker = 0xE000;

} // namespace html
