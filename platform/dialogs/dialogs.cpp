#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace dialogs {

QString kindName(Kind kind) {
    switch (kind) {
    case Kind::Message: return QStringLiteral("message");
    case Kind::YesNo: return QStringLiteral("yesno");
    case Kind::YesNoCancel: return QStringLiteral("yesnocancel");
    case Kind::YesCancel: return QStringLiteral("yescancel");
    case Kind::OkCancel: return QStringLiteral("okcancel");
    case Kind::Prompt: return QStringLiteral("prompt");
    case Kind::Open: return QStringLiteral("open");
    case Kind::Save: return QStringLiteral("save");
    case Kind::Print: return QStringLiteral("print");
    case Kind::Error: return QStringLiteral("error");
    }
    return {};
}

QString Request::shownText() const {
    switch (kind) {
    case Kind::Open:
    case Kind::Save:
    case Kind::Print:
        return title;
    default:
        return text;
    }
}

// ---- shorthands -------------------------------------------------------------

Service::~Service() = default;

void Service::message(const QString& text, const QString& title) {
    Request r;
    r.kind = Kind::Message;
    r.text = text;
    r.title = title;
    ask(r);
}

Answer Service::question(Kind kind, const QString& text, const QString& title) {
    Request r;
    r.kind = kind;
    r.text = text;
    r.title = title;
    return ask(r).answer;
}

std::optional<QString> Service::prompt(const QString& label, const QString& defaultText,
                                       const QString& title) {
    Request r;
    r.kind = Kind::Prompt;
    r.text = label;
    r.defaultText = defaultText;
    r.title = title;
    const Reply reply = ask(r);
    if (reply.answer != Answer::Ok)
        return std::nullopt;
    return reply.text;
}

namespace {

QString askFile(Service& s, Kind kind, const QString& title, const QString& filter, const QString& fileName) {
    Request r;
    r.kind = kind;
    r.title = title;
    r.filter = filter;
    r.fileName = fileName;
    const Reply reply = s.ask(r);
    return reply.answer == Answer::Ok ? reply.text : QString();
}

} // namespace

QString Service::openFile(const QString& title, const QString& filter, const QString& fileName) {
    return askFile(*this, Kind::Open, title, filter, fileName);
}

QString Service::saveFile(const QString& title, const QString& filter, const QString& fileName) {
    return askFile(*this, Kind::Save, title, filter, fileName);
}

std::optional<PrintSettings> Service::print(const PrintSettings& defaults, const QString& title) {
    Request r;
    r.kind = Kind::Print;
    r.title = title;
    r.print = defaults;
    const Reply reply = ask(r);
    if (reply.answer != Answer::Ok)
        return std::nullopt;
    return reply.print;
}

void Service::error(const QString& text, const QString& detail, const QString& title) {
    Request r;
    r.kind = Kind::Error;
    r.text = text;
    r.detail = detail;
    r.title = title;
    ask(r);
}

// ---- Qt --------------------------------------------------------------------

namespace {

QString captionOf(const Request& r) {
    return r.title.isEmpty() ? QCoreApplication::applicationName() : r.title;
}

Answer fromButton(int button) {
    switch (button) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Ok: return Answer::Ok;
    default: return Answer::Cancel;
    }
}

Answer messageBox(QWidget* parent, const Request& r, QMessageBox::Icon icon,
                  QMessageBox::StandardButtons buttons, QMessageBox::StandardButton escape) {
    QMessageBox box(icon, captionOf(r), r.text, buttons, parent);
    // Texts come from decks and databases: shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(escape);
    if (!r.detail.isEmpty())
        box.setDetailedText(r.detail);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    return fromButton(clicked == QMessageBox::NoButton ? int(escape) : int(clicked));
}

} // namespace

Reply QtService::ask(const Request& r) {
    Reply reply;
    switch (r.kind) {
    case Kind::Message:
        messageBox(parent_, r, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok);
        reply.answer = Answer::Ok;
        break;
    case Kind::Error:
        messageBox(parent_, r, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok);
        reply.answer = Answer::Ok;
        break;
    case Kind::YesNo:
        reply.answer = messageBox(parent_, r, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No);
        break;
    case Kind::YesNoCancel:
        reply.answer = messageBox(parent_, r, QMessageBox::Question,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Cancel);
        break;
    case Kind::YesCancel:
        reply.answer = messageBox(parent_, r, QMessageBox::Question, QMessageBox::Yes | QMessageBox::Cancel,
                                  QMessageBox::Cancel);
        break;
    case Kind::OkCancel:
        reply.answer = messageBox(parent_, r, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel,
                                  QMessageBox::Cancel);
        break;
    case Kind::Prompt: {
        bool ok = false;
        const QString text =
            QInputDialog::getText(parent_, captionOf(r), r.text, QLineEdit::Normal, r.defaultText, &ok);
        reply.answer = ok ? Answer::Ok : Answer::Cancel;
        if (ok)
            reply.text = text;
        break;
    }
    case Kind::Open:
    case Kind::Save: {
        QFileDialog dlg(parent_, r.title, r.fileName, r.filter);
        if (r.kind == Kind::Open) {
            dlg.setAcceptMode(QFileDialog::AcceptOpen);
            dlg.setFileMode(QFileDialog::ExistingFile);
        } else {
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setFileMode(QFileDialog::AnyFile);
            dlg.setDefaultSuffix(r.defaultSuffix);
            dlg.setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
        }
        const QStringList files = dlg.exec() == QDialog::Accepted ? dlg.selectedFiles() : QStringList();
        const QString file = files.value(0);
        reply.answer = file.isEmpty() ? Answer::Cancel : Answer::Ok;
        reply.text = file;
        break;
    }
    case Kind::Print: {
        QPrinter printer;
        if (!r.print.printerName.isEmpty())
            printer.setPrinterName(r.print.printerName);
        printer.setCopyCount(r.print.copies);
        printer.setFromTo(r.print.fromPage, r.print.toPage);
        if (r.print.pageSize.isValid())
            printer.setPageSize(r.print.pageSize);
        printer.setPageOrientation(r.print.orientation);
        if (!r.print.outputFile.isEmpty())
            printer.setOutputFileName(r.print.outputFile);
        QPrintDialog dlg(&printer, parent_);
        if (!r.title.isEmpty())
            dlg.setWindowTitle(r.title);
        dlg.setMinMax(r.print.minPage, r.print.maxPage);
        reply.answer = dlg.exec() == QDialog::Accepted ? Answer::Ok : Answer::Cancel;
        reply.print = r.print;
        if (reply.answer == Answer::Ok) {
            reply.print.printerName = printer.printerName();
            reply.print.copies = printer.copyCount();
            reply.print.fromPage = printer.fromPage();
            reply.print.toPage = printer.toPage();
            reply.print.pageSize = printer.pageLayout().pageSize();
            reply.print.orientation = printer.pageLayout().orientation();
            reply.print.outputFile = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                                                 : QString();
        }
        break;
    }
    }
    return reply;
}

Service& qtService() {
    static QtService service;
    return service;
}

// ---- scripted --------------------------------------------------------------

std::optional<Choice> parseChoice(const QString& word) {
    if (word == u"ok") return Choice::Ok;
    if (word == u"yes") return Choice::Yes;
    if (word == u"no") return Choice::No;
    if (word == u"cancel") return Choice::Cancel;
    return std::nullopt;
}

Reply ScriptedService::replyFor(const Request& r, Choice choice) {
    const bool first = choice == Choice::Ok || choice == Choice::Yes;
    Reply reply;
    switch (r.kind) {
    case Kind::Message:
    case Kind::Error:
        reply.answer = Answer::Ok;
        break;
    case Kind::YesNo:
        reply.answer = first ? Answer::Yes : Answer::No;
        break;
    case Kind::YesNoCancel:
        reply.answer = first ? Answer::Yes : choice == Choice::No ? Answer::No : Answer::Cancel;
        break;
    case Kind::YesCancel:
        reply.answer = first ? Answer::Yes : Answer::Cancel;
        break;
    case Kind::OkCancel:
        reply.answer = first ? Answer::Ok : Answer::Cancel;
        break;
    case Kind::Prompt:
        reply.answer = first ? Answer::Ok : Answer::Cancel;
        if (first)
            reply.text = r.defaultText;
        break;
    case Kind::Open:
    case Kind::Save:
        // A script picks no file: the caller sees the dialog cancelled.
        reply.answer = Answer::Cancel;
        break;
    case Kind::Print:
        reply.answer = first ? Answer::Ok : Answer::Cancel;
        reply.print = r.print;
        break;
    }
    return reply;
}

Choice ScriptedService::takeChoice() {
    if (choices_.isEmpty())
        return Choice::Ok;
    const Choice choice = choices_.constFirst();
    if (choices_.size() > 1)
        choices_.removeFirst();
    return choice;
}

Reply ScriptedService::ask(const Request& request) {
    Reply reply;
    if ((request.kind == Kind::Open || request.kind == Kind::Save) && !files_.isEmpty()) {
        reply.text = files_.takeFirst();
        reply.answer = reply.text.isEmpty() ? Answer::Cancel : Answer::Ok;
    } else if (request.kind == Kind::Prompt && !texts_.isEmpty()) {
        reply.text = texts_.takeFirst();
        reply.answer = Answer::Ok;
    } else {
        reply = replyFor(request, takeChoice());
    }
    transcript_.append({request, reply});
    if (onDialog)
        onDialog(request, reply);
    return reply;
}

} // namespace dialogs
