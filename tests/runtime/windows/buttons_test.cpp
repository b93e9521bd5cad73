// Commands, links and pictures of cards: do, a, anchor and go; img on a
// card window, in desktop HTML, on a spreadsheet's sheet and on the server;
// the file chooser, onevent, refresh and prev.
#include "calc/mysys.h"
#include "calc/services.h"
#include "common/files.h"
#include "common/loopback_http_server.h"
#include "common/outsidereaders.h"
#include "controls/HyperLabel.h"
#include "controls/MyImage.h"
#include "controls/myWebImage.h"
#include "controls/stdctrls.h"
#include "platform/jpeg/jpeg.h"
#include "runtime/cardfixture.h"
#include "runtime/windows/myfrm.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using cardtest::deck;
using cardtest::Doc;
using cardtest::flushDeletes;
using cardtest::raised;
using testsupport::CannedResponse;
using testsupport::LoopbackHttpServer;

// Closes a window left open once the look at it ends, also after a failed assertion.
struct Closing {
    QWidget* w;
    ~Closing() { w->close(); }
};

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage solid(int w, int h, QColor c = Qt::red) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}


TEST(PictureFit, ScaledIntoTheRangeAndCentred) {
    struct Case {
        double rw, rh;
        int w, h;
        TCard::TPictureFit fit;
    } cases[] = {
        {200, 100, 400, 300, {34, 3, 129, 97}},    // 33 in and 2 down once placed
        {50, 300, 100, 400, {3, 54, 47, 188}},     // fits the width: centred down
        {200.5, 100, 400, 300, {34, 3, 129, 97}},  // 200.5 rounds to 200
        {201.5, 100, 400, 300, {35, 3, 129, 97}},  // 201.5 rounds to 202
    };
    for (const auto& c : cases) {
        const TCard::TPictureFit f = TCard::FitPicture(c.rw, c.rh, c.w, c.h);
        EXPECT_EQ(std::tie(f.X, f.Y, f.Width, f.Height), std::tie(c.fit.X, c.fit.Y, c.fit.Width, c.fit.Height))
            << c.rw << " x " << c.rh;
    }
}

// ---- img on a card window ---------------------------------------------------------------

struct Pics {
    std::shared_ptr<qktest::MemTable> table = [] {
        auto t = qktest::MemTable::make("id:i,pic:o");
        t->add({1, jpeg::encode(solid(30, 20), 100)});
        return t;
    }();
    qktest::TableDataSet ds{table};
    QPointer<TWap> wap;
    explicit Pics(TWap& in) : wap(&in) {
        ds.open();
        in.DataSets.addObject(QStringLiteral("T"), &ds);
    }
    ~Pics() {
        if (wap)
            if (const int i = wap->DataSets.indexOfObject(&ds); i >= 0)
                wap->DataSets.remove(i);
    }
};

struct WindowDoc : Doc {
    Pics pics{wap};
    QTemporaryDir dir;
    WindowDoc() {
        windows.answer = RunHost::Close::Ok;
        wap.FontName = QStringLiteral("DejaVu Sans");
        wap.FontSize = 10;
    }
    // Runs the body in a window; look sees it while it is up.
    void run(const QString& body, const std::function<void(QWidget*)>& look) {
        bool looked = false;
        windows.look = [&](QWidget* w) {
            looked = true;
            look(w);
        };
        load(deck("<datasource name=\"s\" dataset=\"T\">" + body + "</datasource>", "title=\"Pics\""));
        wap.Run();
        EXPECT_TRUE(looked);
    }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        testsupport::writeFile(path, bytes);
        return path;
    }
};

TEST(ImgTagGui, WebImagesFromAFileAndFromTheWeb) {
    WindowDoc d;
    LoopbackHttpServer server;
    server.route("/p.bmp", CannedResponse::ok(encoded(solid(8, 6, Qt::blue), "BMP"), "image/bmp"));
    const QString bmp = d.file("p.bmp", encoded(solid(10, 5), "BMP"));
    d.run("<img id=\"one\" src=\"FILE://" + bmp + "\"/><img name=\"two\" src=\"" + server.url("/p.bmp") +
              "\"/><img id=\"x\" name=\"three\" width=\"40\" height=\"30\"/>",
          [&](QWidget* w) {
              auto* one = w->findChild<controls::TWebImage*>("one");
              auto* two = w->findChild<controls::TWebImage*>("two");
              auto* three = w->findChild<controls::TWebImage*>("three");
              ASSERT_TRUE(one && two && three);
              EXPECT_EQ(one->size(), QSize(100, 100));
              EXPECT_EQ(one->webPicture()->image().size(), QSize(10, 5));
              EXPECT_EQ(two->webPicture()->image().size(), QSize(8, 6));
              EXPECT_EQ(one->picturePosition(), controls::TWebImage::bpStretched);
              EXPECT_EQ(one->hint(), "one");
              EXPECT_EQ(three->hint(), "three");   // the later of id and name
              EXPECT_EQ(three->size(), QSize(40, 30));
              EXPECT_EQ(two->x() - one->x(), 100);   // side by side on one line
              EXPECT_EQ(three->x() - two->x(), 100);
          });
    EXPECT_TRUE(d.log.lines().isEmpty()) << d.log.lines().join('\n').toStdString();
}

TEST(ImgTagGui, APictureFieldBoundByName) {
    WindowDoc d;
    d.pics.ds.fieldByName("pic")->readOnly = false;
    d.run("<img name=\"a\" field=\"pic\"/><img name=\"b\" field=\"pic\" readonly=\"\" width=\"50\"/>"
          "<img name=\"c\" field=\"nosuch\"/>",
          [&](QWidget* w) {
              auto* a = w->findChild<controls::TDBMyImage*>("a");
              auto* b = w->findChild<controls::TDBMyImage*>("b");
              ASSERT_TRUE(a && b);
              EXPECT_EQ(w->findChild<QWidget*>("c"), nullptr);
              EXPECT_EQ(a->Picture().kind(), controls::TPicture::Kind::Jpeg);
              EXPECT_EQ(a->Picture().image().size(), QSize(30, 20));
              EXPECT_EQ(a->size(), QSize(50 + 55, 105));
              EXPECT_EQ(b->width(), 50);
              EXPECT_NE(a->color(), TColor(0xC0C0C0));
              EXPECT_EQ(b->color(), TColor(0xC0C0C0));
              EXPECT_FALSE(b->readOnly());   // only the colour
              EXPECT_FALSE(a->saveJpeg);
          });
}

TEST(ImgTagGui, APictureThatDoesNotDecodeEndsTheBuild) {
    WindowDoc d;
    const QString bad = d.file("bad.bmp", "not a picture");
    d.load(deck("<img src=\"FILE://" + bad + "\"/>", "title=\"Pics\""));
    EXPECT_EQ(raised([&] { d.wap.Run(); }), "Could not load image. Invalid format");
}

// ---- img in desktop HTML ----------------------------------------------------------------

TEST(ImgTagHtml, DownloadedPicturesGiveMarkup) {
    LoopbackHttpServer server;
    const QByteArray png = encoded(solid(4, 3), "PNG");
    server.route("/p.png", CannedResponse::ok(png, "image/png"));
    server.route("/p.jpeg", CannedResponse::ok(jpeg::encode(solid(4, 3)), "image/jpeg"));
    server.route("/page.jpg", CannedResponse::ok("<html>no picture</html>", "text/html"));
    server.route("/bad.bmp", CannedResponse::ok("<html>no picture</html>", "text/html"));
    struct Case {
        QString body, html, error;
    } cases[] = {
        {"<img alt=\"a\" src=\"" + server.url("/p.png") + "\" width=\"5\"/>",
         "<img alt=\"a\" src=\"" + server.url("/p.png") + "\" width=\"5\"/>", ""},
        {"<img src=\"" + server.url("/missing.png") + "\" alt=\"a\"/>", "", ""},
        {"<img src=\"" + server.url("/p.jpeg") + "\"/>", "<img src=\"" + server.url("/p.jpeg") + "\"/>", ""},
        {"<img src=\"" + server.url("/page.jpg") + "\"/>", "", "Not a JPEG file: starts with 0x3c 0x68"},
        {"<img src=\"" + server.url("/bad.bmp") + "\"/>", "", "Bitmap image is not valid"},
        {"<img/>", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        Doc d;
        d.load(deck(c.body));
        QString html;
        const QString error = raised([&] { html = d.wap.Run(); });
        EXPECT_EQ(html, c.html);
        EXPECT_EQ(error.left(c.error.size()), c.error);
    }
}

TEST(ImgTagHtml, TextFileDevicesWriteNoPicture) {
    LoopbackHttpServer server;
    server.route("/p.png", CannedResponse::ok(encoded(solid(4, 3), "PNG"), "image/png"));
    Doc d;
    QTemporaryDir dir;
    d.wap.FFileName = dir.filePath("deck.wml");
    d.load(deck("<img src=\"" + server.url("/p.png") + "\"/>", "type=\"out.txt\" io=\"out\""));
    d.wap.Run();
    EXPECT_TRUE(server.requests().isEmpty());
}

struct SheetHost : cardtest::Windows {
    QString saved;
    void workbookSaved(const QString& path) override { saved = path; }
};

TEST(ImgTagHtml, ASpreadsheetPictureSitsInTheLastCellsRange) {
    LoopbackHttpServer server;
    server.route("/p.png", CannedResponse::ok(encoded(solid(38, 24), "PNG"), "image/png"));
    server.route("/bad.png", CannedResponse::ok("no picture", "image/png"));
    QTemporaryDir dir;
    SheetHost host;
    {
        Doc d;
        d.wap.Host = &host;
        d.wap.FFileName = dir.filePath("deck.wml");
        d.load(deck("<table><tr><td>x</td><td>y</td></tr></table><img src=\"" + server.url("/p.png") + "\"/>",
                    "type=\"XLS\""));
        d.wap.Run();
    }
    ASSERT_FALSE(host.saved.isEmpty());
    QString error;
    const QJsonObject book = qktest::readXlsx(host.saved, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QJsonArray images = book["sheets"].toArray()[0].toObject()["images"].toArray();
    ASSERT_EQ(images.size(), 1);
    // B1 is 48 x 15 points at 48, 0: the picture 19 x 12 points, 13 in and
    // 2 down (80 px and 2.67 px from the sheet's corner).
    const QJsonObject p = images[0].toObject();
    constexpr int emu = 9525;
    EXPECT_EQ(p["col"].toInt(), 1);
    EXPECT_NEAR(p["colOff"].toDouble() / emu, 16, 1);
    EXPECT_EQ(p["row"].toInt(), 0);
    EXPECT_NEAR(p["rowOff"].toDouble() / emu, 2.67, 1);
    EXPECT_NEAR(p["cx"].toDouble() / emu, 19 / 0.75, 1);
    EXPECT_NEAR(p["cy"].toDouble() / emu, 16, 1);

    Doc d;
    d.wap.Host = &host;
    d.wap.FFileName = dir.filePath("deck2.wml");
    d.load(deck("<img src=\"" + server.url("/bad.png") + "\"/>", "type=\"XLS\""));
    EXPECT_EQ(raised([&] { d.wap.Run(); }), "The picture cannot be read");
}

// ---- img on the server --------------------------------------------------------------------

struct ServerDoc : Doc {
    QTemporaryDir dir;
    strings::StringList savedSession = SessionList();
    calc::ScopedServices clock{[] {
        calc::Services s = calc::Services::defaults();
        s.now = [] { return QDateTime(QDate(2024, 5, 6), QTime(12, 34, 56, 789)); };
        return s;
    }()};
    std::shared_ptr<qktest::MemTable> table = qktest::MemTable::make("id:i,pic:o,name:s10");
    qktest::TableDataSet ds{table};
    explicit ServerDoc(bool folder = true) {
        wap.FPlaform = TPlaform::Srv;
        wap.FFileName = dir.filePath("deck.wml");
        SessionList().setValue("image", "img");
        if (folder)
            QDir(dir.path()).mkpath("img");
    }
    ~ServerDoc() {
        SessionList() = savedSession;
        if (const int i = wap.DataSets.indexOfObject(&ds); i >= 0)
            wap.DataSets.remove(i);
    }
    QString run(const QVariant& blob, const QString& body) {
        table->add({1, blob, "n"});
        ds.open();
        wap.DataSets.addObject(QStringLiteral("T"), &ds);
        load(deck(body));
        return wap.Run();
    }
    QByteArray file(const QString& name) { return testsupport::readFile(dir.filePath("img/" + name)); }
};

TEST(ImgTagServer, FieldPicturesAreWrittenAsFiles) {
    const QByteArray jfif = jpeg::encode(solid(6, 4), 100);
    const QByteArray bmp = encoded(solid(5, 2, Qt::blue), "BMP");
    QByteArray headed("\x01\x00\x00\x01", 4);
    headed += QByteArray::fromHex("00000000") + bmp;
    {
        ServerDoc d;
        EXPECT_EQ(d.run(jfif, "<img width=\"10\" dataset=\"T\" field=\"pic\" alt=\"x\"/>"),
                  "<img border=\"0\" width=\"10\" src=\"img\\123456789.jpg\" alt=\"x\"/>");
        EXPECT_EQ(d.file("123456789.jpg"), jfif);
    }
    for (const QByteArray& blob : {bmp, headed}) {
        ServerDoc d;
        EXPECT_EQ(d.run(blob, "<img dataset=\"T\" field=\"pic\"/>"), "<img border=\"0\" src=\"img\\123456789.bmp\"/>");
        EXPECT_EQ(QImage::fromData(d.file("123456789.bmp"), "BMP").pixelColor(1, 1), QColor(Qt::blue));
    }
    struct Case {
        QVariant blob;
        QString body;
    } none[] = {
        {QVariant(QMetaType::fromType<QByteArray>()), "<img dataset=\"T\" field=\"pic\"/>"},
        {jfif, "<img field=\"pic\"/>"},
        {jfif, "<img field=\"pic\" dataset=\"T\"/>"},
        {jfif, "<img dataset=\"nosuch\" field=\"pic\"/>"},
        {jfif, "<img src=\"a.jpg\"/>"},
        {jfif, "<img dataset=\"T\" field=\"name\"/>"},
    };
    for (const auto& c : none) {
        ServerDoc d;
        EXPECT_EQ(d.run(c.blob, c.body), "") << c.body.toStdString();
        EXPECT_TRUE(QDir(d.dir.filePath("img")).isEmpty());
    }
}

TEST(ImgTagServer, TheSelectedDatasetHoldsUntilAnotherIsNamed) {
    const QByteArray jfif = jpeg::encode(solid(6, 4), 100);
    ServerDoc d;
    const QString html = d.run(jfif, "<img dataset=\"T\" alt=\"1\"/><img field=\"pic\" alt=\"2\"/>"
                                     "<img dataset=\"nosuch\" field=\"pic\" alt=\"3\"/><img field=\"pic\" alt=\"4\"/>");
    EXPECT_EQ(html, "<img border=\"0\" src=\"img\\123456789.jpg\" alt=\"2\"/>");
}

TEST(ImgTagServer, NamesOfOneMillisecondAndFailures) {
    const QByteArray jfif = jpeg::encode(solid(6, 4), 100);
    {
        ServerDoc d;
        const QString html = d.run(jfif, "<img dataset=\"T\" field=\"pic\"/><img dataset=\"T\" field=\"pic\"/>");
        EXPECT_EQ(html, "<img border=\"0\" src=\"img\\123456789.jpg\"/><img border=\"0\" src=\"img\\123456789_2.jpg\"/>");
        EXPECT_EQ(d.file("123456789_2.jpg"), jfif);
    }
    {
        ServerDoc d;
        EXPECT_EQ(raised([&] { d.run(jfif, "<img dataset=\"T\" field=\"nosuch\"/>"); }), "Field 'nosuch' not found");
    }
    {
        ServerDoc d;
        EXPECT_EQ(raised([&] { d.run(QByteArray("hello world"), "<img dataset=\"T\" field=\"pic\"/>"); }),
                  "Bitmap image is not valid");
    }
    {
        ServerDoc d(false);
        const QString error = raised([&] { d.run(jfif, "<img dataset=\"T\" field=\"pic\"/>"); });
        EXPECT_TRUE(error.startsWith("Cannot create file \"" + d.dir.filePath("img/123456789.jpg") + "\""))
            << error.toStdString();
    }
}

// ---- the file chooser, onevent, refresh, prev ------------------------------------------------

TEST(OpenDialogTag, ResultAndFileName) {
    struct Case {
        QString file;       // queued; empty: cancelled
        QString body;
        QString result, filename;
    } cases[] = {
        {"/tmp/a.txt", "<opendialog result=\"r\" filename=\"f\"/>", "1", "/tmp/a.txt"},
        {"", "<opendialog result=\"r\" filename=\"f\"/>", "0", "before"},
        {"/tmp/a.txt", "<open filename=\"f\"/>", "none", "/tmp/a.txt"},
        {"/tmp/a.txt", "<opendialog/>", "none", "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        Doc d;
        d.dialogs.addFile(c.file);
        d.load(deck("<setvar name=\"r\" value=\"'none'\"/><setvar name=\"f\" value=\"'before'\"/>" + c.body +
                    "$(r)|$(f)"));
        EXPECT_EQ(d.wap.Run(), c.result + "|" + c.filename);
        if (c.result != "none")
            EXPECT_EQ(d.ev().GetVar(u"R").type(), var::varInteger);
        ASSERT_EQ(d.dialogs.transcript().size(), 1);
        EXPECT_EQ(d.dialogs.transcript()[0].request.kind, dialogs::Kind::Open);
        EXPECT_TRUE(d.dialogs.transcript()[0].request.title.isEmpty());
        EXPECT_TRUE(d.dialogs.transcript()[0].request.filter.isEmpty());
    }
}

TEST(OnEventTag, RegistersTheCardsNameAndType) {
    Doc d;
    d.load(deck("<onevent type=\"onx\"><![CDATA[ran]]></onevent><onevent type=\"$(1+1)\"/>"));
    d.wap.Run();
    TCard* c = d.card("c");
    EXPECT_TRUE(c->FindEvent("conx"));
    EXPECT_TRUE(c->FindEvent("c2"));
    EXPECT_EQ(d.wap.HTML, "");   // not run by the registration
    c->DoEvent("conx");
    EXPECT_EQ(d.wap.HTML, "ran");
}

TEST(RefreshTag, RunsItsSetvarChildrenOnly) {
    Doc d;
    d.load(deck("<refresh><setvar name=\"a\" value=\"1\"/><![CDATA[text]]><alert text=\"no\"/>"
                "<setvar name=\"b\" value=\"$(a+1)\"/></refresh>$(a)$(b)"));
    EXPECT_EQ(d.wap.Run(), "12");
    EXPECT_TRUE(d.shown().isEmpty());
}

TEST(PrevTag, WithoutAWindowRunsItsChildren) {
    Doc d;
    d.load(deck("<prev><![CDATA[a]]><setvar name=\"x\" value=\"2\"/></prev>$(x)"));
    EXPECT_EQ(d.wap.Run(), "a2");
}

TEST(PrevTagGui, OnAShownWindowClosesItWithCancel) {
    Doc d;
    d.windows.answer = RunHost::Close::LeaveOpen;
    bool closedByPrev = false;
    d.load("<wml><card id=\"c\" title=\"W\"><onevent type=\"do\"><setvar name=\"did\" value=\"1\"/></onevent>"
           "<onevent type=\"x\"><prev><setvar name=\"ran\" value=\"1\"/></prev></onevent>"
           "<img name=\"i\"/></card></wml>");
    d.windows.look = [&](QWidget* w) {
        ASSERT_TRUE(w->isVisible());
        TCard* c = d.card("c");
        c->RegisterEvent("do", c->FindEvent("cdo"));   // what runs after an OK
        c->DoEvent("cx");
        closedByPrev = !w->isVisible();
    };
    d.wap.Run();
    EXPECT_TRUE(closedByPrev);
    EXPECT_EQ(d.ev().GetVar(u"RAN").toString(), "1");
    EXPECT_NE(d.ev().GetVar(u"DID").type(), var::varInteger);   // closed with Cancel: no "do"
}

TEST(PrevTagGui, BeforeTheWindowIsShownItOnlyRunsItsChildren) {
    const char* bodies[] = {
        "<prev/><img name=\"x\"/>",
        "<prev><setvar name=\"ran\" value=\"1\"/></prev><input name=\"x\"/>",
        "<onevent type=\"onenterforward\"><prev><setvar name=\"ran\" value=\"1\"/></prev></onevent>"
        "<input name=\"x\"/>",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        Doc d;
        d.windows.answer = RunHost::Close::LeaveOpen;
        bool hasControl = false, closedByKey = false;
        d.windows.look = [&](QWidget* w) {
            const Closing closing{w};
            hasControl = w->isVisible() && w->findChild<QWidget*>("x") != nullptr;
            QTest::keyClick(w, Qt::Key_F4, Qt::AltModifier);
            closedByKey = !w->isVisible();
        };
        d.load(QStringLiteral("<wml><card id=\"c\" title=\"W\">") + body + "</card></wml>");
        d.wap.Run();
        EXPECT_TRUE(hasControl);
        EXPECT_TRUE(closedByKey);
        EXPECT_EQ(d.windows.shown, QStringList{"W modal"});
        if (QByteArray(body).contains("ran")) {
            EXPECT_EQ(d.ev().GetVar(u"RAN").toString(), "1");
        }
    }
}

TEST(PrevTagGui, OnAnNdiWindowItFreesTheDocumentOnce) {
    cardtest::MdiFrame mdi;
    ASSERT_NE(mdi.frame, nullptr);
    TWap* child = mdi.newDocument();
    const QPointer<TWap> alive(child);
    int freed = 0;
    QObject::connect(child, &QObject::destroyed, [&] { ++freed; });
    child->LoadFromString(deck("<do label=\"Back\"><prev><alert message=\"leaving\"/></prev></do>", "title=\"Order\""));
    child->Run();
    TMyForm* form = mdi.onlyForm();
    ASSERT_NE(form, nullptr);
    auto* back = form->findChild<controls::TButton*>("Button1");
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    flushDeletes();
    EXPECT_EQ(mdi.doc.shown(), QStringList{"message: leaving"});
    EXPECT_EQ(freed, 1);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(mdi.frame->MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(mdi.frame->TabSet()->count(), 0);
}

TEST(OnEventTagGui, OnEnterForwardRunsAfterTheLayout) {
    Doc d;
    int top = -1;
    d.windows.look = [&](QWidget* w) {
        if (QWidget* x = w->findChild<QWidget*>("x"))
            top = x->y();
    };
    // The edit sits on the second line only once the layout placed it.
    d.load("<wml><card id=\"c\" title=\"W\"><onevent type=\"onenterforward\">"
           "<getprop name=\"x\" prop=\"Top\" value=\"t\"/></onevent>First line<br/><input name=\"x\"/></card></wml>");
    d.wap.Run();
    EXPECT_GT(top, 10);
    EXPECT_EQ(d.ev().GetVar(u"T").toString(), QString::number(top));
}

TEST(OnEventTag, AChildOfAnEchoedInputRegistersUnderTheCardsName) {
    Doc d;
    d.load(deck("<input name=\"q\"><onevent type=\"onpick\"><![CDATA[picked]]></onevent></input>|"));
    EXPECT_EQ(d.wap.Run(), "<input name=\"q\"></input>|");
    TCard* c = d.card("c");
    ASSERT_TRUE(c->FindEvent("conpick"));
    c->DoEvent("conpick");
    EXPECT_EQ(d.wap.HTML, "<input name=\"q\"></input>|picked");
}

} // namespace

// ---- go, do, a and anchor ------------------------------------------------------------------

namespace {

// A caller card "c" with BODY, and "next", which writes the parameters it got.
struct NavDoc : Doc {
    QString run(const QString& body, const QString& callerAttrs = QStringLiteral("type=\"SUB\"")) {
        load("<wml>\n<card id=\"c\" " + callerAttrs + ">" + body + "</card>\n"
             "<card id=\"next\" type=\"SUB\"><param name=\"ID\"/><param name=\"MODE\"/>[$ID|$MODE]</card>\n</wml>");
        return wap.Run();
    }
    QStringList params() { return card("next")->FParams.toStringList(); }
};

} // namespace

TEST(GoTag, TheAddressIsTheTargetAndItsFields) {
    EXPECT_EQ(TCard::GoAddress("#next", {{"id", "7"}, {"mode", "edit"}}), "#next?id=7&mode=edit");
    EXPECT_EQ(TCard::GoAddress("#next", {}), "#next");
    EXPECT_EQ(TCard::GoAddress("@f", {{"a", ""}}), "@f?a=");
}

TEST(GoTag, PostfieldsReachTheTargetAndAFalseGuardStopsIt) {
    {
        NavDoc d;
        EXPECT_EQ(d.run("<go href=\"#next\"><postfield name=\"id\" value=\"$(3+4)\"/>"
                        "<postfield name=\"mode\" value=\"'edit'\"/></go>"),
                  "[7|EDIT]");
        EXPECT_EQ(d.params(), QStringList({"ID=7", "MODE=EDIT"}));
    }
    {
        NavDoc d;
        EXPECT_EQ(d.run("<go href=\"#next\" cnd=\"1=2\"><postfield name=\"id\" value=\"1\"/></go>x"), "x");
    }
    {
        NavDoc d;
        d.run("<go href=\"#next\"><postfield name=\"id\" value=\"7\"/><postfield name=\"mode\" value=\"edit\"/></go>");
        EXPECT_EQ(d.params(), QStringList({"ID=7"}));
        EXPECT_EQ(d.log.lines().size(), 1) << d.log.lines().join('\n').toStdString();
    }
    {
        NavDoc d;
        d.run("<go href=\"#nosuch\"/>");
        EXPECT_EQ(d.shown(), QStringList{"message: nosuch not found"});
    }
}

TEST(DoTagHtml, ButtonMarkup) {
    struct Case {
        QString body, buttons;
    } cases[] = {
        {"<do type=\"reset\" label=\"R\"/><do type=\"prev\" name=\"P\"/>"
         "<do type=\"accept\" label=\"A\"><go href=\"#next\"/></do>",
         "<input type=\"reset\" value=\"R\">&nbsp;<input type=\"button\" value=\"P\" onclick=\"history.back()\">&nbsp;"
         "<input type=\"submit\" value=\"A\" onclick=\"card.value='next';document.form.submit();\">"},
        {"<do type=\"accept\" label=\"S\"><go href=\"x.wml\"/><go href=\"a#b\"/></do>",
         "<input type=\"submit\" value=\"S\" onclick=\"document.form.action='x.wml';document.form.submit();\">"
         "<input type=\"submit\" value=\"S\" onclick=\"card.value='#b';document.form.submit();\">"},
        {"<do type=\"reset\" label=\"R\"/><do type=\"other\" label=\"O\"/><do type=\"reset\" label=\"T\"/>",
         "<input type=\"reset\" value=\"R\">&nbsp;&nbsp;<input type=\"reset\" value=\"T\">"},
        {"<do type=\"other\"/><do type=\"reset\" label=\"R\"/>", "<input type=\"reset\" value=\"R\">"},
        {"<do label=\"first\" name=\"n\" type=\"reset\"/><do name=\"n\" label=\"second\" type=\"reset\"/>",
         "<input type=\"reset\" value=\"n\">&nbsp;<input type=\"reset\" value=\"second\">"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        Doc d;
        d.load(deck(c.body + "[$DO]"));
        EXPECT_EQ(d.wap.Run(), "[" + c.buttons + "]");
    }
}

TEST(DoTagHtml, AnAcceptsOtherChildrenRunAndACardRunTwiceShowsItsButtonsOnce) {
    Doc d;
    d.load("<wml><card id=\"c\" type=\"SUB\"><go href=\"#b\"/><go href=\"#b\"/></card>"
           "<card id=\"b\" type=\"SUB\"><do type=\"accept\" label=\"A\"><setvar name=\"x\" value=\"$(x+1)\"/>"
           "<![CDATA[t]]><go href=\"#z\"/></do>($(x))[$DO]</card></wml>");
    d.ev().SetVar("X", var::Variant(0));
    const QString button = "<input type=\"submit\" value=\"A\" onclick=\"card.value='z';document.form.submit();\">";
    EXPECT_EQ(d.wap.Run(), "t(1)[" + button + "]t(2)[" + button + "]");
}

TEST(DoTagGui, NativeButtonsNamedPlacedAndClicked) {
    Doc d;
    d.windows.answer = RunHost::Close::LeaveOpen;
    d.wap.FontName = QStringLiteral("DejaVu Sans");
    d.wap.FontSize = 10;
    QStringList looked;
    d.windows.look = [&](QWidget* w) {
        const Closing closing{w};
        auto* b1 = w->findChild<controls::TButton*>("Button2");
        auto* b2 = w->findChild<controls::TButton*>("Button3");
        auto* ok = w->findChild<controls::TButton*>("ok");
        ASSERT_TRUE(b1 && b2 && ok);
        EXPECT_EQ(w->findChild<controls::TButton*>("Button4"), nullptr);
        EXPECT_EQ(b1->caption(), "");
        EXPECT_EQ(ok->caption(), "ok");   // the name came after the label
        auto* save = w->findChild<controls::TButton*>("sv");
        ASSERT_TRUE(save);
        EXPECT_EQ(save->caption(), "Save");
        EXPECT_EQ(b2->caption(), "Other");
        for (auto* b : {b1, b2, ok, save}) {
            EXPECT_EQ(b->y(), 8);
            EXPECT_FALSE(b->tabStop());
            EXPECT_EQ(b->focusPolicy() & Qt::TabFocus, 0);
        }
        TCard* c = d.card("c");
        EXPECT_EQ(save->width(), c->Measurer->textWidth(c->FFont, "Save") + 20);
        // Right-aligned, in the order written.
        EXPECT_LT(b1->x(), ok->x());
        EXPECT_LT(ok->x(), b2->x());
        EXPECT_LT(b2->x(), save->x());
        EXPECT_GT(save->x() + save->width(), save->parentWidget()->width() - 20);
        QTest::mouseClick(b1, Qt::LeftButton);
        looked << d.ev().GetVar(u"HIT").toString();
        QTest::mouseClick(b2, Qt::LeftButton);
        looked << d.ev().GetVar(u"HIT").toString();
    };
    // "button1" is a component already: the unnamed buttons skip it.
    d.load("<wml><card id=\"c\" title=\"W\"><img name=\"button1\"/>"
           "<do><setvar name=\"hit\" value=\"'one'\"/></do>"
           "<do label=\"Save\" name=\"ok\"><setvar name=\"hit\" value=\"'ok'\"/></do>"
           "<do label=\"Other\"><setvar name=\"hit\" value=\"'two'\"/></do>"
           "<do name=\"sv\" label=\"Save\"/></card></wml>");
    d.wap.Run();
    EXPECT_EQ(looked, QStringList({"one", "two"}));
}

TEST(DoTagGui, TwoUnnamedButtonsAreButton1AndButton2) {
    Doc d;
    d.windows.answer = RunHost::Close::LeaveOpen;
    QStringList hits;
    d.windows.look = [&](QWidget* w) {
        const Closing closing{w};
        auto* b1 = w->findChild<controls::TButton*>("Button1");
        auto* b2 = w->findChild<controls::TButton*>("Button2");
        ASSERT_TRUE(b1 && b2);
        QTest::mouseClick(b2, Qt::LeftButton);
        hits << d.ev().GetVar(u"HIT").toString();
        QTest::mouseClick(b1, Qt::LeftButton);
        hits << d.ev().GetVar(u"HIT").toString();
    };
    d.load("<wml><card id=\"c\" title=\"W\"><do label=\"A\"><setvar name=\"hit\" value=\"'one'\"/></do>"
           "<do label=\"B\"><setvar name=\"hit\" value=\"'two'\"/></do></card></wml>");
    d.wap.Run();
    EXPECT_EQ(hits, QStringList({"two", "one"}));
}

TEST(GoTagGui, ACardThatGoesToItselfWhileItsWindowIsBuiltIsRefused) {
    struct Case {
        const char* deck;
        QStringList shown;
    } cases[] = {
        {"<card id=\"c\" title=\"C\"><input name=\"x\"/><go href=\"#c\"/></card>", {"C modal"}},
        {"<card id=\"c\" title=\"C\"><onevent type=\"onenterforward\"><go href=\"#c\"/></onevent>"
         "<input name=\"x\"/></card>",
         {"C modal"}},
        // c's statements open d, whose own go comes back to c.
        {"<card id=\"c\" title=\"C\"><go href=\"#d\"/><input name=\"x\"/></card>"
         "<card id=\"d\" title=\"D\"><go href=\"#c\"/></card>",
         {"D modal", "C modal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deck);
        Doc d;
        int controls = 0;
        d.windows.look = [&](QWidget* w) {
            if (w->windowTitle() == u"C")
                controls = int(w->findChildren<controls::TEdit*>().size());
        };
        d.load(QStringLiteral("<wml>") + c.deck + "</wml>");
        d.wap.Run();
        EXPECT_EQ(d.windows.shown, c.shown);
        EXPECT_EQ(controls, 1);
        EXPECT_EQ(d.log.lines().filter("c is already open").size(), 1) << d.log.lines().join('\n').toStdString();
    }
}

TEST(LinkTagsGui, LinksShowTheirTextAndNavigate) {
    NavDoc d;
    d.windows.answer = RunHost::Close::LeaveOpen;
    d.wap.FontName = QStringLiteral("DejaVu Sans");
    d.wap.FontSize = 10;
    bool looked = false;
    d.windows.look = [&](QWidget* w) {
        const Closing closing{w};
        looked = true;
        const QList<controls::THyperLabel*> links = w->findChildren<controls::THyperLabel*>();
        ASSERT_EQ(links.size(), 3);
        TCard* c = d.card("c");
        const struct {
            QString caption, target;
        } want[] = {{"Go on", "#next?id=1"}, {"Show all", "#next?id=7&mode='x'"}, {"", "#next"}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(links[i]->caption(), want[i].caption);
            EXPECT_EQ(links[i]->hyper, want[i].target);
            EXPECT_EQ(links[i]->hint(), want[i].target);
            EXPECT_EQ(links[i]->width(), c->Measurer->textWidth(c->FLabelFont, want[i].caption));
            EXPECT_EQ(links[i]->height(), c->Measurer->textHeight(c->FLabelFont, want[i].caption));
            EXPECT_EQ(links[i]->font().family(), c->FLabelFont.family());
        }
        EXPECT_EQ(links[1]->x(), links[0]->x() + links[0]->width());   // one line, side by side
        // Each link is placed as a hyperlink label; the empty one too.
        EXPECT_EQ(c->Pen.markers.lines().filter(QRegularExpression("^A=")).size(), 3)
            << c->Pen.markers.lines().join(' ').toStdString();
        QTest::mouseClick(links[0], Qt::LeftButton);
        EXPECT_EQ(d.params(), QStringList({"ID=1"}));
        QTest::mouseClick(links[1], Qt::LeftButton);
        EXPECT_EQ(d.params(), QStringList({"ID=7", "MODE=X"}));
    };
    d.run("<a href=\"#next?id=$(0+1)\">Go on</a><anchor><lab>Show</lab><lab> all</lab>"
          "<go href=\"#next\" method=\"post\"><postfield name=\"id\" value=\"7\"/>"
          "<postfield name=\"mode\" value=\"'x'\"/></go></anchor><a href=\"#next\"><b>bold</b></a><a href=\"x\"/>",
          "title=\"Links\"");
    EXPECT_TRUE(looked);
}

TEST(LinkTagsHtml, AnAIsEchoedAnAnchorGivesNothing) {
    Doc d;
    d.load(deck("<a href=\"x$(1+1).wml\">text</a><a href=\"y\"/><anchor><lab>L</lab><go href=\"#c\"/></anchor>"));
    EXPECT_EQ(d.wap.Run(), "<a href=\"x2.wml\">text</a>");
}

TEST(ButtonsWindowGui, OnAnMdiFrameTheControlTagsAreLoggedAndNothingIsBuilt) {
    Doc d;
    d.load(deck("\n<do label=\"x\"><setvar name=\"hit\" value=\"1\"/></do>\n<a href=\"#c\">link</a>\n"
                "<anchor><lab>y</lab></anchor>\n<img name=\"i\"/>\n",
                "type=\"MDI\" title=\"F\""));
    d.wap.Run();
    TCard* c = d.card("c");
    auto* frame = qobject_cast<TMDIFrame*>(c->NEO);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->findChildren<controls::TButton*>().isEmpty());
    EXPECT_TRUE(frame->findChildren<controls::THyperLabel*>().isEmpty());
    EXPECT_TRUE(frame->findChildren<controls::TWebImage*>().isEmpty());
    EXPECT_TRUE(c->FBtnList.isEmpty());
    EXPECT_FALSE(c->FindEvent("Button1"));
    EXPECT_EQ(d.log.lines(), QStringList({"000003=do ignored: the card has no window for controls",
                                          "000004=a ignored: the card has no window for controls",
                                          "000005=anchor ignored: the card has no window for controls",
                                          "000006=img ignored: the card has no window for controls"}));
    c->FreeWindow();
}

TEST(ButtonsWindowGui, TheWindowShowsItsButtonsLinkAndStretchedPicture) {
    WindowDoc d;
    d.windows.answer = RunHost::Close::LeaveOpen;
    const QString bmp = d.file("red.bmp", encoded(solid(40, 20), "BMP"));
    const auto look = [&](QWidget* w) {
        const Closing closing{w};
        auto* img = w->findChild<controls::TWebImage*>("pic");
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(w->findChildren<controls::TButton*>().size(), 2);
        EXPECT_EQ(w->findChildren<controls::THyperLabel*>().size(), 1);
        const QImage shot = w->grab().toImage();
        const QPoint at = img->mapTo(w, QPoint(0, 0)) * w->devicePixelRatio();
        EXPECT_EQ(shot.pixelColor(at + QPoint(20, 20)), QColor(Qt::red));
        EXPECT_NE(shot.pixelColor(at + QPoint(20, 2)), QColor(Qt::red));   // above the stretched picture
    };
    d.run("<do label=\"OK\"/><do label=\"Cancel\"/><a href=\"#c\">link</a>"
          "<img name=\"pic\" src=\"FILE://" + bmp + "\" width=\"40\" height=\"40\"/>",
          look);
}
