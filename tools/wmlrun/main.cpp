// wmlrun: runs one deck headless, the way the editor's Run command does, and
// reports on standard error what the run did, one line per event as it
// happens: log lines, dialogs (answered from --answer), windows, workbooks,
// prints and previews, and the error that ended the run. Standard output gets
// the HTML of the run.
//
//   wmlrun [--answer ok|yes|no|cancel]... DECK.wml
//
// Exit status: 0 after a run, 1 when an error raised out of the run ended
// it, 2 for a usage error or a deck that cannot be read, is not well-formed
// or declares an encoding that cannot be decoded.
#include "platform/dialogs/dialogs.h"
#include "platform/xml/xml.h"
#include "runtime/document/logsink.h"
#include "runtime/document/errors.h"
#include "runtime/run/runcommand.h"
#include "runtime/document/runhost.h"

#include "runtime/output/outputfiles.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr const char* kUsage = "wmlrun: usage: wmlrun [--answer ok|yes|no|cancel]... DECK.wml\n";

void writeErr(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Line breaks and backslashes of a text, written so that it stays one line.
QString oneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

class StderrLog : public LogSink {
protected:
    void lineAdded(const QString& key, const QString& message) override {
        writeErr(QStringLiteral("log: ") + key + u'=' + oneLine(message));
    }
};

class Host : public RunHost {
public:
    Host(dialogs::ScriptedService& answers, QString folder) : answers_(answers), folder_(std::move(folder)) {}

    Close windowShown(QWidget* window, const QString& caption, bool modal) override {
        writeErr(QStringLiteral("window: ") + oneLine(caption));
        if (!modal) {
            open_.append(window);
            return Close::LeaveOpen;
        }
        const dialogs::Choice c = answers_.takeChoice();
        return c == dialogs::Choice::No || c == dialogs::Choice::Cancel ? Close::Cancel : Close::Ok;
    }
    void workbookSaved(const QString& path) override { writeErr(QStringLiteral("workbook: ") + oneLine(path)); }
    QString printFile(const QString& cardName) override {
        // The id as a plain file name, by the rule workbooks follow: whatever
        // path it spells stays beside the deck.
        return QDir(folder_).filePath(PlainFileName(cardName) + QStringLiteral(".pdf"));
    }
    void printed(const QString& path, int pages) override {
        writeErr(QStringLiteral("print: %1 (%2 pages)").arg(oneLine(path)).arg(pages));
    }
    bool previewed(int pages) override {
        writeErr(QStringLiteral("preview: %1 pages").arg(pages));
        return true;
    }

    void runFailed(const QString& message) override { writeErr(QStringLiteral("error: ") + oneLine(message)); }

    // Non-modal windows are closed after the run, in the order they were made.
    void runEnded() override {
        for (const QPointer<QWidget>& w : open_)
            if (w)
                w->close();
        open_.clear();
    }

private:
    dialogs::ScriptedService& answers_;
    QString folder_;
    QList<QPointer<QWidget>> open_;
};

struct Options {
    QList<dialogs::Choice> answers;
    QString deck;
    size_t deckArg = 0;  // its index in the arguments
};

std::optional<Options> parseArguments(const std::vector<QString>& args) {
    Options o;
    bool haveDeck = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--answer") {
            if (i + 1 >= args.size())
                return std::nullopt;
            const auto choice = dialogs::parseChoice(args[++i]);
            if (!choice)
                return std::nullopt;
            o.answers.append(*choice);
        } else if (a.startsWith(u'-') || haveDeck) {
            return std::nullopt;
        } else {
            o.deck = a;
            o.deckArg = i;
            haveDeck = true;
        }
    }
    if (!haveDeck || o.deck.isEmpty())
        return std::nullopt;
    return o;
}

// Standard error carries only the run's events: Qt's own diagnostics (a
// platform plugin's notes, missing runtime folders) would read as lines of
// the run.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        writeErr(QStringLiteral("wmlrun: ") + oneLine(text));
        std::abort();
    }
}

int refuse(const QString& path, const xml::LoadError& e) {
    writeErr(QStringLiteral("wmlrun: ") + EDeckError(path, e).message());
    return 2;
}

// The deck's bytes, read by the file name's own bytes: a name that is not
// text in the locale's encoding (Big5 bytes under UTF-8) still names the file.
bool readDeck(const QByteArray& name, QByteArray& bytes, QString& reason) {
    std::FILE* f = std::fopen(name.constData(), "rb");
    if (!f) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, qsizetype(n));
    const bool ok = !std::ferror(f);
    if (!ok)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    std::fclose(f);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // Before the application object, which takes Qt's own options out of argv.
    std::vector<QString> args;
    std::vector<QByteArray> rawArgs;
    for (int i = 1; i < argc; ++i) {
        rawArgs.emplace_back(argv[i]);
        args.push_back(QString::fromLocal8Bit(argv[i]));
    }
    const std::optional<Options> options = parseArguments(args);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    qInstallMessageHandler(quietQt);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path = options->deck;

    QByteArray bytes;
    QString reason;
    if (!readDeck(rawArgs[options->deckArg], bytes, reason))
        return refuse(path, EDeckError::cannotOpen(path, reason).error());
    QString text;
    xml::LoadError decodeError;
    if (!xml::Document::decode(bytes, &text, &decodeError))
        return refuse(path, decodeError);

    dialogs::ScriptedService answers(options->answers);
    answers.onDialog = [](const dialogs::Request& r, const dialogs::Reply&) {
        writeErr(QStringLiteral("dialog: ") + dialogs::kindName(r.kind) + QStringLiteral(": ") +
                 oneLine(r.shownText()));
        if (!r.detail.isEmpty())
            writeErr(QStringLiteral("detail: ") + oneLine(r.detail));
    };
    StderrLog log;
    const QString folder = QFileInfo(path).absolutePath();
    Host host(answers, folder);

    RunCommand run;
    run.dialogs = &answers;
    run.log = &log;
    run.host = &host;
    run.headless = true;
    run.sessionPassword = sessionPasswordSetting();
    const RunCommand::Outcome outcome = run.run(path, folder, text);
    if (outcome.status == RunCommand::Status::Refused)
        return refuse(path, outcome.loadError);

    const QByteArray html = outcome.html.toUtf8();
    std::fwrite(html.constData(), 1, size_t(html.size()), stdout);
    std::fflush(stdout);
    return outcome.status == RunCommand::Status::Failed ? 1 : 0;
}
