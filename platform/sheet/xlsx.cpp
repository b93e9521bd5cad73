#include "platform/sheet/xlsx.h"

#include <QFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

namespace sheet {

// Turns the model into libxlsxwriter calls. The library keeps every cell in
// memory until workbook_close (constant_memory mode is off: it would lose merges).
class XlsxWriter {
public:
    XlsxWriter(const Workbook& book, lxw_workbook* wb) : book_(book), wb_(wb) {}

    void writeAll() {
        std::vector<lxw_worksheet*> sheets;
        for (const auto& s : book_.sheets_) {
            lxw_worksheet* ws = workbook_add_worksheet(wb_, s->name().toUtf8().constData());
            if (!ws) {
                fail(QStringLiteral("the sheet name \"%1\" is refused").arg(s->name()));
                return;
            }
            sheets.push_back(ws);
        }
        for (size_t i = 0; i < sheets.size(); ++i)
            writeSheet(*book_.sheets_[i], sheets[i]);
        worksheet_activate(sheets[size_t(book_.active_)]);
    }

    const QString& error() const { return error_; }

private:
    void fail(const QString& what) {
        if (error_.isEmpty())
            error_ = what;
    }

    void check(lxw_error err, const Worksheet& s, const QString& what) {
        if (err != LXW_NO_ERROR)
            fail(QStringLiteral("%1 of sheet \"%2\": %3")
                     .arg(what, s.name(), QString::fromUtf8(lxw_strerror(err))));
    }

    lxw_format* makeFormat(const Style& s) {
        lxw_format* f = workbook_add_format(wb_);
        if (!s.fontName.isEmpty())
            format_set_font_name(f, s.fontName.toUtf8().constData());
        if (s.fontSize > 0)
            format_set_font_size(f, s.fontSize);
        if (s.bold)
            format_set_bold(f);
        switch (s.hAlign) {
        case HAlign::General: break;
        case HAlign::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
        case HAlign::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
        case HAlign::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
        }
        switch (s.vAlign) {
        case VAlign::Bottom: break;  // the default
        case VAlign::Center: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
        case VAlign::Top: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
        }
        if (s.borders)
            format_set_border(f, LXW_BORDER_THIN);
        return f;
    }

    lxw_format* formatFor(uint32_t id) {
        if (id == 0)
            return nullptr;
        if (formats_.size() <= id)
            formats_.resize(book_.styleCount(), nullptr);
        if (!formats_[id])
            formats_[id] = makeFormat(book_.styleOf(id));
        return formats_[id];
    }

    // A cell without a format of its own in a row that has one would take the
    // row's format; an explicit default format keeps it plain.
    lxw_format* plainFormat() {
        if (!plain_)
            plain_ = workbook_add_format(wb_);
        return plain_;
    }

    // Rows that need set_row: an explicit height, or the format of the area
    // layers over them (the cells of an area that were never written still
    // show that format when typed into).
    std::map<int, lxw_format*> rowFormats(const Worksheet& s) {
        std::map<int, lxw_format*> formats;
        if (s.layers_.empty())
            return formats;
        std::set<int> cuts;
        for (const auto& l : s.layers_) {
            cuts.insert(l.area.top - 1);
            cuts.insert(l.area.bottom);
        }
        for (auto it = cuts.begin(); std::next(it) != cuts.end(); ++it) {
            const int from = *it, to = *std::next(it);  // rows [from, to)
            Style st;
            bool any = false;
            for (const auto& l : s.layers_)
                if (l.area.top - 1 <= from && l.area.bottom >= to) {
                    l.patch.applyTo(st);
                    any = true;
                }
            if (!any)
                continue;
            if (st == Style{})
                continue;
            auto& f = rowStyles_[st];
            if (!f)
                f = makeFormat(st);
            for (int r = from; r < to; ++r)
                formats[r] = f;
        }
        return formats;
    }

    void writeSheet(const Worksheet& s, lxw_worksheet* ws) {
        for (const auto& [col, width] : s.columns_.sizes())
            check(worksheet_set_column(ws, lxw_col_t(col), lxw_col_t(col), width, nullptr), s,
                  QStringLiteral("the width of column %1").arg(col + 1));

        const std::map<int, lxw_format*> rowFmt = rowFormats(s);
        {
            std::set<int> rows;
            for (const auto& [r, h] : s.rowAxis_.sizes())
                rows.insert(r);
            for (const auto& [r, f] : rowFmt)
                rows.insert(r);
            for (int r : rows) {
                const auto h = s.rowAxis_.explicitSize(r);
                const auto f = rowFmt.find(r);
                check(worksheet_set_row(ws, lxw_row_t(r), h ? *h : LXW_DEF_ROW_HEIGHT,
                                        f == rowFmt.end() ? nullptr : f->second),
                      s, QStringLiteral("row %1").arg(r + 1));
            }
        }

        for (const Area& m : s.merges()) {
            const Worksheet::CellRec* anchor = s.find(m.top - 1, m.left - 1);
            check(worksheet_merge_range(ws, lxw_row_t(m.top - 1), lxw_col_t(m.left - 1),
                                        lxw_row_t(m.bottom - 1), lxw_col_t(m.right - 1), "",
                                        anchor ? formatFor(anchor->style) : nullptr),
                  s, QStringLiteral("the merge %1").arg(areaText(m)));
        }

        for (const auto& [r, cells] : s.rows_) {
            const bool rowHasFormat = !rowFmt.empty() && rowFmt.count(r);
            for (const Worksheet::CellRec& c : cells) {
                lxw_format* f = formatFor(c.style);
                if (!f && rowHasFormat)
                    f = plainFormat();
                const auto row = lxw_row_t(r);
                const auto col = lxw_col_t(c.col);
                lxw_error err = LXW_NO_ERROR;
                switch (c.kind) {
                case CellValue::Kind::Empty:
                    if (f)
                        err = worksheet_write_blank(ws, row, col, f);
                    break;
                case CellValue::Kind::Text: {
                    uint32_t len;
                    const char* text = book_.textData(c.text, len);
                    err = worksheet_write_string(ws, row, col, text, f);
                    break;
                }
                case CellValue::Kind::Number:
                    err = worksheet_write_number(ws, row, col, c.number, f);
                    break;
                case CellValue::Kind::Boolean:
                    err = worksheet_write_boolean(ws, row, col, c.boolean ? 1 : 0, f);
                    break;
                }
                if (err != LXW_NO_ERROR)
                    check(err, s, QStringLiteral("cell %1").arg(areaText(Area{r + 1, c.col + 1, r + 1, c.col + 1})));
            }
        }

        for (const Picture& p : s.pictures_)
            writePicture(s, ws, p);

        const PageSetup& page = s.page_;
        if (page.orientation == Orientation::Landscape)
            worksheet_set_landscape(ws);
        if (page.printScale != 100)
            worksheet_set_print_scale(ws, uint16_t(page.printScale));
        if (page.centerHorizontally)
            worksheet_center_horizontally(ws);
        if (page.centerVertically)
            worksheet_center_vertically(ws);
        worksheet_set_margins(ws, page.leftMargin / 72, page.rightMargin / 72, page.topMargin / 72,
                              page.bottomMargin / 72);
        // The header and footer calls ignore a margin of 0; the fields take any value.
        ws->margin_header = page.headerMargin / 72;
        ws->margin_footer = page.footerMargin / 72;
    }

    void writePicture(const Worksheet& s, lxw_worksheet* ws, const Picture& p) {
        const auto px = [](double points) { return int64_t(std::llround(points / 0.75)); };
        auto [col, xOff] = s.columns_.locate(px(p.left));
        auto [row, yOff] = s.rowAxis_.locate(px(p.top));
        col = std::min(col, MaxColumns - 1);
        row = std::min(row, MaxRows - 1);
        lxw_image_options opt{};
        opt.x_offset = xOff;
        opt.y_offset = yOff;
        // The library sizes a PNG by its pHYs: 3780 dots per metre reads as
        // 96.012 dpi, which would shrink the picture by a hair.
        constexpr double readDpi = 3780 * 0.0254;
        const double fix = readDpi / 96;
        opt.x_scale = double(std::max<int64_t>(1, px(p.width))) / std::max(1, p.pixels.width()) * fix;
        opt.y_scale = double(std::max<int64_t>(1, px(p.height))) / std::max(1, p.pixels.height()) * fix;
        check(worksheet_insert_image_buffer_opt(
                  ws, lxw_row_t(row), lxw_col_t(col),
                  reinterpret_cast<const unsigned char*>(p.png.constData()), size_t(p.png.size()),
                  &opt),
              s, QStringLiteral("a picture"));
    }

    const Workbook& book_;
    lxw_workbook* wb_;
    std::vector<lxw_format*> formats_;  // by style id, made on first use
    std::unordered_map<Style, lxw_format*, Workbook::StyleHash> rowStyles_;
    lxw_format* plain_ = nullptr;
    QString error_;
};

SaveResult writeXlsx(const Workbook& book, const QString& path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        return {QStringLiteral("cannot start the workbook \"%1\"").arg(path)};
    XlsxWriter writer(book, wb);
    writer.writeAll();
    errno = 0;
    const lxw_error err = workbook_close(wb);  // frees wb in every case
    if (!writer.error().isEmpty())
        return {writer.error()};
    if (err != LXW_NO_ERROR) {
        QString reason = QString::fromUtf8(lxw_strerror(err));
        if (errno != 0)
            reason += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return {QStringLiteral("cannot write \"%1\": %2").arg(path, reason)};
    }
    return {};
}

} // namespace sheet
