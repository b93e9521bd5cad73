#include "platform/sheet/workbook.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <cstring>

namespace sheet {

namespace {

constexpr double DefaultColumnWidth = 8.43;  // characters
constexpr double DefaultRowHeight = 15;      // points
constexpr size_t TextBlockBytes = size_t(1) << 20;

// Column and row sizes in pixels as the spreadsheet program draws them with
// its default font (maximum digit width 7 px, 5 px of padding).
int columnPixels(double chars) {
    if (chars < 1)
        return int(chars * 12 + 0.5);
    return int(chars * 7 + 0.5) + 5;
}

int rowPixels(double points) { return int(points * 4.0 / 3.0 + 1e-9); }

double toPoints(int64_t pixels) { return double(pixels) * 0.75; }

} // namespace

std::optional<double> plainDecimalNumber(QStringView t) {
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    const qsizetype intStart = i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
        ++i;
    const qsizetype intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && t[intStart] == u'0'))
        return std::nullopt;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        const qsizetype fracStart = i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
            ++i;
        if (i == fracStart)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    // Only ASCII digits, sign and point are left: convert them directly.
    char buf[64];
    std::string big;
    char* chars = buf;
    if (t.size() >= qsizetype(sizeof buf)) {
        big.resize(size_t(t.size()));
        chars = big.data();
    }
    for (qsizetype k = 0; k < t.size(); ++k)
        chars[k] = char(t[k].unicode());
    const char* begin = chars + (chars[0] == '+' ? 1 : 0);
    double v = 0;
    const auto [end, ec] = std::from_chars(begin, chars + t.size(), v);
    if (ec != std::errc() || end != chars + t.size() || !std::isfinite(v))
        return std::nullopt;  // too large for a number: it stays text
    return v == 0 ? 0.0 : v;  // "-0" is 0
}

// ---------------------------------------------------------------- detail

void detail::StylePatch::applyTo(Style& s) const {
    if (fontName)
        s.fontName = *fontName;
    if (fontSize)
        s.fontSize = *fontSize;
    if (bold)
        s.bold = *bold;
    if (hAlign)
        s.hAlign = *hAlign;
    if (vAlign)
        s.vAlign = *vAlign;
    if (borders)
        s.borders = true;
}

void detail::Axis::grow(int index) {
    size_t n = std::max<size_t>(tree_.size(), 64);
    while (n <= size_t(index))
        n *= 2;
    if (n == tree_.size())
        return;
    delta_.resize(n, 0);
    tree_.assign(n, 0);
    // Linear Fenwick build.
    for (size_t i = 0; i < n; ++i) {
        tree_[i] += delta_[i];
        const size_t parent = i | (i + 1);
        if (parent < n)
            tree_[parent] += tree_[i];
    }
}

void detail::Axis::set(int index, double size, int pixels) {
    sizes_[index] = size;
    if (size_t(index) >= tree_.size())
        grow(index);
    const int32_t d = pixels - default_;
    const int64_t change = int64_t(d) - delta_[index];
    if (change == 0)
        return;
    delta_[index] = d;
    for (size_t i = size_t(index); i < tree_.size(); i |= i + 1)
        tree_[i] += change;
}

std::optional<double> detail::Axis::explicitSize(int index) const {
    const auto it = sizes_.find(index);
    if (it == sizes_.end())
        return std::nullopt;
    return it->second;
}

int detail::Axis::pixels(int index) const {
    if (size_t(index) < delta_.size())
        return default_ + delta_[index];
    return default_;
}

int64_t detail::Axis::deltaPrefix(int count) const {
    int64_t sum = 0;
    for (int i = std::min<int>(count, int(tree_.size())) - 1; i >= 0; i = (i & (i + 1)) - 1)
        sum += tree_[i];
    return sum;
}

int64_t detail::Axis::start(int index) const { return int64_t(index) * default_ + deltaPrefix(index); }

std::pair<int, int> detail::Axis::locate(int64_t offset) const {
    if (offset < 0)
        offset = 0;
    // Descend the Fenwick tree: the largest count of leading entries whose
    // total stays at or below offset. Every entry is at least 0 pixels wide.
    size_t pos = 0;
    int64_t covered = 0;
    size_t step = 1;
    while (step * 2 <= tree_.size())
        step *= 2;
    for (; step > 0; step /= 2) {
        const size_t next = pos + step;
        if (next <= tree_.size()) {
            const int64_t span = tree_[next - 1] + int64_t(step) * default_;
            if (covered + span <= offset) {
                pos = next;
                covered += span;
            }
        }
    }
    // Past the tree every entry has the default size.
    if (pos == tree_.size() && default_ > 0) {
        const int64_t rest = (offset - covered) / default_;
        pos += size_t(rest);
        covered += rest * default_;
    }
    return {int(pos), int(offset - covered)};
}

// ---------------------------------------------------------------- Worksheet

Worksheet::Worksheet(Workbook* book, QString name)
    : book_(book), name_(std::move(name)), columns_(columnPixels(DefaultColumnWidth)),
      rowAxis_(rowPixels(DefaultRowHeight)) {}

void Worksheet::checkRow(int row) {
    if (row < 1 || row > MaxRows)
        throw AutomationError(
            QStringLiteral("Row %1 lies outside the worksheet (1 to %2)").arg(row).arg(MaxRows));
}

void Worksheet::checkColumn(int column) {
    if (column < 1 || column > MaxColumns)
        throw AutomationError(QStringLiteral("Column %1 lies outside the worksheet (1 to %2)")
                                  .arg(column)
                                  .arg(MaxColumns));
}

void Worksheet::setName(const QString& name) {
    if (!Workbook::isValidSheetName(name))
        throw AutomationError(QStringLiteral("Invalid sheet name \"%1\"").arg(name));
    if (book_->nameTaken(name, this))
        throw AutomationError(
            QStringLiteral("A sheet named \"%1\" already exists in the workbook").arg(name));
    name_ = name;
}

Worksheet::Row& Worksheet::obtainRow(int row0) {
    if (row0 == lastRow_)
        return *lastRowCells_;
    auto [it, created] = rows_.try_emplace(row0);
    // Rows of one sheet tend to be equally wide: room for as many cells as the
    // last row used saves the doubling steps and their slack.
    if (created && lastRowCells_)
        it->second.reserve(lastRowCells_->size());
    lastRow_ = row0;
    lastRowCells_ = &it->second;
    return it->second;
}

Worksheet::CellRec* Worksheet::find(int row0, int col0) {
    return const_cast<CellRec*>(std::as_const(*this).find(row0, col0));
}

const Worksheet::CellRec* Worksheet::find(int row0, int col0) const {
    const Row* r;
    if (row0 == lastRow_) {
        r = lastRowCells_;
    } else {
        const auto it = rows_.find(row0);
        if (it == rows_.end())
            return nullptr;
        r = &it->second;
    }
    const auto c = std::lower_bound(r->begin(), r->end(), col0,
                                    [](const CellRec& a, int col) { return a.col < col; });
    if (c == r->end() || c->col != col0)
        return nullptr;
    return &*c;
}

uint32_t Worksheet::layeredStyle(int row0, int col0) const {
    if (layers_.empty())
        return 0;
    Style s;
    bool any = false;
    for (const Layer& l : layers_) {
        if (l.area.contains(row0 + 1, col0 + 1)) {
            l.patch.applyTo(s);
            any = true;
        }
    }
    return any ? book_->intern(s) : 0;
}

Worksheet::CellRec& Worksheet::obtain(int row0, int col0) {
    Row& r = obtainRow(row0);
    auto c = r.end();
    if (r.empty() || r.back().col < col0) {
        // appending: the usual case
    } else {
        c = std::lower_bound(r.begin(), r.end(), col0,
                             [](const CellRec& a, int col) { return a.col < col; });
        if (c != r.end() && c->col == col0)
            return *c;
    }
    CellRec rec;
    rec.col = uint16_t(col0);
    rec.kind = CellValue::Kind::Empty;
    rec.style = layeredStyle(row0, col0);
    rec.number = 0;
    return *r.insert(c, rec);
}

void Worksheet::store(CellRec& cell, const CellValue& value) {
    cell.kind = value.kind;
    switch (value.kind) {
    case CellValue::Kind::Empty:
        cell.number = 0;
        break;
    case CellValue::Kind::Text:
        cell.text = book_->storeText(value.text);
        break;
    case CellValue::Kind::Number:
        cell.number = value.number;
        break;
    case CellValue::Kind::Boolean:
        cell.boolean = value.boolean;
        break;
    }
}

TextFit Worksheet::setValue(int row, int column, const QString& text) {
    if (const auto n = plainDecimalNumber(text))
        return setValue(row, column, CellValue::ofNumber(*n));
    if (text.isEmpty())
        return setValue(row, column, CellValue{});
    return setValue(row, column, CellValue::ofText(text));
}

TextFit Worksheet::setValue(int row, int column, const CellValue& value) {
    checkRow(row);
    checkColumn(column);
    CellRec& cell = obtain(row - 1, column - 1);
    if (value.kind == CellValue::Kind::Text && value.text.size() > MaxTextLength) {
        qsizetype keep = MaxTextLength;
        if (value.text[keep - 1].isHighSurrogate())
            --keep;  // never split a character in two
        store(cell, CellValue::ofText(value.text.left(keep)));
        return TextFit::Cut;
    }
    store(cell, value);
    return TextFit::Whole;
}

CellValue Worksheet::value(int row, int column) const {
    checkRow(row);
    checkColumn(column);
    const CellRec* c = find(row - 1, column - 1);
    if (!c)
        return {};
    switch (c->kind) {
    case CellValue::Kind::Empty:
        return {};
    case CellValue::Kind::Text:
        return CellValue::ofText(book_->text(c->text));
    case CellValue::Kind::Number:
        return CellValue::ofNumber(c->number);
    case CellValue::Kind::Boolean:
        return CellValue::ofBoolean(c->boolean);
    }
    return {};
}

Style Worksheet::style(int row, int column) const {
    checkRow(row);
    checkColumn(column);
    if (const CellRec* c = find(row - 1, column - 1))
        return book_->styleOf(c->style);
    return book_->styleOf(layeredStyle(row - 1, column - 1));
}

void Worksheet::format(const Area& a, const detail::StylePatch& patch) {
    // Areas of up to this many cells are formatted cell by cell; larger ones
    // (a card's font range over a whole page) become a layer that cells take
    // when they are created, so empty cells cost nothing.
    constexpr int64_t CellByCell = 4096;
    if (patch.borders || int64_t(a.rows()) * a.columns() <= CellByCell) {
        for (int r = a.top - 1; r < a.bottom; ++r)
            for (int c = a.left - 1; c < a.right; ++c) {
                CellRec& cell = obtain(r, c);
                cell.style = book_->patched(cell.style, patch);
            }
        return;
    }
    for (auto it = rows_.lower_bound(a.top - 1); it != rows_.end() && it->first < a.bottom; ++it) {
        Row& r = it->second;
        auto c = std::lower_bound(r.begin(), r.end(), a.left - 1,
                                  [](const CellRec& x, int col) { return x.col < col; });
        for (; c != r.end() && c->col < a.right; ++c)
            c->style = book_->patched(c->style, patch);
    }
    layers_.push_back({a, patch});
}

void Worksheet::setFontName(const Area& area, const QString& name) {
    detail::StylePatch p;
    p.fontName = name;
    format(area, p);
}

void Worksheet::setFontSize(const Area& area, double points) {
    if (!(points >= 1 && points <= 409))
        throw AutomationError(
            QStringLiteral("Font size %1 is outside the range 1 to 409").arg(points));
    detail::StylePatch p;
    p.fontSize = points;
    format(area, p);
}

void Worksheet::setBold(const Area& area, bool bold) {
    detail::StylePatch p;
    p.bold = bold;
    format(area, p);
}

void Worksheet::setHorizontalAlignment(const Area& area, HAlign align) {
    detail::StylePatch p;
    p.hAlign = align;
    format(area, p);
}

void Worksheet::setVerticalAlignment(const Area& area, VAlign align) {
    detail::StylePatch p;
    p.vAlign = align;
    format(area, p);
}

void Worksheet::setBorders(const Area& area) {
    detail::StylePatch p;
    p.borders = true;
    format(area, p);
}

void Worksheet::merge(const Area& area) {
    if (area.isCell())
        return;  // one cell is already what a merge would give
    Area u = area;
    // Grow until no other merged area overlaps: each union may reach further ones.
    for (merges_.overlapping(u, mergeHits_); !mergeHits_.empty(); merges_.overlapping(u, mergeHits_)) {
        for (const int id : mergeHits_) {
            u = u.united(merges_[id]);
            merges_.erase(id);
        }
    }
    // Only the top-left value survives.
    for (auto it = rows_.lower_bound(u.top - 1); it != rows_.end() && it->first < u.bottom; ++it) {
        Row& r = it->second;
        auto c = std::lower_bound(r.begin(), r.end(), u.left - 1,
                                  [](const CellRec& x, int col) { return x.col < col; });
        for (; c != r.end() && c->col < u.right; ++c)
            if (!(it->first == u.top - 1 && c->col == u.left - 1)) {
                c->kind = CellValue::Kind::Empty;
                c->number = 0;
            }
    }
    merges_.insert(u);
}

void Worksheet::setColumnWidth(int column, double characters) {
    checkColumn(column);
    if (!(characters >= 0 && characters <= 255))
        throw AutomationError(
            QStringLiteral("Column width %1 is outside the range 0 to 255").arg(characters));
    columns_.set(column - 1, characters, columnPixels(characters));
}

double Worksheet::columnWidth(int column) const {
    checkColumn(column);
    return columns_.explicitSize(column - 1).value_or(DefaultColumnWidth);
}

void Worksheet::setRowHeight(int row, double points) {
    checkRow(row);
    if (!(points >= 0 && points <= 409))
        throw AutomationError(
            QStringLiteral("Row height %1 is outside the range 0 to 409").arg(points));
    rowAxis_.set(row - 1, points, rowPixels(points));
}

void Worksheet::setRowHeight(const Area& area, double points) {
    for (int r = area.top; r <= area.bottom; ++r)
        setRowHeight(r, points);
}

double Worksheet::rowHeight(int row) const {
    checkRow(row);
    return rowAxis_.explicitSize(row - 1).value_or(DefaultRowHeight);
}

PointsRect Worksheet::geometry(const Area& a) const {
    const int64_t x0 = columns_.start(a.left - 1), x1 = columns_.start(a.right);
    const int64_t y0 = rowAxis_.start(a.top - 1), y1 = rowAxis_.start(a.bottom);
    return {toPoints(x0), toPoints(y0), toPoints(x1 - x0), toPoints(y1 - y0)};
}

Picture& Worksheet::insertPicture(const QByteArray& data) {
    QImage image = QImage::fromData(data);
    if (image.isNull())
        throw AutomationError(QStringLiteral("The picture cannot be read"));
    // The file gives a picture's size by its pixels and resolution: at 96 dpi
    // the pixels are the size on the sheet.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    Picture p;
    QBuffer buffer(&p.png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw AutomationError(QStringLiteral("The picture cannot be converted"));
    p.pixels = image.size();
    p.width = toPoints(image.width());
    p.height = toPoints(image.height());
    pictures_.push_back(std::move(p));
    return pictures_.back();
}

void Worksheet::setPrintScale(int percent) {
    if (percent < 10 || percent > 400)
        throw AutomationError(
            QStringLiteral("Print scale %1 is outside the range 10 to 400").arg(percent));
    page_.printScale = percent;
}

void Worksheet::setMargin(Margin which, double points) {
    if (!(points >= 0) || !std::isfinite(points))
        throw AutomationError(QStringLiteral("Margin %1 is not 0 or more points").arg(points));
    switch (which) {
    case Margin::Left: page_.leftMargin = points; break;
    case Margin::Right: page_.rightMargin = points; break;
    case Margin::Top: page_.topMargin = points; break;
    case Margin::Bottom: page_.bottomMargin = points; break;
    case Margin::Header: page_.headerMargin = points; break;
    case Margin::Footer: page_.footerMargin = points; break;
    }
}

size_t Worksheet::cellCount() const {
    size_t n = 0;
    for (const auto& [row, cells] : rows_)
        n += cells.size();
    return n;
}

// ---------------------------------------------------------------- Workbook

Workbook::Workbook() {
    styles_.push_back(Style{});
    styleIds_.emplace(Style{}, 0);
    nameCounter_ = 1;
    sheets_.push_back(std::unique_ptr<Worksheet>(new Worksheet(this, QStringLiteral("Sheet1"))));
}

Workbook::~Workbook() = default;

Worksheet& Workbook::sheet(int index) {
    return const_cast<Worksheet&>(std::as_const(*this).sheet(index));
}

const Worksheet& Workbook::sheet(int index) const {
    if (index < 1 || index > sheetCount())
        throw AutomationError(
            QStringLiteral("Sheet %1 does not exist (the workbook has %2)").arg(index).arg(sheetCount()));
    return *sheets_[index - 1];
}

int Workbook::indexOf(const Worksheet& s) const {
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i].get() == &s)
            return int(i) + 1;
    return 0;
}

Worksheet& Workbook::addSheet() {
    QString name;
    do
        name = QStringLiteral("Sheet") + QString::number(++nameCounter_);
    while (nameTaken(name, nullptr));
    auto it = sheets_.insert(sheets_.begin() + active_,
                             std::unique_ptr<Worksheet>(new Worksheet(this, name)));
    // active_ now points at the new sheet, which is what the program does.
    return **it;
}

void Workbook::deleteSheet(int index) {
    sheet(index);  // range check
    if (sheetCount() == 1)
        throw AutomationError(QStringLiteral("A workbook must keep at least one sheet"));
    sheets_.erase(sheets_.begin() + (index - 1));
    if (index - 1 < active_)
        --active_;
    else if (active_ >= sheetCount())
        active_ = sheetCount() - 1;  // the last sheet went: its left neighbour takes over
}

void Workbook::activate(Worksheet& s) {
    const int i = indexOf(s);
    if (i == 0)
        throw AutomationError(QStringLiteral("The sheet is not part of this workbook"));
    active_ = i - 1;
}

bool Workbook::isValidSheetName(const QString& name) {
    if (name.isEmpty() || name.size() > 31)
        return false;
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        return false;
    for (QChar ch : name)
        if (QStringView(u"[]:*?/\\").contains(ch))
            return false;
    return true;
}

bool Workbook::nameTaken(const QString& name, const Worksheet* except) const {
    for (const auto& s : sheets_)
        if (s.get() != except && s->name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

size_t Workbook::StyleHash::operator()(const Style& s) const {
    size_t h = qHash(s.fontName);
    h = h * 31 + std::hash<double>()(s.fontSize);
    h = h * 31 + (size_t(s.bold) | size_t(s.hAlign) << 1 | size_t(s.vAlign) << 3 |
                  size_t(s.borders) << 5);
    return h;
}

uint32_t Workbook::intern(const Style& style) {
    const auto it = styleIds_.find(style);
    if (it != styleIds_.end())
        return it->second;
    const auto id = uint32_t(styles_.size());
    styles_.push_back(style);
    styleIds_.emplace(style, id);
    return id;
}

uint32_t Workbook::patched(uint32_t id, const detail::StylePatch& patch) {
    Style s = styles_[id];
    patch.applyTo(s);
    if (s == styles_[id])
        return id;
    return intern(s);
}

uint64_t Workbook::storeText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const size_t need = sizeof(uint32_t) + size_t(utf8.size()) + 1;
    if (textBlocks_.empty() || textBlockUsed_ + need > textBlockSize_) {
        textBlockSize_ = std::max(TextBlockBytes, need);
        textBlocks_.push_back(std::make_unique<char[]>(textBlockSize_));
        textBlockUsed_ = 0;
    }
    char* at = textBlocks_.back().get() + textBlockUsed_;
    const auto len = uint32_t(utf8.size());
    std::memcpy(at, &len, sizeof len);
    std::memcpy(at + sizeof len, utf8.constData(), len + 1);  // with the terminating zero
    const uint64_t handle = (uint64_t(textBlocks_.size() - 1) << 32) | textBlockUsed_;
    textBlockUsed_ += need;
    return handle;
}

const char* Workbook::textData(uint64_t handle, uint32_t& length) const {
    const char* at = textBlocks_[handle >> 32].get() + (handle & 0xffffffffu);
    std::memcpy(&length, at, sizeof length);
    return at + sizeof length;
}

QString Workbook::text(uint64_t handle) const {
    uint32_t len;
    const char* data = textData(handle, len);
    return QString::fromUtf8(data, qsizetype(len));
}

QByteArray Workbook::textUtf8(uint64_t handle) const {
    uint32_t len;
    const char* data = textData(handle, len);
    return QByteArray::fromRawData(data, qsizetype(len));
}

} // namespace sheet
