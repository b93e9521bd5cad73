// File transfer (webcopy): one file up to or down from an FTP server, or a
// local copy into a folder that never replaces a file.
#include "runtime/document/mywap.h"

#include "calc/myexp.h"
#include "calc/services.h"
#include "platform/net/ftp.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/filename.h"
#include "runtime/output/outputfiles.h"
#include "runtime/statements/filecopy.h"
#include "runtime/statements/transferwindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QThread>

namespace {

QString clockStamp() {
    return rtl::FormatDateTime(u"yyyymmddhhmmss", rtl::DateTimeFromQDateTime(calc::services().now()));
}

// The text after the last "/" or "\".
QString lastSegment(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

} // namespace

void TCard::_webcopy(xml::Node Node) {
    QString protocol, url, host, dir, username, password, result;
    bool unique = false;
    ReadAttributes(Node, 0, [&](std::string_view a, QString v) {
        if (a == "protocol")
            protocol = std::move(v);
        else if (a == "url")
            url = std::move(v);
        else if (a == "host")
            host = std::move(v);
        else if (a == "dir")
            dir = std::move(v);
        else if (a == "username")
            username = std::move(v);
        else if (a == "password")
            password = std::move(v);
        else if (a == "unique")
            unique = true;
        else if (a == "result")
            result = std::move(v);
    });
    const int line = FWap->CurrentLine();

    QString name = rtl::ExtractFileName(url);
    if (unique) {
        // An upload under the name of the one before it would replace it on
        // the server: a name this document already gave waits for the next
        // second of the clock.
        QString stamped = clockStamp() + rtl::ExtractFileExt(url);
        if (stamped == FWap->LastUniqueName) {
            QElapsedTimer waited;
            waited.start();
            while (stamped == FWap->LastUniqueName && waited.elapsed() < 1000) {
                QThread::msleep(50);
                stamped = clockStamp() + rtl::ExtractFileExt(url);
            }
        }
        FWap->LastUniqueName = stamped;
        name = stamped;
    }
    if (!result.isEmpty())
        FWap->Evaluator->SetVar(result, var::Variant(name));

    const QString document = FWap->FFileName;
    // A failed transfer raises nothing, as decks expect; it is logged under
    // the statement's line and shown once.
    const auto failed = [&](const QString& what, const QString& reason) {
        const QString text = QStringLiteral("FTP %1 failed").arg(what);
        const QString safe = net::maskSecret(reason, password);
        FWap->SetCurrentLine(line);
        FWap->msg(text + QStringLiteral(": ") + safe);
        FWap->Dialogs->error(text, safe);
    };

    if (protocol == u"ftpupload") {
        const QString what = QStringLiteral("upload");
        net::FtpRequest request;
        request.host = host;
        request.path = dir.isEmpty() ? name : dir + u'/' + name;
        request.user = username;
        request.password = password;
        if (const QString error = net::ftpRequestError(request); !error.isEmpty())
            return failed(what, error);
        const QString local = LocalFilePath(document, url);
        QFile source(local);
        if (!source.open(QIODevice::ReadOnly))
            return failed(what, QStringLiteral("Cannot open file \"%1\". %2").arg(local, source.errorString()));
        const TWap::BusyScope busy(FWap);
        // Until the result is back only the worker touches the file.
        const net::FtpResult r = RunTransfer(QStringLiteral("Uploading ") + name, [&](const net::Progress& progress) {
            return net::ftpUpload(request, source, progress);
        });
        if (!r.completed)
            failed(what, r.error);
        return;
    }

    if (protocol == u"ftpdownload") {
        const QString what = QStringLiteral("download");
        net::FtpRequest request;
        request.host = host;
        request.path = url;
        request.user = username;
        request.password = password;
        // A whole address names its own server.
        net::splitFtpAddress(url, &request.host, &request.path);
        if (const QString error = net::ftpRequestError(request); !error.isEmpty())
            return failed(what, error);
        const QString localName = lastSegment(request.path);
        if (localName.isEmpty() || localName == u"." || localName == u"..")
            return failed(what, QStringLiteral("No file name in the remote path"));
        const QString local = QDir(LocalFilePath(document, dir)).filePath(localName);
        // The local file is replaced only once the whole file has arrived.
        QSaveFile target(local);
        if (!target.open(QIODevice::WriteOnly))
            return failed(what, QStringLiteral("Cannot create file \"%1\". %2").arg(local, target.errorString()));
        QString writeError;
        net::FtpResult r;
        {
            const TWap::BusyScope busy(FWap);
            r = RunTransfer(QStringLiteral("Downloading ") + localName, [&](const net::Progress& progress) {
                return net::ftpDownload(
                    request,
                    [&](QByteArrayView piece) {
                        if (target.write(piece.data(), piece.size()) == piece.size())
                            return true;
                        writeError = target.errorString();
                        return false;
                    },
                    progress);
            });
        }
        if (!writeError.isEmpty())
            return failed(what, QStringLiteral("Cannot create file \"%1\". %2").arg(local, writeError));
        if (!r.completed)
            return failed(what, r.error);  // the save file goes, the old file stays
        if (!target.commit())
            failed(what, QStringLiteral("Cannot create file \"%1\". %2").arg(local, target.errorString()));
        return;
    }

    if (protocol == u"file") {
        // The folder and the name are joined as they stand.
        const QString target = LocalFilePath(document, host + name);
        if (QFileInfo::exists(target))
            return;
        const QString sourceName = LocalFilePath(document, url);
        QFile source(sourceName);
        if (!source.open(QIODevice::ReadOnly))
            throw ERuntimeError(QStringLiteral("Cannot open file \"%1\". %2").arg(sourceName, source.errorString()));
        CopyWithoutReplacing(source, sourceName, target);
    }
}
