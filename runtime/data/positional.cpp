/*
 * Reads, cuts, builds and writes lines whose fields are found by column. Lines keeps all lines in
 * one buffer, of bytes or of text, with a list of spans; load fills it from a file and split finds
 * the spans, while add and addText append. Line is a view of one span from which cut takes a
 * field. In the other direction a Record takes its form from a list, OverwriteText puts values
 * into it, add appends it and save writes the file. Both forms count columns by the same code
 * page, and a double-width character is never left half overwritten.
 */
#include "runtime/data/positional.h"

#include "platform/rtl/files.h"
#include "platform/rtl/sysutils.h"
#include "runtime/document/errors.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace positional {

namespace {

// What a byte of a byte record is.
constexpr char kSingle = 0, kLead = 1, kTrail = 2;
// A column of a text record that continues the character before it.
constexpr char32_t kRest = 0xFFFFFFFF;

const QByteArray kUtf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

// Lets load choose the text form for a marked file even when UTF-8 was not asked for. The two-byte
// marks are those of UTF-16, little and big endian.
bool startsWithMark(QByteArrayView bytes) {
    return bytes.startsWith(kUtf8Mark) || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// The characters of a text: one per code point, a surrogate pair as one.
template <class Each>
void forEachChar(QStringView text, Each&& each) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        // A surrogate without its partner fails this test and is passed on as a character of one
        // unit, so no unit of the text is skipped.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            each(QChar::surrogateToUcs4(u, text[i + 1].unicode()), i, qsizetype(2));
            ++i;
        } else {
            each(char32_t(u), i, qsizetype(1));
        }
    }
}

} // namespace

// Tests the characters, not the form of a number: "1-2" and "-" pass as well.
bool IsNumberText(QStringView text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c != u'-' && c != u'.' && (c < u'0' || c > u'9'))
            return false;
    return true;
}

// For "1030805" the parts are 103, 08 and 05, and 103 + 1911 gives "2014/08/05"; "991231" has a
// two-digit year and gives "2010/12/31". A text too short for all three parts leaves an empty one,
// which IsNumberText refuses.
QString RocDateToText(const QString& text) {
    QString year, month, day;
    bool digits = text.size() == 7;
    for (const QChar c : text)
        digits = digits && c >= u'0' && c <= u'9';
    // Since 2011 the year has three digits (1030805 is 2014/08/05).
    const int yearLength = digits ? 3 : 2;
    year = text.mid(0, yearLength);
    month = text.mid(yearLength, 2);
    day = text.mid(yearLength + 2, 2);
    // The day is converted only after all three parts have passed, so an empty part gives the zero
    // date and not a conversion error.
    if (!IsNumberText(year) || !IsNumberText(month) || !IsNumberText(day) || rtl::StrToInt(day) > 31)
        return QStringLiteral("00/00/00");
    return QString::number(rtl::StrToInt(year) + 1911) + u'/' + month + u'/' + day;
}

// ---- Line ---------------------------------------------------------------------------------------------

qsizetype Line::width() const {
    // On a text line the last entry is the end mark that Lines::line adds even to an empty line,
    // so back() has an entry to read and its column is the full width.
    return form_ == Form::Bytes ? bytes_.size() : chars_.back().column;
}

QString Line::cut(int pos, int size) const {
    if (pos < 1 || size <= 0)
        return QString();
    const qsizetype from = pos - 1;
    if (form_ == Form::Bytes) {
        if (from >= bytes_.size())
            return QString();
        QByteArrayView range = bytes_.sliced(from, std::min<qsizetype>(size, bytes_.size() - from));
        // A lead byte counts as two, so the walk overshoots by one exactly when the range ends on
        // a lead byte: for lead, trail, lead it goes 0, 2, 4 past a size of 3.
        qsizetype i = 0;
        while (i < range.size())
            i += codepage::isLeadByte(codePage_, uchar(range[i])) ? 2 : 1;
        if (i > range.size())  // a lead byte whose second half lies past the range
            range.chop(1);
        return codepage::toUnicode(range, codePage_);
    }
    // Take "A", a double-width character and "B", starting at columns 0, 1 and 3 with the end at
    // 4. cut(2, 2) covers columns 1 to 3 and gives the wide character; cut(1, 2) ends at column 2,
    // inside it, and gives only "A".
    const qsizetype to = from + size;
    const auto byColumn = [](const Char& c, qsizetype column) { return c.column < column; };
    // the first character starting at or after the range's start, and the
    // first one past the last that ends inside it
    const auto first = std::lower_bound(chars_.begin(), chars_.end(), from, byColumn);
    auto end = std::upper_bound(chars_.begin(), chars_.end(), to,
                                [](qsizetype column, const Char& c) { return column < c.column; });
    --end;  // the last entry starting at or before `to`: every character before it ends inside
    // Also catches a range that lies wholly within one wide character, where no character both
    // starts and ends inside.
    if (first == chars_.end() || end <= first)
        return QString();
    return text_.sliced(first->unit, end->unit - first->unit).toString();
}

QString Line::text() const {
    return form_ == Form::Bytes ? codepage::toUnicode(bytes_, codePage_) : text_.toString();
}

// ---- Lines --------------------------------------------------------------------------------------------

Lines::Lines(bool utf8, int codePage)
    : form_(utf8 ? Form::Text : Form::Bytes), codePage_(codePage), widths_(&codepage::widths(codePage)) {}

// An index outside the list throws std::out_of_range from at(). On a text line the column table is
// built anew for each call, so keep the Line when cutting several fields from it.
Line Lines::line(int i) const {
    const Span s = spans_.at(size_t(i));
    Line l;
    l.form_ = form_;
    l.codePage_ = codePage_;
    if (form_ == Form::Bytes) {
        l.bytes_ = QByteArrayView(bytes_).sliced(s.start, s.length);
        return l;
    }
    l.text_ = QStringView(text_).sliced(s.start, s.length);
    l.chars_.reserve(size_t(s.length) + 1);
    int column = 0;
    forEachChar(l.text_, [&](char32_t c, qsizetype unit, qsizetype) {
        l.chars_.push_back({column, int(unit)});
        column += widths_->width(c);
    });
    // The end mark gives cut an end position for the last character and width its total.
    l.chars_.push_back({column, int(s.length)});
    return l;
}

QString Lines::text(int i) const { return line(i).text(); }

void Lines::add(const Record& record) {
    // The forms can differ when load has changed the list's form after the record was made. Only
    // the form is compared, so the bytes of a byte record are appended without conversion and must
    // be in the list's code page.
    if (record.form() != form_) {
        addText(record.text());
        return;
    }
    if (form_ == Form::Bytes) {
        // The span is taken before the bytes are appended, since the old size is the new line's
        // start. Its length leaves out the CR LF: after a first record of 1024 bytes the next one
        // starts at 1026.
        spans_.push_back({bytes_.size(), record.bytes().size()});
        bytes_ += record.bytes();
        if (terminated_)
            bytes_ += "\r\n";
        return;
    }
    const QString t = record.text();
    spans_.push_back({text_.size(), t.size()});
    text_ += t;
}

void Lines::addText(QStringView text) {
    if (form_ == Form::Text) {
        spans_.push_back({text_.size(), text.size()});
        text_ += text;
        return;
    }
    const QByteArray b = codepage::fromUnicode(text, codePage_);
    spans_.push_back({bytes_.size(), b.size()});
    bytes_ += b;
    if (terminated_)
        bytes_ += "\r\n";
}

void Lines::clear() {
    bytes_.clear();
    text_.clear();
    spans_.clear();
}

// Spans leave out the line ends. "a", CR LF, CR LF, "b" gives the spans (0, 1), (3, 0) and (5, 1):
// the empty line is kept, while a line end at the very end of the data adds no further line.
void Lines::split() {
    spans_.clear();
    auto cutLines = [this](const auto& data) {
        const qsizetype n = data.size();
        qsizetype i = 0;
        while (i < n) {
            const qsizetype start = i;
            while (i < n && data[i] != '\r' && data[i] != '\n')
                ++i;
            spans_.push_back({start, i - start});
            if (i < n && data[i] == '\r')
                ++i;
            if (i < n && data[i] == '\n')
                ++i;
        }
    };
    if (form_ == Form::Bytes)
        cutLines(bytes_);
    else
        cutLines(text_);
}

void Lines::load(const QString& path, bool utf8) {
    QByteArray file;
    QString error;
    // The file is read before anything is cleared, so a failed read leaves the list as it was.
    if (!rtl::ReadWholeFile(path, file, &error))
        throw ERuntimeError(error);
    clear();
    // A loaded file may use other line ends or lack the last one, so save has to rebuild the lines
    // from their spans.
    terminated_ = false;
    if (utf8 || startsWithMark(file)) {
        form_ = Form::Text;
        text_ = codepage::decodeText(file, utf8 ? codepage::Utf8 : 0);
    } else {
        form_ = Form::Bytes;
        bytes_ = std::move(file);
    }
    // Comes last because split chooses its buffer by form_.
    split();
}

void Lines::save(const QString& path, bool utf8) const {
    QByteArray out;
    if (utf8) {
        out = kUtf8Mark;
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        for (const Span& s : spans_) {
            // Kept in a variable of its own because the view below points into it while the line
            // is encoded.
            const QString decoded = form_ == Form::Bytes
                                        ? codepage::toUnicode(QByteArrayView(bytes_).sliced(s.start, s.length), codePage_)
                                        : QString();
            const QStringView line = form_ == Form::Bytes ? QStringView(decoded)
                                                          : QStringView(text_).sliced(s.start, s.length);
            const qsizetype at = out.size();
            // Makes room for the longest possible encoding plus CR LF; the truncate below cuts the
            // buffer back to what was written.
            out.resize(at + encoder.requiredSpace(line.size()) + 2);
            char* end = encoder.appendToBuffer(out.data() + at, line);
            *end++ = '\r';
            *end++ = '\n';
            out.truncate(end - out.constData());
        }
    } else if (form_ == Form::Bytes && terminated_) {
        out = bytes_;  // shared, not copied: every line is followed by CR LF already
    } else if (form_ == Form::Bytes) {
        // An upper bound: the size of the buffer already includes the old line ends.
        out.reserve(bytes_.size() + 2 * qsizetype(spans_.size()));
        for (const Span& s : spans_) {
            out += QByteArrayView(bytes_).sliced(s.start, s.length);
            out += "\r\n";
        }
    } else {
        for (const Span& s : spans_) {
            out += codepage::fromUnicode(QStringView(text_).sliced(s.start, s.length), codePage_);
            out += "\r\n";
        }
    }
    QString error;
    if (!rtl::WriteWholeFile(path, out, &error))
        throw ERuntimeError(error);
}

// ---- Record -------------------------------------------------------------------------------------------

Record::Record(const Lines& list)
    : form_(list.form()), codePage_(list.codePage()), widths_(&list.widths()) {
    if (form_ == Form::Bytes) {
        bytes_ = QByteArray(kLineWidth, ' ');
        // Runs parallel to bytes_ and must keep the same length; OverwriteText changes both
        // together.
        kinds_ = QByteArray(kLineWidth, kSingle);
    } else {
        cells_.assign(kLineWidth, U' ');
    }
}

qsizetype Record::width() const { return form_ == Form::Bytes ? bytes_.size() : qsizetype(cells_.size()); }

QString Record::text() const {
    if (form_ == Form::Bytes)
        return codepage::toUnicode(bytes_, codePage_);
    // Sized for the worst case of two units per cell, then cut to what was written. Continuation
    // cells add nothing, as their character was written at its first column.
    QString out(qsizetype(cells_.size()) * 2, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    char16_t* const start = to;
    for (const char32_t c : cells_) {
        if (c == kRest)
            continue;
        if (c < 0x10000) {
            *to++ = char16_t(c);
        } else {
            *to++ = QChar::highSurrogate(c);
            *to++ = QChar::lowSurrogate(c);
        }
    }
    out.truncate(to - start);
    return out;
}

// Both forms work alike: limit the range to the line, blank the halves of characters cut at either
// edge, then put the text in. The blanking comes first because it tests the old content at the
// start of the range, which the text replaces.
bool OverwriteText(Record& line, QStringView text, int position) {
    if (text.isEmpty())
        return false;
    const qsizetype at0 = std::max(position, 1) - 1;
    const codepage::Widths& widths = *line.widths_;
    if (line.form_ == Form::Bytes) {
        bool replaced = false;
        QByteArray bytes;
        if (widths.holdsAll(text)) {
            bytes = codepage::fromUnicode(text, line.codePage_);
        } else {
            // One "?" per character the page lacks (a surrogate pair is one),
            // so the value keeps the width the model gives it.
            QString held;
            held.reserve(text.size());
            forEachChar(text, [&](char32_t c, qsizetype i, qsizetype units) {
                if (widths.holds(c)) {
                    held += text.sliced(i, units);
                } else {
                    held += u'?';
                    replaced = true;
                }
            });
            bytes = codepage::fromUnicode(held, line.codePage_);
        }
        QByteArray& b = line.bytes_;
        QByteArray& k = line.kinds_;
        // Take "A" and two double-byte characters, with "XY" written at position 3: at is 2 and
        // end is 4, both on trail bytes. Bytes 1 and 4 are blanked, and the line becomes "A",
        // blank, "XY", blank.
        const qsizetype len = b.size();
        const qsizetype at = std::min(at0, len);
        const qsizetype end = std::min(at + bytes.size(), len);
        // Index at - 1 exists, because a trail byte is marked only after its lead byte and so
        // never at index 0.
        if (at < len && k[at] == kTrail) {  // the text starts on the second half of a character
            b[at - 1] = ' ';
            k[at - 1] = kSingle;
        }
        if (end < len && k[end] == kTrail) {  // it ends on the first half of one
            b[end] = ' ';
            k[end] = kSingle;
        }
        // The lengths differ only when the text runs past the end. Ten bytes at position 1020 of a
        // line of 1024 replace the last five, and the line grows to 1029.
        if (end - at == bytes.size()) {
            memcpy(b.data() + at, bytes.constData(), size_t(bytes.size()));
        } else {
            b.replace(at, end - at, bytes);
            k.replace(at, end - at, QByteArray(bytes.size(), kSingle));
        }
        char* kind = k.data() + at;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            // A lead byte with nothing after it is marked kSingle, so every kLead has its kTrail.
            if (codepage::isLeadByte(line.codePage_, uchar(bytes[i])) && i + 1 < bytes.size()) {
                kind[i] = kLead;
                kind[++i] = kTrail;
            } else {
                kind[i] = kSingle;
            }
        }
        return replaced;
    }

    static std::vector<char32_t> cells;  // reused: one record after the other
    cells.clear();
    forEachChar(text, [&](char32_t c, qsizetype, qsizetype) {
        cells.push_back(c);
        // A character of width 2 takes its own cell and one kRest, the counterpart of kLead and
        // kTrail.
        for (int w = widths.width(c); w > 1; --w)
            cells.push_back(kRest);
    });
    std::vector<char32_t>& l = line.cells_;
    const qsizetype len = qsizetype(l.size());
    const qsizetype at = std::min(at0, len);
    const qsizetype end = std::min(at + qsizetype(cells.size()), len);
    // Runs only if the text starts inside a character: it blanks backwards up to and including the
    // cell where that character starts.
    for (qsizetype i = at - 1; at < len && l[size_t(at)] == kRest && i >= 0; --i) {
        const bool start = l[size_t(i)] != kRest;
        l[size_t(i)] = U' ';
        if (start)
            break;
    }
    // Blanks the remaining columns of a character whose start the text covers.
    for (qsizetype i = end; i < len && l[size_t(i)] == kRest; ++i)
        l[size_t(i)] = U' ';
    if (end - at == qsizetype(cells.size())) {
        std::copy(cells.begin(), cells.end(), l.begin() + at);
    } else {
        l.erase(l.begin() + at, l.begin() + end);
        l.insert(l.begin() + at, cells.begin(), cells.end());
    }
    return false;
}

} // namespace positional
