#include "runtime/run/runcommand.h"

#include "calc/mysys.h"
#include "platform/db/connection.h"
#include "platform/codepage/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "platform/strings/stringlist.h"
#include "runtime/document/mywap.h"
#include "runtime/preview/PreviewForm.h"
#include "runtime/run/runconnection.h"
#include "runtime/document/runhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace {

// "!" and the date format with every ASCII letter a "9", then ";1;".
QString editMask(const QString& dateFormat) {
    QString mask = QStringLiteral("!");
    for (const QChar c : dateFormat)
        mask += (c.unicode() < 128 && c.isLetter()) ? QChar(u'9') : c;
    return mask + QStringLiteral(";1;");
}

} // namespace

QString sessionPasswordSetting() {
    return sessionPasswordSetting(defaultConfigFile());
}

QString sessionPasswordSetting(const QString& defaultsFile) {
    static const QString key = QStringLiteral("Editor/SessionPassword");
    const QString path = userConfigFile();
    {
        const QSettings user(path, QSettings::IniFormat);
        if (user.contains(key))
            return user.value(key).toString();
    }
    if (!QFileInfo::exists(defaultsFile))
        return {};
    const QString value = QSettings(defaultsFile, QSettings::IniFormat).value(key).toString();
    if (value.isEmpty())
        return {};
    // First use: the value goes into the user's own file, in a folder and a
    // file that only the user can read.
    const QString dir = QFileInfo(path).absolutePath();
    if (QDir().mkpath(dir))
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        QSettings user(path, QSettings::IniFormat);
        user.setValue(key, value);
        user.sync();
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return value;
}

RunSettings RunCommand::readSettings(const QString& folder, const QString& sessionPassword) {
    RunSettings s;
    QByteArray bytes;
    bool ok = rtl::ReadWholeFile(QDir(folder).filePath(QStringLiteral("quindle.ini")), bytes);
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

    ok = rtl::ReadWholeFile(QDir(folder).filePath(QStringLiteral("quindle.htm")), bytes);
    if (ok)
        s.templateText = codepage::decodeText(bytes);
    return s;
}

RunCommand::RunCommand() : connector(&defaultRunConnector()) {}

RunCommand::Outcome RunCommand::run(const QString& fileName, const QString& folder, const QString& text) {
    Outcome out;
    const RunSettings settings = readSettings(folder, sessionPassword);
    out.settingsRead = settings.found;

    auto session = std::make_unique<RunSession>(host);
    if (settings.found && connector) {
        try {
            session->setConnection(connector->open(settings, folder));
        } catch (const std::exception& e) {
            out.connectionFailed = true;
            if (dialogs)
                dialogs->error(QStringLiteral("Database Engine Error"), QString::fromUtf8(e.what()));
        }
    }
    if (settings.found && log)
        log->clear();

    TWap* wap = nullptr;
    bool failed = false;
    try {
        wap = new TWap(owner);
        session->setWap(wap);
        wap->Dialogs = dialogs;
        wap->Host = session.get();
        wap->Preview = preview ? preview : &previewForms();
        if (web)
            wap->Web = *web;
        wap->Connection = session->connection();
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
            session->runReturned();
            return out;
        }
        if (full)
            wap->Parse(text);
        wap->Run();
    } catch (const db::AbortSignal&) {
    } catch (const std::exception& e) {
        failed = true;
        out.status = Status::Failed;
        out.error = TWap::ErrorMessage(e);
        if (session->wap())
            session->wap()->msg(out.error);
    }
    if (session->wap())
        out.html = session->wap()->HTML;
    if (host)
        host->runEnded();
    // Frees the document object and the connection now, unless windows of
    // the run are still open.
    session->runReturned();
    if (failed) {
        if (dialogs)
            dialogs->error(out.error);
        if (host)
            host->runFailed(out.error);
    }
    if (session->active())
        out.session = std::move(session);
    return out;
}
