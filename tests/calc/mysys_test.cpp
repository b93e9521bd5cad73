#include "calc/mysys.h"

#include "calc/myexp.h"
#include "evalcase.h"

#include "common/loopback_http_server.h"
#include "common/memdataset.h"
#include "platform/codepage/codepage.h"
#include "platform/component/component.h"
#include "platform/strings/stringlist.h"
#include "qkversion.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using testsupport::CannedResponse;
using testsupport::LoopbackHttpServer;

TEST(MySys, ScanToken) {
    struct Step {
        int pos;            // before
        const char* token;  // after
        int next;           // Pos after
    };
    struct Case {
        const char* text;
        const char* delimiter;
        std::vector<Step> steps;
    } cases[] = {
        {"a,b,c", ",", {{1, "a", 3}, {3, "b", 5}, {5, "c", -1}, {-1, "", -1}}},
        {"x and y", "AND", {{1, "x", 7}, {7, "y", -1}}},
        {"x AND y and z", "and", {{1, "x", 7}, {7, "y", 13}, {13, "z", -1}}},
        {"band and x", "AND", {{1, "band", 10}, {10, "x", -1}}}, // only as a word
        {"a;;b", ";", {{1, "a", 3}, {3, "", 4}, {4, "b", -1}}},
        {"A,b", "a", {{1, "A,b", -1}}},          // one character: case counts
        {"p  q", "", {{1, "p", 4}, {4, "q", -1}}}, // empty: two blanks
        {"a>=b>=c", ">=", {{1, "a>=b>=c", -1}}},   // two characters are a word too
        {"a >= b", ">=", {{1, "a", 6}, {6, "b", -1}}},
        {"abc", ",", {{4, "", -1}, {9, "", -1}, {0, "", 0}, {-5, "", -5}}},
        {"", ",", {{1, "", -1}}},
        {"最新,消息", ",", {{1, "最新", 4}, {4, "消息", -1}}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        for (const Step& s : c.steps) {
            int pos = s.pos;
            QString token = "stale";
            ScanToken(text, QString::fromUtf8(c.delimiter), pos, token);
            EXPECT_EQ(token, QString::fromUtf8(s.token)) << c.text << " from " << s.pos;
            EXPECT_EQ(pos, s.next) << c.text << " from " << s.pos;
        }
    }
}

TEST(MySys, PictureToMask) {
    struct Case {
        const char* picture;
        int mode;
        const char* mask;
    } cases[] = {
        {"N9.2", 0, "-#########.##"},
        {"XXX-XXXX", 1, "XXX-XXXX"},
        {"C7.2", 0, "#,###,###.##"},
        {"N5", 0, "-#####"},
        {"9", 1, "XXXXXXXXX"},
        {"C3", 0, "###"},
        {"C4", 0, "#,###"},
        {"CN10.5", 0, "-#,###,###,###.###,##"},
        {"A0.2", 0, ".##"},
        {"NZ###.##", 0, "-###.##"}, // a literal mask keeps its layout
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        QString mask = "stale";
        PictureToMask(c.picture, c.mode, mask);
        EXPECT_EQ(mask, c.mask) << c.picture << " mode " << c.mode;
    }
}

TEST(MySys, FormatByMask) {
    QString c72;
    PictureToMask("C7.2", 0, c72);
    struct Case {
        const char* value;
        QString mask;
        const char* text;
    } cases[] = {
        {"12.5", "####.##", "  12.50"},
        {"-3", "###", " -3"},
        {"AB123", "XX-XXX", "AB23"},
        // A grouped mask keeps every digit, with or without separators in the value.
        {"1,234,567.89", c72, "  1234567.89"},
        {"1234567.89", c72, "  1234567.89"},
        {"12,345.00", c72, "    12345.00"},
        {"1234567", "#,###,###", "  1234567"},
        {"-1234", "-#,###", " -1234"},
        {"  42  ", "####", "  42"},
        {"7", "##.##", " 7.00"},
        {"3.14159", "#.##", "3.14"},
        {"123456", "###", "456"}, // high digits beyond the picture are cut
        {"", "###.##", "   .00"},
        {"AB", "XXXX", "AB"},
    };
    for (const auto& c : cases) {
        QString text = "stale";
        FormatByMask(c.value, c.mask, text);
        EXPECT_EQ(text, c.text) << c.value << " by " << c.mask.toStdString();
    }
}

TEST(MySys, Version) {
    quint16 major, minor, release, build;
    GetFileVersion(major, minor, release, build);
    EXPECT_EQ(major, QK_VERSION_MAJOR);
    EXPECT_EQ(build, QK_VERSION_TWEAK);
    const QString v = GetVersionString();
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(v).hasMatch()) << v.toStdString();
    EXPECT_EQ(v, QK_VERSION_STRING);
}

TEST(MySys, SessionAndMessageLists) {
    strings::StringList& session = SessionList();
    EXPECT_EQ(&session, &SessionList());
    EXPECT_NE(&session, &MessageList());
    session.clear();
    session.setText(u"ip=1.2.3.4\r\nimage=pics\r\n");
    EXPECT_EQ(session.value(u"IP"), "1.2.3.4");
    session.setValue("IP", ""); // an empty value deletes the line
    EXPECT_EQ(session.count(), 1);
    EXPECT_EQ(session.indexOfName(u"ip"), -1);
    session.clear();

    MessageList().clear();
    MessageList().add(QString::fromUtf8("Invalid character=無效的字元"));
    MessageList().add("Empty kept=");
    EXPECT_EQ(TranslateMsg("Invalid character"), QString::fromUtf8("無效的字元"));
    EXPECT_EQ(TranslateMsg("invalid CHARACTER"), QString::fromUtf8("無效的字元"));
    EXPECT_EQ(TranslateMsg("Empty kept"), "");
    EXPECT_EQ(TranslateMsg("Numeric error"), "Numeric error");
    MessageList().clear();
    EXPECT_EQ(TranslateMsg("Invalid character"), "Invalid character");
}

TEST(MySys, EvaluatorErrorsAreTranslated) {
    MessageList().clear();
    MessageList().add(QString::fromUtf8("Invalid character=無效的字元"));
    MessageList().add(QString::fromUtf8("Empty expression=空的運算式"));
    TParser p;
    evaltest::run(p, {
        {"1+$", evaltest::err("無效的字元:$")},
        {"", evaltest::err("空的運算式")},
        {"1+", evaltest::err("Stack count error")}, // no translation: as written
    });
    MessageList().clear();
    evaltest::run(p, {{"1+$", evaltest::err("Invalid character:$")}});
}

// The evaluator's names follow the system code page: a byte that leads a
// double-byte character on that page takes the next character along, and
// the Japanese page also lets half-width katakana bytes through.
TEST(MySys, EvaluatorNamesFollowTheSystemCodePage) {
    const int page = codepage::systemCodePage();
    const QString lead = QString::fromUtf8("ab\u00A4\u4E00c"); // A4 leads on 936, 949 and 950
    const QString kana = QString::fromUtf8("x\u00B1");          // B1: katakana on 932, a lead byte elsewhere
    TParser p;
    p.SetVar(lead, 7);
    p.SetVar(kana, 3);
    struct Case {
        int page;
        evaltest::Outcome lead, kana;
    } cases[] = {
        {1252, evaltest::err("Invalid character:\u00A4"), evaltest::err("Invalid character:\u00B1")},
        {950, evaltest::val(8), evaltest::err("Unknown function identifier:x\u00B1*2")},
        {936, evaltest::val(8), evaltest::err("Unknown function identifier:x\u00B1*2")},
        // A4 is katakana on 932: it passes alone and the next character does not.
        {932, evaltest::err("Invalid character:\u4E00"), evaltest::val(6)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(codepage::setSystemCodePage(c.page));
        SCOPED_TRACE(c.page);
        evaltest::expectOutcome(evaltest::evaluate(p, lead + "+1"), c.lead);
        evaltest::expectOutcome(evaltest::evaluate(p, kana + "*2"), c.kana);
    }
    // A query of one's own stands in until nullptr gives the system page back.
    const calc::CodePageQuery notFarEast;
    ASSERT_TRUE(codepage::setSystemCodePage(950));
    p.setCodePage(&notFarEast);
    evaltest::expectOutcome(evaltest::evaluate(p, lead + "+1"), evaltest::err("Invalid character:\u00A4"));
    p.setCodePage(nullptr);
    evaltest::expectOutcome(evaltest::evaluate(p, lead + "+1"), evaltest::val(8));
    codepage::setSystemCodePage(page);
}

namespace {

class Source : public QObject {
    Q_OBJECT
};

// A data-aware control, as the controls publish their binding.
class BoundEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString DataField MEMBER dataField)
    Q_PROPERTY(QObject* DataSource MEMBER dataSource)
    Q_PROPERTY(QByteArray Raw MEMBER raw)
    Q_PROPERTY(int Width2 MEMBER width2)

public:
    QString dataField;
    QObject* dataSource = nullptr;
    QByteArray raw;
    int width2 = 0;
};

// The same properties on something that is no window.
class BoundObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString DataField MEMBER dataField)
    Q_PROPERTY(QObject* DataSource MEMBER dataSource)

public:
    QString dataField;
    QObject* dataSource = nullptr;
};

} // namespace

TEST(MySysGui, BindingByPropertyName) {
    BoundEdit edit;
    Source src;
    EXPECT_TRUE(SetDataField(&edit, "CUSTNAME"));
    EXPECT_EQ(edit.dataField, "CUSTNAME");
    EXPECT_TRUE(SetDataSource(&edit, &src));
    EXPECT_EQ(edit.dataSource, &src);
    EXPECT_TRUE(SetDataSource(&edit, nullptr));
    EXPECT_EQ(edit.dataSource, nullptr);

    EXPECT_TRUE(SetStringProperty(&edit, "datafield", "X"));
    EXPECT_EQ(edit.dataField, "X");
    EXPECT_FALSE(SetStringProperty(&edit, "Width2", "12")); // not a string kind
    EXPECT_EQ(edit.width2, 0);
    const int page = codepage::systemCodePage();
    ASSERT_TRUE(codepage::setSystemCodePage(950));
    EXPECT_TRUE(SetStringProperty(&edit, "Raw", QString::fromUtf8("中")));
    EXPECT_EQ(edit.raw.toHex(), "a4a4");
    codepage::setSystemCodePage(page);

    QWidget plain;
    EXPECT_FALSE(SetDataField(&plain, "CUSTNAME"));
    EXPECT_FALSE(SetDataSource(&plain, &src));
    EXPECT_FALSE(SetStringProperty(&plain, "Nope", "x"));
    EXPECT_TRUE(plain.dynamicPropertyNames().isEmpty());

    BoundObject notWindowed;
    EXPECT_FALSE(SetDataField(&notWindowed, "CUSTNAME"));
    EXPECT_FALSE(SetDataSource(&notWindowed, &src));
    EXPECT_EQ(notWindowed.dataField, "");
    EXPECT_EQ(notWindowed.dataSource, nullptr);

    EXPECT_FALSE(SetDataField(nullptr, "X"));
    EXPECT_FALSE(SetStringProperty(nullptr, "DataField", "X"));
}

TEST(MySys, FindComponentByPath) {
    QObject module;
    QObject* moduleEdit = new QObject;
    moduleEdit->setObjectName("Edit1");
    component::insertComponent(&module, moduleEdit);

    auto form = std::make_unique<QObject>();
    form->setObjectName("Form1");
    QObject* formEdit = new QObject;
    formEdit->setObjectName("Edit1");
    component::insertComponent(form.get(), formEdit);
    component::registerGlobal(form.get());

    struct Case {
        QObject* owner;
        QString path;
        QObject* found;
    } cases[] = {
        {&module, "Edit1", moduleEdit},     {&module, "EDIT1", moduleEdit},
        {&module, "Form1.Edit1", formEdit}, {&module, "form1.eDIT1", formEdit},
        {nullptr, "Form1.Edit1", formEdit}, {&module, "Nope.Edit1", nullptr},
        {&module, "Form1.Nope", nullptr},   {&module, "Form1.", nullptr},
        {&module, ".Edit1", nullptr},       {&module, "Missing", nullptr},
        {nullptr, "Edit1", nullptr},        {&module, "", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindComponentByPath(c.owner, c.path), c.found) << c.path.toStdString();

    form.reset();
    EXPECT_EQ(FindComponentByPath(&module, u"Form1.Edit1"), nullptr);
}

TEST(MySys, DataSetsAndFields) {
    testsupport::MemDataSet ds("Orders");
    auto* id = ds.addField("ID", db::FieldType::Integer);
    auto* name = ds.addField("CUSTNAME", db::FieldType::String);
    name->setDisplayLabel(QString::fromUtf8("客戶名稱"));
    auto* amount = ds.addField("AMOUNT", db::FieldType::Float);
    amount->setDisplayLabel("Total");
    auto* total = ds.addField("TOTAL", db::FieldType::Float); // a name equal to a label

    struct Case {
        const char* name;
        db::Field* found;
    } cases[] = {
        {"id", id},         {"客戶名稱", name}, {"CUSTNAME", nullptr}, // a label hides the name
        {"TOTAL", amount},  {"total", amount},  {"Nope", nullptr},     {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindFieldByDisplayName(&ds, QString::fromUtf8(c.name)), c.found) << c.name;
    (void)total;
    EXPECT_EQ(FindFieldByDisplayName(nullptr, "ID"), nullptr);

    EXPECT_TRUE(DataSetActive(&ds));
    ds.setState(db::DataSetState::Inactive);
    EXPECT_FALSE(DataSetActive(&ds));
    ds.setState(db::DataSetState::Edit);
    EXPECT_TRUE(DataSetActive(&ds));
    EXPECT_FALSE(DataSetActive(nullptr));
}

namespace {

CannedResponse framed(QByteArray body, CannedResponse::Framing framing) {
    CannedResponse r = CannedResponse::ok(std::move(body), "image/jpeg");
    r.framing = framing;
    return r;
}

CannedResponse status(int code) {
    CannedResponse r = CannedResponse::ok("<h1>no</h1>", "text/html");
    r.status = code;
    return r;
}

CannedResponse cut(QByteArray body, qsizetype after) {
    CannedResponse r = CannedResponse::ok(std::move(body));
    r.cutAfter = after;
    return r;
}

CannedResponse withLength(QByteArray body, QByteArray length) {
    CannedResponse r = framed(std::move(body), CannedResponse::Framing::UntilClose);
    r.headers.append({"Content-Length", std::move(length)});
    return r;
}

class Downloads : public ::testing::Test {
protected:
    void SetUp() override {
        server.route("/pic", CannedResponse::ok("JFIF!", "image/jpeg"));
        server.route("/chunked", framed("JFIF!", CannedResponse::Framing::Chunked));
        server.route("/close", framed("JFIF!", CannedResponse::Framing::UntilClose));
        server.route("/zero", CannedResponse::ok(""));
        server.route("/404", status(404));
        server.route("/500", status(500));
        server.route("/204", [] {
            CannedResponse r;
            r.status = 204;
            r.framing = CannedResponse::Framing::UntilClose;
            return r;
        }());
        server.route("/moved", CannedResponse::redirect("/pic"));
        server.route("/cut", cut("abcdefghij", 4));
        server.route("/badlength", withLength("JFIF!", "5x"));
        server.route("/deck", CannedResponse::ok("<wml/>", "text/xml"));
    }
    QString url(const char* path) const { return server.url(path); }
    LoopbackHttpServer server;
};

} // namespace

TEST_F(Downloads, DownloadImage) {
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {
        {"/pic", true},    {"/moved", true},      {"/chunked", false}, {"/close", false},
        {"/zero", false},  {"/404", false},       {"/500", false},     {"/cut", false},
        {"/badlength", false}, {"/nowhere", false},
    };
    for (const auto& c : cases) {
        QByteArray stream = "had:";
        EXPECT_EQ(DownloadImage(url(c.path), stream), c.ok) << c.path;
        EXPECT_EQ(stream, c.ok ? QByteArray("had:JFIF!") : QByteArray("had:")) << c.path;
    }
    EXPECT_FALSE(DownloadImage("file:///etc/hostname", nullptr));
}

TEST_F(Downloads, DownloadURL) {
    struct Case {
        const char* path;
        bool ok;
        QByteArray after;
    } cases[] = {
        {"/deck", true, "had:<wml/>"},
        {"/moved", true, "had:JFIF!"},
        {"/chunked", true, "had:JFIF!"},
        {"/close", true, "had:JFIF!"},
        {"/zero", true, "had:"},
        {"/204", true, "had:"},
        {"/404", false, "had:"}, // an error page is not the document
        {"/500", false, "had:"},
        {"/cut", false, "had:abcd"}, // a broken read keeps what arrived
    };
    for (const auto& c : cases) {
        QByteArray stream = "had:";
        EXPECT_EQ(DownloadURL(url(c.path), stream), c.ok) << c.path;
        EXPECT_EQ(stream, c.after) << c.path;
    }

    // Into a device: written where it stands.
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    device.write("12");
    EXPECT_TRUE(DownloadURL(url("/deck"), &device));
    EXPECT_EQ(bytes, "12<wml/>");
    QBuffer readOnly(&bytes);
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(DownloadURL(url("/deck"), &readOnly));
    EXPECT_FALSE(DownloadURL(url("/deck"), static_cast<QIODevice*>(nullptr)));
}

TEST_F(Downloads, AgentsAndHeadersSent) {
    QByteArray sink;
    ASSERT_TRUE(DownloadImage(url("/pic"), sink));
    ASSERT_TRUE(DownloadURL(url("/deck"), sink));
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].header("User-Agent"), "WebImage");
    EXPECT_EQ(seen[0].header("Pragma"), "no-cache");
    EXPECT_EQ(seen[1].header("User-Agent"), "MyApp");
    EXPECT_FALSE(seen[1].hasHeader("Pragma"));
}

TEST_F(Downloads, GetURLText) {
    server.route("/utf16", CannedResponse::ok(QByteArray::fromHex("fffe2d4e8765"), "text/plain"));
    server.route("/utf8", CannedResponse::ok("\xe4\xb8\xad\xe6\x96\x87"));
    server.route("/big5", CannedResponse::ok(QByteArray::fromHex("a4a4a4e5")));
    server.route("/declared", CannedResponse::ok(
        "<?xml version=\"1.0\" encoding=\"gbk\"?><a>" + QByteArray::fromHex("d6d0cec4") + "</a>"));
    const int page = codepage::systemCodePage();
    ASSERT_TRUE(codepage::setSystemCodePage(950));
    struct Case {
        const char* path;
        const char* text;
    } cases[] = {
        {"/utf16", "中文"},
        {"/utf8", "中文"},
        {"/big5", "中文"}, // no mark and not UTF-8: the system code page
        {"/declared", "<?xml version=\"1.0\" encoding=\"gbk\"?><a>中文</a>"},
        {"/404", "unchanged"},
        {"/cut", "unchanged"},
    };
    for (const auto& c : cases) {
        QString text = "unchanged";
        GetURLText(url(c.path), text);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.path;
    }
    codepage::setSystemCodePage(page);
}

#include "mysys_test.moc"
