// The document object: creation and release, loading the deck and its source
// lines, card registration, the log.
#include "runtime/document/mywap.h"

#include "calc/myexp.h"
#include "calc/services.h"
#include "calc/mysys.h"
#include "calc/services.h"
#include "platform/component/component.h"
#include "platform/db/guard.h"
#include "platform/db/sqldataset.h"
#include "platform/jpeg/jpeg.h"
#include "platform/printers/printers.h"
#include "platform/rtl/filename.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strutils.h"
#include "runtime/document/DataMod.h"
#include "runtime/output/JPEGImageList.h"
#include "runtime/output/myHtm.h"

#include <QFile>
#include <QGuiApplication>
#include <QIODevice>
#include <QScreen>

// ---- TWap ------------------------------------------------------------------------------

TWap::TWap(QObject* AOwner) {
    if (AOwner)
        component::insertComponent(AOwner, this);
    FDeck = std::make_unique<TDeck>(this);
    // Without a primary screen dpi keeps its initial 96.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dpi = qRound(screen->logicalDotsPerInch());
    FDM = new TDM(this);
    FImages = new TJPEGImageList();
    Evaluator = std::make_unique<TParser>();
    Evaluator->setDM(FDM);
    Evaluator->setDataSets(&DataSets);
    Evaluator->SetVar(QStringLiteral("username"), var::Variant(SessionList().value(u"username")));
    Evaluator->SetVar(QStringLiteral("password"), var::Variant(SessionList().value(u"password")));
}

// Aggregate initialisation matches these values to the fields of TTableState by position. The list
// must keep their declaration order, since two swapped ints would still compile.
TWap::TTableState TWap::TableState() const {
    return {TableRowsPerPage, TableRowCount, TableAlign, TableBorder, TableRow, TableColumns, TableCol, MaCol,
            trcolor, oddcolor, evncolor};
}

// Puts back what TableState() saved. The counter oddevn is not part of the state, so it runs on
// through nested tables.
void TWap::SetTableState(const TTableState& State) {
    TableRowsPerPage = State.TableRowsPerPage;
    TableRowCount = State.TableRowCount;
    TableAlign = State.TableAlign;
    TableBorder = State.TableBorder;
    TableRow = State.TableRow;
    TableColumns = State.TableColumns;
    TableCol = State.TableCol;
    MaCol = State.MaCol;
    trcolor = State.trcolor;
    oddcolor = State.oddcolor;
    evncolor = State.evncolor;
}

// Release errors go through FLogMessage and Dialogs, so both must outlive the document. The deck
// goes last because closing a dataset can still fire event handlers, and those are members of the
// cards.
TWap::~TWap() {
    while (DataSources.count() > 0) {
        const int last = DataSources.count() - 1;
        delete DataSources.object(last);
        DataSources.remove(last);
    }
    releaseList(DataSets, nullptr);
    releaseList(Lup, &Luq);
    // The evaluator was handed FDM and the address of DataSets, so it goes while both still exist.
    Evaluator.reset();
    // The viewer was given FImages and a callback into this object, so it is freed before the
    // picture list.
    delete FViewer;
    FViewer = nullptr;
    delete FImages;
    FImages = nullptr;
    delete FDM;  // with the components it still owns
    FDM = nullptr;
    FDeck.reset();
}

void TWap::releaseDataSet(QObject* object) {
    // Tables and queries are the run's own; a dataset of any other class
    // is left alone.
    auto* table = qobject_cast<db::Table*>(object);
    // The cast gives both branches one type. ds stays null for a null entry, such as a name
    // registered without a dataset, as well as for a foreign class.
    auto* ds = table ? static_cast<db::DataSet*>(table) : qobject_cast<db::Query*>(object);
    if (!ds)
        return;
    // A post or close that fails is reported here, the outermost point of a
    // release; the dataset is freed all the same and the release goes on.
    try {
        // Only a table has its pending edit posted here; a query goes straight to close. If the
        // post throws, close is skipped and the delete below still runs.
        if (table && (ds->state() == db::DataSetState::Edit || ds->state() == db::DataSetState::Insert))
            ds->post();
        ds->close();
    } catch (const db::AbortSignal&) {
    } catch (const std::exception& e) {
        msg(QString::fromUtf8(e.what()));
        if (Dialogs)
            Dialogs->error(QString::fromUtf8(e.what()));
    }
    delete ds;
}

// From the last entry to the first; a dataset listed twice is released once
// (the list holds its objects weakly). With `sources`, the entry at the same
// position there is a data source freed first (lookups).
void TWap::releaseList(strings::StringList& list, strings::StringList* sources) {
    while (list.count() > 0) {
        const int last = list.count() - 1;
        // Sources are paired by position, and the list may be shorter than the one being released.
        if (sources && last < sources->count())
            delete sources->object(last);
        releaseDataSet(list.object(last));
        list.remove(last);
    }
}

void TWap::loaded(bool ok, const xml::LoadError& error) {
    // The elements numbered so far went with the old markup; the counter
    // goes on, so no number is handed out twice.
    FElementIds.clear();
    // The error names the document by FFileName, so that property should be set before loading
    // from a string or stream.
    if (!ok)
        throw EDeckError(FFileName, error);
}

void TWap::LoadFromString(const QString& Str) {
    xml::LoadError error;
    // loaded takes error by reference, so it sees what the load wrote whatever the order in which
    // the arguments are evaluated.
    loaded(XML.loadFromString(Str, &error), error);
}

void TWap::LoadFromStream(QIODevice& Stream) {
    // The old cards are bound to nodes of the old markup, so they go before it is replaced. A load
    // that fails therefore leaves an empty deck.
    FDeck = std::make_unique<TDeck>(this);
    xml::LoadError error;
    loaded(XML.loadFromBytes(Stream.readAll(), &error), error);
}

void TWap::LoadFromFile(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDeckError::cannotOpen(FileName, file.errorString());
    LoadFromStream(file);
}

namespace {

void putLines(const xml::Document& doc, xml::Node node) {
    for (xml::Node c : node.children()) {
        if (!c.isElement())
            continue;
        // A line of 0 counts as unknown and leaves the element without a number; its children are
        // visited all the same.
        if (const int line = doc.startTagLine(c))
            c.setAttribute(QStringLiteral("yy"), QString::number(line));
        putLines(doc, c);
    }
}

} // namespace

void TWap::Parse(const QString& S) {
    Q_UNUSED(S);  // the loaded document keeps the text it was loaded from
    putLines(XML, XML.documentNode());
}

// 42 gives "000042", -7 gives "-000007", and 1234567 stays as it is. Widening to 64 bits first
// keeps qAbs from overflowing on the smallest int.
QString TWap::LineKey(int line) {
    QString digits = QString::number(qAbs(qint64(line)));
    if (digits.size() < 6)
        digits.prepend(QString(6 - digits.size(), u'0'));
    return line < 0 ? u'-' + digits : digits;
}

void TWap::msg(const QString& Str) {
    if (FLogMessage)
        FLogMessage->add(LineKey(fCurrentLine), Str);
}

bool TWap::DataSetApplyUpdates(db::DataSet* DataSet, bool Apply) {
    const db::DataSetState state = DataSet->state();
    if (state != db::DataSetState::Edit && state != db::DataSetState::Insert &&
        state != db::DataSetState::SetKey)
        return true;
    // A post that fails raises out of here, so an answer of true means that nothing is pending any
    // more.
    if (Apply) {
        DataSet->post();
        return true;
    }
    if (Dialogs->question(dialogs::Kind::YesCancel, QStringLiteral("資料尚未儲存, 是否離開?")) !=
        dialogs::Answer::Yes)
        return false;
    DataSet->cancel();
    return true;
}

// Start cards run only after the loop, when all cards of their level are registered. Other
// elements are descended into at once, so with card a followed by a group holding card b, b runs
// before a. The inside of a card is not searched for further cards.
void TWap::RegisterCards(xml::Node node) {
    TCard* start = nullptr;
    for (xml::Node child : node.children()) {
        if (child.isElement() && child.nameIs("card")) {
            const std::optional<QString> id = child.attribute(QStringLiteral("id"));
            if (!id) {
                // Moves the current line to the faulty card so that the error is logged there.
                // Without a numeric yy the previous line stays.
                bool ok = false;
                const int line = child.attribute(QStringLiteral("yy")).value_or(QString()).toInt(&ok);
                if (ok)
                    fCurrentLine = line;
                throw ERuntimeError(QStringLiteral("card without id"));
            }
            TCard* card = FDeck->Add(*id);
            card->LoadTag(child);
            if (!start)
                start = card;
        } else if (child.isElement() && child.nameIs("template")) {
            // With several templates, the position of the last one visited stays.
            Template = child.indexInParent();
            FDeck->Add(QStringLiteral("template"))->LoadTag(child);
        } else {
            RegisterCards(child);
        }
    }
    // The first card of a level takes its window style and form from the document, and these must
    // be in place before it runs. A level without cards runs nothing.
    if (start) {
        start->FMyStyle = FFormStyle;
        start->NEO = FMyForm;
        start->Run(nullptr);
    }
}

QString TWap::Run() {
    if (const xml::Node root = XML.documentElement())
        RegisterCards(root);
    return HTML;
}

// The download comes before the extension is looked at, so an unsupported address is fetched too
// and then gives nothing. FInputStream changes only on success.
QByteArray TWap::ViewerImageRequest(const QString& SRC) {
    QByteArray downloaded;
    if (!DownloadURL(SRC, downloaded))
        return {};
    const QString ext = rtl::UpperCase(rtl::ExtractFileExt(SRC));
    QImage picture;
    if (ext == u".BMP")
        picture = QImage::fromData(downloaded, "BMP");
    else if (ext == u".JPG")
        picture = jpeg::decode(downloaded);
    else
        return {};
    if (picture.isNull())
        return {};
    FInputStream = jpeg::encode(picture, jpeg::DefaultQuality);
    return FInputStream;
}

QString TWap::WriteServerPicture(const QByteArray& Bytes, const QString& Extension) {
    // Two pictures of one millisecond would share a name, and every page
    // would show the later one.
    const QString stem = calc::services().now().time().toString(u"HHmmsszzz");
    QString name = stem + Extension;
    // At 14:05:09.037 the first ".jpg" is 140509037.jpg, the next in that millisecond
    // 140509037_2.jpg.
    for (int n = 2; FServerPictures.contains(name); ++n)
        name = stem + u'_' + QString::number(n) + Extension;
    const QString image = SessionList().value(u"image");
    QString path = rtl::ExtractFilePath(FFileName);
    // Without an image folder the picture lands beside the deck. Backslashes, including those in
    // the session value, become slashes below.
    if (!image.isEmpty())
        path += image + u'\\';
    path += name;
    path.replace(u'\\', u'/');
    QString error;
    if (!rtl::WriteWholeFile(path, Bytes, &error))
        throw ERuntimeError(error);
    // Recorded only after the write succeeded, so a failed write does not use up the name.
    FServerPictures.insert(name);
    return name;
}

THtmForm* TWap::Viewer() {
    if (!FViewer)
        FViewer = new THtmForm([this](const QString& src) { return ViewerImageRequest(src); }, FImages);
    return FViewer;
}

printers::PrinterService& TWap::Printer() {
    // Checked on each call, so an injected service set later takes over from the cached system
    // one. The injected service is not owned.
    if (Printers)
        return *Printers;
    if (!FSystemPrinters)
        FSystemPrinters = printers::PrinterService::system();
    return *FSystemPrinters;
}

// ---- the error rule ---------------------------------------------------------------------
// Errors raised out of deck code unwind untouched to the outermost entry
// point, which shows them once.

void TWap::ShowError(const QString& Message) {
    // Logged before the dialog, so the message is kept even if showing the dialog fails.
    msg(Message);
    if (Dialogs)
        Dialogs->error(Message);
}

QString TWap::ErrorMessage(const std::exception& E) { return QString::fromUtf8(E.what()); }

// Numbers follow the order of the first requests, not the document order. The first is 4294967297,
// and asking again for the same node answers the stored one.
quint64 TWap::ElementId(xml::Node Node) {
    auto it = FElementIds.constFind(Node);
    if (it != FElementIds.constEnd())
        return it.value();
    const quint64 id = NextId();
    FElementIds.insert(Node, id);
    return id;
}

// The callbacks capture this document by plain pointer, so they must not be called once it is
// gone.
controls::Services TWap::ControlServices() {
    controls::Services s;
    s.dialogs = Dialogs;
    s.run = [this](const std::function<void()>& work) { return RunEvent(work); };
    s.beep = [] {
        if (const auto& beep = calc::services().beep)
            beep();
    };
    // The clock is looked up at each call, so replacing it takes effect at once; with none set,
    // the system date is used.
    s.today = [] {
        const auto& now = calc::services().now;
        return now ? now().date() : QDate::currentDate();
    };
    s.log = [this](const QString& line) { msg(line); };
    return s.withDefaults();
}

bool TWap::RunEvent(const std::function<void()>& Work) noexcept {
    try {
        // Showing the error may itself throw. Since the function is noexcept, an exception leaving
        // it would end the program, hence the outer catch.
        return db::guarded(Work, [this](const QString& text) { ShowError(text); });
    } catch (...) {
        // Showing the error failed as well; the event still ends here.
        return false;
    }
}

// The pointers are shared without ownership, and later changes here do not reach Other. The
// connection, driver and log sink are not passed on, so the opener sets those itself.
void TWap::ShareServices(TWap& Other) const {
    Other.Dialogs = Dialogs;
    Other.Host = Host;
    Other.Printers = Printers;
    Other.Preview = Preview;
    Other.Web = Web;
    Other.Registry = Registry;
}

// ---- the busy guard -------------------------------------------------------------------------

TWap::BusyScope::BusyScope(TWap* wap) : wap_(wap) {
    // Scopes may nest: the count goes up by one for each and the document is free again only at
    // zero.
    if (wap_)
        ++wap_->BusyCount;
}

TWap::BusyScope::~BusyScope() {
    // wap_ turns null if the document was destroyed while events were pumped, and then there is no
    // count left to lower.
    if (wap_)
        --wap_->BusyCount;
}

void TWap::BusyScope::pump(bool ModalUp) {
    // Calls at 0, 5, 19 and 20 ms pump at 0 and 20.
    if (last_.isValid() && last_.elapsed() < 20)
        return;
    // Restarted before pumping, so the interval runs from the start of a pump and includes the
    // time its events take.
    last_.start();
    if (wap_ && wap_->EventPump)
        wap_->EventPump(ModalUp ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}
