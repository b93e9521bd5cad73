#pragma once
// Fixed-position text records: the lines of a text-file card, the range a
// field takes from a line, the line a record is written into, and the two
// text tests of the import (number texts, dates of the Republic of China
// calendar).
//
// Positions and sizes count bytes of the system code page, as the files that
// banks and older installations exchange are read by byte. A file in that
// page keeps each line as its bytes: decoding and encoding again is not
// byte-exact on some pages, and a range may end inside a double-byte
// character. A UTF-8 file, and one whose byte-order mark decides its
// encoding, keeps each line as text, measured by the page's width model
// (codepage::Widths), so that it is cut at the same places as the same file
// in the page.
#include "platform/codepage/codepage.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <vector>

namespace positional {

// A written line is this many columns wide before a value runs past it.
constexpr int kLineWidth = 1024;

// True for a non-empty text made only of "-", "." and the digits.
bool IsNumberText(QStringView text);

// A date of the Republic of China calendar as "YYYY/MM/DD", month and day as
// written: YYMMDD (characters 1-2, 3-4, 5-6; year 1 is 1912), or, for a text
// of exactly seven digits, YYYMMDD. "00/00/00" unless the three parts pass
// IsNumberText and the day is at most 31; the month is not checked. A part
// that passes the character test but is no integer (such as "1.") raises
// rtl::EConvertError.
QString RocDateToText(const QString& text);

// How a list keeps its lines.
enum class Form { Bytes, Text };

// One line of a list in its positional form. It views the list's storage:
// it lives no longer than the list is left unchanged.
class Line {
public:
    Form form() const { return form_; }
    // Bytes on a byte line; columns of the width model on a text line.
    qsizetype width() const;
    // No character at all.
    bool isEmpty() const { return form_ == Form::Bytes ? bytes_.isEmpty() : text_.isEmpty(); }
    // The value of `size` columns from column `pos` (from 1), shorter where
    // the line ends. A byte range is decoded from its own first byte, lead
    // bytes walked inside the range only, and a lone lead byte at its end is
    // dropped; on a text line a character that lies only partly inside the
    // range is dropped.
    QString cut(int pos, int size) const;
    // The whole line as text.
    QString text() const;

private:
    friend class Lines;
    struct Char {
        int column;  // where the character starts
        int unit;    // its index in the text
    };
    Form form_ = Form::Bytes;
    int codePage_ = 0;
    QByteArrayView bytes_;
    QStringView text_;
    std::vector<Char> chars_;  // text lines: every character, then the end
};

class Record;

// The lines of a text-file card.
class Lines {
public:
    // An empty list for the lines a card writes: text with `utf8`, else the
    // bytes of `codePage` (the system code page when the card started).
    Lines(bool utf8, int codePage);

    Form form() const { return form_; }
    int codePage() const { return codePage_; }
    const codepage::Widths& widths() const { return *widths_; }
    int count() const { return int(spans_.size()); }
    // Line i (0 <= i < count()) in its positional form.
    Line line(int i) const;
    // Line i as text.
    QString text(int i) const;

    // Appends a finished record.
    void add(const Record& record);
    // Appends a text as a line of the list's form; on a byte list a character
    // that the page cannot hold becomes "?".
    void addText(QStringView text);

    // Replaces the lines by those of a file. With `utf8` the file is UTF-8
    // (a byte-order mark is skipped); otherwise a byte-order mark (UTF-8,
    // UTF-16) decides and the lines are text, and a file without one keeps
    // its bytes. Lines end at CR, LF or CR LF. A file that cannot be read
    // raises ERuntimeError ("Cannot open file ...").
    void load(const QString& path, bool utf8);
    // Writes every line followed by CR LF: UTF-8 after a byte-order mark with
    // `utf8`, otherwise in the list's code page ("?" for what it cannot
    // hold). The file is replaced only once it is written whole; a failure
    // raises ERuntimeError ("Cannot create file ...").
    void save(const QString& path, bool utf8) const;

private:
    struct Span {
        qsizetype start;
        qsizetype length;
    };
    void clear();
    void split();

    Form form_;
    int codePage_;
    const codepage::Widths* widths_;
    QByteArray bytes_;  // byte lines, one after the other
    // The byte lines of a list that was not loaded are each followed by
    // CR LF, so that saving writes them as they are.
    bool terminated_ = true;
    QString text_;      // text lines, one after the other
    std::vector<Span> spans_;
};

// A line being written: kLineWidth blank columns of a list's form, filled
// by OverwriteText.
class Record {
public:
    explicit Record(const Lines& list);
    Form form() const { return form_; }
    // Columns: bytes, or width-model columns.
    qsizetype width() const;
    // How wide a text would be written: the bytes the page writes ("?" for
    // what it cannot hold counts one), or its width-model columns.
    qsizetype widthOf(QStringView text) const { return widths_->width(text); }
    // The record as bytes of the page (byte form) or as text (text form).
    const QByteArray& bytes() const { return bytes_; }
    QString text() const;

private:
    friend bool OverwriteText(Record& line, QStringView text, int position);
    Form form_;
    int codePage_;
    const codepage::Widths* widths_;
    QByteArray bytes_;
    QByteArray kinds_;            // byte form: per byte kSingle, kLead or kTrail
    std::vector<char32_t> cells_; // text form: per column its character, or kRest
};

// Replaces as many columns of the line as the text is wide, from column
// `position` (from 1) on, by the text: they are taken out and the text put in
// their place, so a text that runs past the end makes the line longer, and a
// position past the end appends at the end. A double-byte character that the
// text covers only in part is blanked in the part it leaves, so the line
// stays valid in its page. On a byte line every character the page cannot
// hold is written as "?"; the answer tells whether there was one.
bool OverwriteText(Record& line, QStringView text, int position);

} // namespace positional
