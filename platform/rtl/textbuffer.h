#pragma once
// Collects the characters of a formatted text on the stack and hands them to
// the QString in large pieces: the formatting routines emit one character at a
// time, and QString::append per character costs more than the formatting.
#include <QString>
#include <QStringView>

namespace rtl {

class TextBuffer {
public:
    explicit TextBuffer(QString& out) : out_(out) {}
    ~TextBuffer() { flush(); }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    void append(QChar c) {
        if (n_ == kSize)
            flush();
        buf_[n_++] = c.unicode();
    }
    void append(char16_t c) { append(QChar(c)); }
    void append(QStringView s) {
        if (s.size() > kSize - n_) {
            flush();
            if (s.size() > kSize) {
                out_.append(s);
                return;
            }
        }
        for (const QChar c : s)
            buf_[n_++] = c.unicode();
    }
    void append(const QString& s) { append(QStringView(s)); }
    void flush() {
        if (n_ > 0) {
            out_.append(QStringView(buf_, n_));
            n_ = 0;
        }
    }

private:
    static constexpr qsizetype kSize = 120;
    QString& out_;
    char16_t buf_[kSize];
    qsizetype n_ = 0;
};

} // namespace rtl
