#include "calc/mysys.h"

#include "calc/myexp.h"
#include "platform/codepage/codepage.h"
#include "platform/component/component.h"
#include "platform/db/dataset.h"
#include "platform/net/http.h"
#include "platform/rtl/strutils.h"
#include "platform/strings/stringlist.h"
#include "qkversion.h"

#include <QBuffer>
#include <QWidget>
#include <algorithm>

strings::StringList& SessionList() {
    static strings::StringList list;
    return list;
}

strings::StringList& MessageList() {
    static strings::StringList list;
    return list;
}

QString TranslateMsg(const QString& Msg) {
    const strings::StringList& list = MessageList();
    const int i = list.indexOfName(Msg);
    return i >= 0 ? list.valueFromIndex(i) : Msg;
}

void GetFileVersion(quint16& Major, quint16& Minor, quint16& Release, quint16& Build) {
    // "+ 0" gives 0 for a part the project version leaves out.
    Major = quint16(QK_VERSION_MAJOR + 0);
    Minor = quint16(QK_VERSION_MINOR + 0);
    Release = quint16(QK_VERSION_PATCH + 0);
    Build = quint16(QK_VERSION_TWEAK + 0);
}

QString GetVersionString() {
    quint16 major, minor, release, build;
    GetFileVersion(major, minor, release, build);
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

bool SetStringProperty(QObject* Instance, const QString& PropName, const QString& Value) {
    const QMetaProperty p = component::findProperty(Instance, PropName);
    if (!p.isValid() || !p.isWritable())
        return false;
    switch (p.metaType().id()) {
    case QMetaType::QString:
        return component::writeProperty(Instance, PropName, Value);
    case QMetaType::QByteArray: // an 8-bit string holds the system code page
        return component::writeProperty(
            Instance, PropName, codepage::fromUnicode(Value, codepage::systemCodePage()));
    default:
        return false;
    }
}

bool SetDataSource(QObject* Control, QObject* DataSource) {
    if (!qobject_cast<QWidget*>(Control))
        return false;
    const QMetaProperty p = component::findProperty(Control, u"DataSource");
    if (!p.isValid() || !(p.metaType().flags() & QMetaType::PointerToQObject))
        return false;
    return component::writeProperty(Control, u"DataSource", QVariant::fromValue(DataSource));
}

bool SetDataField(QObject* Control, const QString& FieldName) {
    if (!qobject_cast<QWidget*>(Control))
        return false;
    return SetStringProperty(Control, QStringLiteral("DataField"), FieldName);
}

namespace {

// Seconds without a byte before a download gives up (the receive time-out).
constexpr int kReceiveTimeoutSec = 180;

bool writeAll(QIODevice* stream, QByteArrayView bytes) {
    return stream->write(bytes.constData(), bytes.size()) == bytes.size();
}

// A Content-Length that is digits only and above zero.
bool isCleanLength(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 18)
        return false;
    qint64 n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    return n > 0;
}

} // namespace

bool DownloadURL(const QString& URL, QIODevice* Stream) {
    if (!Stream || !Stream->isWritable())
        return false;
    net::Request req;
    req.url = URL;
    req.userAgent = "MyApp";
    req.lowSpeedTimeSec = kReceiveTimeoutSec;
    req.successOnly = true; // an error page is no document
    const net::Response r =
        net::get(req, [Stream](QByteArrayView piece) { return writeAll(Stream, piece); });
    return r.ok();
}

bool DownloadURL(const QString& URL, QByteArray& Stream) {
    QBuffer buffer(&Stream);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    return DownloadURL(URL, &buffer);
}

bool DownloadImage(const QString& URL, QIODevice* Stream) {
    if (!Stream || !Stream->isWritable())
        return false;
    net::Request req;
    req.url = URL;
    req.userAgent = "WebImage";
    req.headers = {"Pragma: no-cache"};
    req.lowSpeedTimeSec = kReceiveTimeoutSec;
    req.successOnly = true;
    // Held back until the checks pass, so a refused picture leaves the
    // stream as it was.
    QByteArray body;
    const net::Response r = net::get(req, &body);
    if (!r.completed || !r.isHttp || r.status != 200 || !isCleanLength(r.header("Content-Length")))
        return false;
    return writeAll(Stream, body);
}

bool DownloadImage(const QString& URL, QByteArray& Stream) {
    QBuffer buffer(&Stream);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    return DownloadImage(URL, &buffer);
}

void GetURLText(const QString& URL, QString& Text) {
    QByteArray bytes;
    if (DownloadURL(URL, bytes))
        Text = codepage::decode(bytes);
}

bool DataSetActive(const db::DataSet* DataSet) {
    return DataSet && DataSet->state() != db::DataSetState::Inactive;
}

QObject* FindComponentByPath(QObject* Owner, QStringView Path) {
    const qsizetype dot = rtl::IndexOfChar(Path, u'.');
    QObject* owner = Owner;
    QStringView name = Path;
    if (dot >= 0) {
        owner = component::findGlobalComponent(Path.first(dot));
        name = Path.sliced(dot + 1);
    }
    return owner ? component::findComponent(owner, name) : nullptr;
}

db::Field* FindFieldByDisplayName(const db::DataSet* DataSet, const QString& Name) {
    if (!DataSet)
        return nullptr;
    for (int i = 0, n = DataSet->fieldCount(); i < n; ++i) {
        db::Field* f = DataSet->field(i);
        if (f && rtl::AnsiCompareText(f->displayName(), Name) == 0)
            return f;
    }
    return nullptr;
}

namespace {

class SystemPageQuery : public calc::CodePageQuery {
public:
    bool isFarEast() const override { return codepage::systemIsFarEast(); }
    bool isJapanese() const override { return codepage::systemCodePage() == 932; }
    bool isLeadByte(uchar byte) const override { return codepage::isSystemLeadByte(byte); }
};

} // namespace

const calc::CodePageQuery& SystemCodePage() {
    static const SystemPageQuery query;
    return query;
}

void ScanToken(const QString& Text, const QString& Delimiter, int& Pos, QString& Token) {
    Token.clear();
    if (Pos < 1)
        return;
    if (Pos > Text.size()) {
        Pos = -1;
        return;
    }
    const QString rest = rtl::Copy(Text, Pos, Text.size());
    qsizetype found;
    qsizetype delimLength;
    if (Delimiter.size() == 1) {
        found = rtl::Pos(Delimiter, rest);
        delimLength = 1;
    } else {
        // A word delimiter: " AND " between blanks, in any case. Upper-casing
        // one code unit at a time keeps positions in rest valid.
        const QString word = u' ' + Delimiter + u' ';
        found = rtl::Pos(rtl::AnsiUpperCase(word), rtl::AnsiUpperCase(rest));
        delimLength = word.size();
    }
    if (found > 0) {
        Token = rtl::Copy(rest, 1, found - 1);
        Pos = int(Pos + found - 1 + delimLength);
    } else {
        Token = rest;
        Pos = -1;
    }
}

void PictureToMask(const QString& Picture, int Mode, QString& Mask) {
    const QChar place = Mode == 1 ? u'X' : u'#';
    const bool grouped = Picture.contains(u'C');
    const bool negative = Picture.contains(u'N');
    Mask.clear();
    if (Picture.contains(u'X') || Picture.contains(u'#')) {
        // Already a mask: only the flag letters go.
        for (QChar ch : Picture) {
            if (ch != u'A' && ch != u'C' && ch != u'N' && ch != u'Z')
                Mask += ch;
        }
    } else {
        bool fraction = false;
        for (qsizetype i = 0; i < Picture.size();) {
            const QChar ch = Picture[i];
            if (ch == u'.') {
                Mask += u'.';
                fraction = true;
                ++i;
                continue;
            }
            if (ch < u'0' || ch > u'9') {
                ++i;
                continue;
            }
            qsizetype n = 0;
            while (i < Picture.size() && Picture[i] >= u'0' && Picture[i] <= u'9') {
                n = std::min<qsizetype>(n * 10 + (Picture[i].unicode() - u'0'), 1 << 16);
                ++i;
            }
            QString run;
            for (qsizetype k = 1; k <= n; ++k) {
                // A "," before the 4th, 7th, ... placeholder: from the right in
                // the integer part, from the left in the fraction.
                if (grouped && k > 1 && (k - 1) % 3 == 0)
                    run += u',';
                run += place;
            }
            if (fraction) {
                Mask += run;
            } else {
                std::reverse(run.begin(), run.end());
                Mask.prepend(run);
            }
        }
    }
    if (negative)
        Mask.prepend(u'-');
}

void FormatByMask(const QString& Value, const QString& Mask, QString& Text) {
    Text.clear();
    if (Mask.contains(u'X')) {
        // Positional: keep the value's characters under the "X"s.
        for (qsizetype k = 0; k < Mask.size() && k < Value.size(); ++k) {
            if (Mask[k] == u'X')
                Text += Value[k];
        }
    } else {
        const QString value = rtl::Trim(Value);
        const qsizetype valueDot = value.indexOf(u'.');
        const qsizetype maskDot = Mask.indexOf(u'.');

        // Integer part, from the right. A separator in the mask takes the
        // value's character only when it is that separator, so grouped and
        // ungrouped values both keep every digit.
        qsizetype v = (valueDot >= 0 ? valueDot : value.size()) - 1;
        qsizetype m = (maskDot >= 0 ? maskDot : Mask.size()) - 1;
        QString integer;
        for (; m >= 0; --m) {
            if (v < 0 || value[v] == u'-')
                break;
            if (Mask[m] == u'#')
                integer.prepend(value[v--]);
            else if (value[v] == Mask[m])
                --v;
        }
        Text = integer;

        // Fraction, from the ".": digits while the value has them, then "0".
        if (maskDot >= 0) {
            qsizetype j = valueDot >= 0 ? valueDot : value.size() - 1;
            for (qsizetype i = maskDot; i < Mask.size(); ++i, ++j) {
                const bool have = j >= 0 && j < value.size();
                if (Mask[i] == u'#')
                    Text += have ? value[j] : u'0';
                else
                    Text += Mask[i];
            }
        }
        if (value.contains(u'-'))
            Text.prepend(u'-');
    }
    if (Mask.contains(u'#') && Text.size() < Mask.size())
        Text = QString(Mask.size() - Text.size(), u' ') + Text;
}
