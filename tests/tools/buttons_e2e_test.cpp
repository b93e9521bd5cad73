// Pictures, buttons, links and the file chooser through the headless runner:
// a desktop img downloaded from a server the test starts, a card window with
// a picture from a file, a picture that does not decode, the open dialog
// answered with no file, an inline card's buttons and a go with postfields,
// an unknown card, and a card window that goes to itself while it is built.
#include "common/loopback_http_server.h"
#include "common/wmlrun_process.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray bmp(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

struct Deck {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("deck.wml"));
    testsupport::WmlrunResult run(const QString& card, const QStringList& args = {}) {
        EXPECT_TRUE(testsupport::writeFile(path, ("<wml>\n" + card + "\n</wml>\n").toUtf8()));
        return testsupport::runWmlrun(args + QStringList{path});
    }
};

TEST(ButtonsE2E, ADesktopPictureFromTheWebGivesItsMarkup) {
    testsupport::LoopbackHttpServer server;
    server.route("/p.bmp", testsupport::CannedResponse::ok(bmp(4, 4), "image/bmp"));
    Deck d;
    const QString url = server.url("/p.bmp");
    const auto r = d.run("<card id=\"c\" type=\"SUB\"><img src=\"" + url + "\" alt=\"red\"/></card>");
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, ("<img src=\"" + url + "\" alt=\"red\"/>").toUtf8());
    EXPECT_EQ(r.err, "");
}

TEST(ButtonsE2E, ACardWindowWithAPictureFromAFile) {
    Deck d;
    ASSERT_TRUE(testsupport::writeFile(d.dir.filePath("p.bmp"), bmp(10, 10)));
    const auto r = d.run("<card id=\"c\" title=\"Picture\"><img name=\"p\" src=\"FILE://" + d.dir.filePath("p.bmp") +
                         "\"/></card>");
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.err, "window: Picture\n");
}

TEST(ButtonsE2E, APictureThatDoesNotDecodeEndsTheRun) {
    Deck d;
    ASSERT_TRUE(testsupport::writeFile(d.dir.filePath("p.bmp"), "no picture"));
    const auto r = d.run("<card id=\"c\" title=\"Picture\"><img src=\"FILE://" + d.dir.filePath("p.bmp") + "\"/></card>");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("error: Could not load image. Invalid format\n")) << r.err.constData();
}

TEST(ButtonsE2E, TheOpenDialogAnsweredWithNoFile) {
    Deck d;
    const auto r = d.run("<card id=\"c\" type=\"SUB\"><setvar name=\"r\" value=\"5\"/>"
                         "<opendialog result=\"r\" filename=\"f\"/>result=$(r)</card>");
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "result=0");
    EXPECT_EQ(r.err, "dialog: open: \n");
}

TEST(ButtonsE2E, AnInlineCardsButtonsAndAGoWithPostfields) {
    Deck d;
    const auto r = d.run("<card id=\"c\" type=\"SUB\"><do type=\"reset\" label=\"Clear\"/>"
                         "<do type=\"accept\" label=\"OK\"><go href=\"#next\"/></do>[$DO]"
                         "<go href=\"#next\"><postfield name=\"id\" value=\"7\"/>"
                         "<postfield name=\"mode\" value=\"'edit'\"/></go></card>\n"
                         "<card id=\"next\" type=\"SUB\"><param name=\"ID\"/><param name=\"MODE\"/>"
                         "(id=$ID mode=$MODE)</card>");
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "[<input type=\"reset\" value=\"Clear\">&nbsp;<input type=\"submit\" value=\"OK\" "
                     "onclick=\"card.value='next';document.form.submit();\">](id=7 mode=EDIT)");
    EXPECT_EQ(r.err, "");
}

TEST(ButtonsE2E, AnUnknownCardIsSaidInADialog) {
    Deck d;
    const auto r = d.run("<card id=\"c\" type=\"SUB\"><go href=\"#nosuch\"/>after</card>");
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "after");
    EXPECT_EQ(r.err, "dialog: message: nosuch not found\n");
}

TEST(ButtonsE2E, ACardWindowWithAButtonALinkAndAPicture) {
    Deck d;
    ASSERT_TRUE(testsupport::writeFile(d.dir.filePath("p.bmp"), bmp(10, 10)));
    const auto r = d.run("<card id=\"c\" title=\"Commands\"><do label=\"Save\"/><a href=\"#c\">again</a>"
                         "<img src=\"FILE://" + d.dir.filePath("p.bmp") + "\"/></card>");
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.err, "window: Commands\n");
}

TEST(ButtonsE2E, ACardThatGoesToItselfWhileItsWindowIsBuiltRunsOnce) {
    Deck d;
    const auto r = d.run("<card id=\"c\" title=\"Again\"><go href=\"#c\"/><input name=\"x\"/></card>");
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.err, "log: 000002=c is already open\nwindow: Again\n");
}

} // namespace
