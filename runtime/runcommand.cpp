#include "runtime/runcommand.h"

#include "calc/mysys.h"
#include "platform/codepage/codepage.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "platform/strings/stringlist.h"
#include "runtime/mywap.h"
#include "runtime/PreviewForm.h"
#include "runtime/runhost.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <memory>

namespace {

QByteArray readAll(const QString& path, bool* ok) {
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

// A text file as the platform's text reader takes it: a byte-order mark
// decides the encoding, else the system code page.
QString readTextFile(const QByteArray& bytes) {
    const codepage::Detection d = codepage::detect(bytes);
    if (d.source == codepage::Detection::ByteOrderMark)
        return codepage::toUnicode(QByteArrayView(bytes).sliced(d.bomLength), d.codePage);
    return codepage::toUnicode(bytes, codepage::systemCodePage());
}

// "!" and the date format with every ASCII letter a "9", then ";1;".
QString editMask(const QString& dateFormat) {
    QString mask = QStringLiteral("!");
    for (const QChar c : dateFormat)
        mask += (c.unicode() < 128 && c.isLetter()) ? QChar(u'9') : c;
    return mask + QStringLiteral(";1;");
}

} // namespace

QString sessionPasswordSetting() {
    const QSettings settings(QStringLiteral("Tarvesk"), QStringLiteral("QuindleKit"));
    return settings.value(QStringLiteral("Editor/SessionPassword"), QStringLiteral("7romelka")).toString();
}

RunSettings RunCommand::readSettings(const QString& folder, const QString& sessionPassword) {
    RunSettings s;
    bool ok = false;
    QByteArray bytes = readAll(QDir(folder).filePath(QStringLiteral("quindle.ini")), &ok);
    if (!ok)
        return s;
    s.found = true;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    strings::StringList& session = SessionList();
    session.setText(QString::fromUtf8(bytes));

    QString fontName, fontSize;
    for (int i = 0; i < session.count(); ++i) {
        const QString key = session.name(i).toUpper();
        const QString value = session.valueFromIndex(i);
        if (key == u"DRIVER")
            s.driver = value;
        else if (key == u"SERVER")
            s.server = value;
        else if (key == u"DATABASE")
            s.database = value;
        else if (key == u"USERNAME")
            s.userName = value;
        else if (key == u"PASSWORD")
            s.password = value;
        else if (key == u"FONTNAME")
            fontName = value;
        else if (key == u"FONTSIZE")
            fontSize = value;
        else if (key == u"UNICODE")
            s.unicode = true;  // present with any value
        else if (key == u"DATEFORMAT")
            s.dateFormat = value;
    }
    if (!s.dateFormat.isEmpty()) {
        rtl::FormatSettings& f = rtl::FormatSettings::global();
        f.shortDateFormat = s.dateFormat;
        f.longDateFormat = s.dateFormat;
        f.dateSeparator = u'/';
        f.shortTimeFormat = QStringLiteral("hh:nn:ss");
        f.longTimeFormat = QStringLiteral("hh:nn:ss");
        f.timeSeparator = u':';
        f.timeAMString = QStringLiteral("AM");
        f.timePMString = QStringLiteral("PM");
    }
    session.setValue(QStringLiteral("username"), QStringLiteral("admin"));
    session.setValue(QStringLiteral("password"), sessionPassword);
    session.setValue(QStringLiteral("editor"), QStringLiteral("yes"));
    if (fontName.isEmpty())
        session.setValue(QStringLiteral("FONTNAME"), QStringLiteral("Default"));
    if (fontSize.isEmpty())
        session.setValue(QStringLiteral("FONTSIZE"), QStringLiteral("10"));
    session.setValue(QStringLiteral("EditMask"), editMask(s.dateFormat));

    bytes = readAll(QDir(folder).filePath(QStringLiteral("quindle.htm")), &ok);
    if (ok)
        s.templateText = readTextFile(bytes);
    return s;
}

RunCommand::Outcome RunCommand::run(const QString& fileName, const QString& folder, const QString& text) {
    Outcome out;
    const RunSettings settings = readSettings(folder, sessionPassword);
    out.settingsRead = settings.found;
    if (settings.found && log)
        log->clear();
    // The database connection that DRIVER names is opened here by the
    // database layer; a run without one has no connection.

    std::unique_ptr<TWap> wap;
    auto finish = [&] {
        if (wap)
            out.html = wap->HTML;
        if (host)
            host->runEnded();
    };
    try {
        wap = std::make_unique<TWap>(owner);
        wap->Dialogs = dialogs;
        wap->Host = host;
        wap->Preview = preview ? preview : &previewForms();
        wap->FState = 1;
        wap->FFormStyle = QStringLiteral("SDI");
        const bool full = settings.found || headless;
        if (full)
            wap->FLogMessage = log;
        if (settings.found || headless)
            wap->FFileName = fileName;
        if (settings.found) {
            wap->FDriver = settings.driver;
            wap->FStyle = settings.templateText;
            wap->FSessionName = QStringLiteral("MySession");
            wap->FontName = SessionList().value(u"FONTNAME");
            wap->FontSize = rtl::StrToInt(SessionList().value(u"FONTSIZE"));
        } else {
            wap->FontName = QStringLiteral("Default");
            wap->FontSize = 10;
        }
        try {
            wap->LoadFromString(text);
        } catch (const EDeckError& e) {
            out.status = Status::Refused;
            out.loadError = e.error();
            out.error = e.message();
            return out;
        }
        if (full)
            wap->Parse(text);
        wap->Run();
        finish();
    } catch (const db::AbortSignal&) {
        finish();
    } catch (const std::exception& e) {
        out.status = Status::Failed;
        out.error = TWap::ErrorMessage(e);
        if (wap)
            wap->ShowError(out.error);  // its dialogs are ours
        else if (dialogs)
            dialogs->error(out.error);
        if (host)
            host->runFailed(out.error);
        finish();
    }
    return out;
}
