// The run's JPEG picture list: private copies, the count Add answers and the
// names built from it, change notification, index errors, and the pictures
// the HTML host reads back by name.
#include "runtime/output/JPEGImageList.h"
#include "runtime/output/myHtm.h"
#include "runtime/document/mywap.h"

#include "common/htmlpages.h"
#include "platform/html/htmlhost.h"
#include "platform/jpeg/jpeg.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// A picture that tells pictures apart: its colour and its width.
TJPEGImage picture(QColor colour, int width = 8, int quality = jpeg::PictureQuality) {
    // The size matters as much as the colour: a JPEG keeps its dimensions exactly but its colours
    // only roughly, so tests that need exact identity compare widths. The single flat colour keeps
    // the loss small where the colour is sampled.
    QImage img(width, 6, QImage::Format_RGB32);
    img.fill(colour);
    return TJPEGImage::FromImage(img, quality);
}

// Pixel (2, 2) has to exist, so the picture must be at least 3 wide and 3 high. The value has been
// through JPEG, so compare it with a margin and not for equality.
QColor colourOf(const TJPEGImage& p) { return QColor(p.ToImage().pixel(2, 2)); }

// The widths of the stored pictures, in list order.
std::vector<int> widths(const TJPEGImageList& list) {
    // Each picture is fetched with GetJPEG and decoded. Because reading does not notify, this may
    // run between an operation and a check of its notification count.
    std::vector<int> w;
    for (int i = 0; i < list.Count(); ++i) {
        TJPEGImage out;
        list.GetJPEG(i, out);
        w.push_back(out.ToImage().width());
    }
    return w;
}

// Call this before SetOnChange in a test that counts notifications, since every Add here would be
// counted too.
void addWidths(TJPEGImageList& list, std::initializer_list<int> ws) {
    for (int w : ws)
        list.Add(picture(Qt::gray, w));
}

} // namespace

TEST(JPEGImageList, AddAnswersTheCountAfterAddingAndNamesFollowIt) {
    TJPEGImageList list;
    // The answer is a one-based number, ready for NameOf, while the list's own indexes start at 0:
    // the picture that answers 2 is read back at index 1.
    EXPECT_EQ(list.Add(picture(Qt::red)), 1);
    EXPECT_EQ(list.Add(picture(Qt::blue)), 2);
    EXPECT_EQ(list.Count(), 2);

    // The number is padded with zeros to at least three digits and is not cut beyond that: 2 gives
    // 002, 42 gives 042, 1000 stays 1000. NameOf is called without a list, so the number need not
    // belong to a stored picture.
    const struct {
        int number;
        const char* name;
    } names[] = {{1, "wap::001"}, {2, "wap::002"}, {42, "wap::042"}, {999, "wap::999"}, {1000, "wap::1000"}};
    for (const auto& n : names)
        EXPECT_EQ(TJPEGImageList::NameOf(n.number), QString::fromLatin1(n.name));
}

TEST(JPEGImageList, OperationsKeepTheOrderTheyPromise) {
    // Every row starts from widths 10, 20, 30. Insert takes an index equal to Count, here 3, as
    // appending. The target of Move is the position after the picture has been taken out: Move(0,
    // 2) lifts out 10, leaving 20, 30, and puts it at index 2, giving 20, 30, 10.
    const struct {
        const char* name;
        std::function<void(TJPEGImageList&)> op;
        std::vector<int> after;
    } cases[] = {
        {"delete the first of three", [](TJPEGImageList& l) { l.Delete(0); }, {20, 30}},
        {"delete the last", [](TJPEGImageList& l) { l.Delete(2); }, {10, 20}},
        {"insert at the front", [](TJPEGImageList& l) { l.Insert(0, picture(Qt::gray, 40)); }, {40, 10, 20, 30}},
        {"insert at the end", [](TJPEGImageList& l) { l.Insert(3, picture(Qt::gray, 40)); }, {10, 20, 30, 40}},
        {"move the first to the end", [](TJPEGImageList& l) { l.Move(0, 2); }, {20, 30, 10}},
        {"move the last to the front", [](TJPEGImageList& l) { l.Move(2, 0); }, {30, 10, 20}},
        {"replace the second", [](TJPEGImageList& l) { l.Replace(1, picture(Qt::gray, 40)); }, {10, 40, 30}},
        {"clear", [](TJPEGImageList& l) { l.Clear(); }, {}},
    };
    for (const auto& c : cases) {
        // A fresh list for each row keeps the rows independent, so they can be reordered or
        // extended freely.
        TJPEGImageList list;
        addWidths(list, {10, 20, 30});
        c.op(list);
        EXPECT_EQ(widths(list), c.after) << c.name;
        EXPECT_EQ(list.Count(), int(c.after.size())) << c.name;
    }
}

TEST(JPEGImageList, TheListKeepsCopiesOfItsOwn) {
    TJPEGImageList list;
    {
        // The inner scope destroys this picture before the list is read. A list that stored a
        // reference to it would be left with a dangling one.
        TJPEGImage mine = picture(Qt::red);
        list.Add(mine);
        mine.Assign(picture(Qt::blue));  // the caller changes its picture...
    }                                    // ...and frees it
    TJPEGImage out;
    list.GetJPEG(0, out);
    // The margins allow for JPEG loss: pure red need not come back as exactly 255, 0, 0. Blue, the
    // colour assigned later, would fail both checks.
    EXPECT_GT(colourOf(out).red(), 240);  // still red
    EXPECT_LT(colourOf(out).blue(), 16);

    // Replace copies in, GetJPEG copies out: changing either side afterwards
    // leaves the other alone.
    list.Add(picture(Qt::green));
    // This one stays unchanged to the end of the test, so it can serve as the reference for both
    // reads of index 1.
    TJPEGImage p = picture(Qt::yellow);
    list.Replace(1, p);
    TJPEGImage q;
    list.GetJPEG(1, q);
    EXPECT_EQ(q, p);
    EXPECT_EQ(list.Count(), 2);
    // Overwriting the picture read out, then reading the same index into a new object, shows
    // whether the two share data: if they did, the second read would be black.
    q.Assign(picture(Qt::black));
    TJPEGImage again;
    list.GetJPEG(1, again);
    EXPECT_EQ(again, p);
}

TEST(JPEGImageList, EveryChangeNotifiesOnceAndReadingNever) {
    // The last column counts calls made while the operation runs. Clearing twice expects 2,
    // because the second Clear finds nothing to remove and still notifies.
    const struct {
        const char* name;
        std::function<void(TJPEGImageList&)> op;
        int notified;
    } cases[] = {
        {"Add", [](TJPEGImageList& l) { l.Add(picture(Qt::red)); }, 1},
        {"Insert", [](TJPEGImageList& l) { l.Insert(1, picture(Qt::red)); }, 1},
        {"Delete", [](TJPEGImageList& l) { l.Delete(0); }, 1},
        {"Move", [](TJPEGImageList& l) { l.Move(0, 1); }, 1},
        {"Replace", [](TJPEGImageList& l) { l.Replace(1, picture(Qt::red)); }, 1},
        {"Clear", [](TJPEGImageList& l) { l.Clear(); }, 1},
        {"Clear of an empty list", [](TJPEGImageList& l) { l.Clear(); l.Clear(); }, 2},
        {"GetJPEG", [](TJPEGImageList& l) { TJPEGImage out; l.GetJPEG(1, out); }, 0},
        {"Count", [](TJPEGImageList& l) { (void)l.Count(); }, 0},
    };
    for (const auto& c : cases) {
        TJPEGImageList list;
        // The list is filled before the handler is set, so these two Adds leave the counter at 0.
        addWidths(list, {10, 20});
        int calls = 0;
        QObject* sender = nullptr;
        list.SetOnChange([&](QObject* s) {
            ++calls;
            sender = s;
        });
        c.op(list);
        EXPECT_EQ(calls, c.notified) << c.name;
        // The sender must be the list itself. For the reading rows it keeps its initial null, as
        // the handler never ran.
        EXPECT_EQ(sender, c.notified > 0 ? &list : nullptr) << c.name;
    }
}

TEST(JPEGImageList, ABadIndexRaisesAndChangesNothing) {
    // With two pictures the valid indexes are 0 and 1, but Insert also takes 2, which is why its
    // row starts at 3. The message carries the offending index: Move(0, 2) reports the target 2,
    // not the valid source 0.
    const struct {
        const char* name;
        std::function<void(TJPEGImageList&)> op;
        const char* message;
    } cases[] = {
        {"Insert past the end", [](TJPEGImageList& l) { l.Insert(3, picture(Qt::red)); }, "List index out of bounds (3)"},
        {"Insert before the start", [](TJPEGImageList& l) { l.Insert(-1, picture(Qt::red)); }, "List index out of bounds (-1)"},
        {"Delete at Count", [](TJPEGImageList& l) { l.Delete(2); }, "List index out of bounds (2)"},
        {"Delete -1", [](TJPEGImageList& l) { l.Delete(-1); }, "List index out of bounds (-1)"},
        {"Move from outside", [](TJPEGImageList& l) { l.Move(2, 0); }, "List index out of bounds (2)"},
        {"Move to outside", [](TJPEGImageList& l) { l.Move(0, 2); }, "List index out of bounds (2)"},
        {"Replace at Count", [](TJPEGImageList& l) { l.Replace(2, picture(Qt::red)); }, "List index out of bounds (2)"},
        {"GetJPEG at Count", [](TJPEGImageList& l) { TJPEGImage out; l.GetJPEG(2, out); }, "List index out of bounds (2)"},
    };
    for (const auto& c : cases) {
        TJPEGImageList list;
        addWidths(list, {10, 20});
        int calls = 0;
        list.SetOnChange([&](QObject*) { ++calls; });
        // Only out_of_range is caught, so an exception of another type leaves the loop and fails
        // the test. The failure line is reached when the operation returns normally.
        try {
            c.op(list);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
        // The parentheses around the vector are needed: without them the preprocessor would split
        // the macro's arguments at the comma inside the braces.
        EXPECT_EQ(widths(list), (std::vector<int>{10, 20})) << c.name;
        EXPECT_EQ(calls, 0) << c.name;
    }
}

TEST(JPEGImageList, PicturesSurviveTheRoundTripAtTheQualitiesUsed) {
    // A picture with a sharp edge: left half red, right half blue.
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::blue);
    // The temporary painter is destroyed at the end of this statement, so painting has finished
    // before the image is encoded. The edge at x = 32 lies on a multiple of 16, between JPEG
    // blocks, so no block mixes the two colours.
    QPainter(&img).fillRect(0, 0, 32, 48, Qt::red);
    for (int quality : {jpeg::PictureQuality, jpeg::DefaultQuality}) {
        const TJPEGImage p = TJPEGImage::FromImage(img, quality);
        ASSERT_FALSE(p.Empty()) << quality;
        EXPECT_TRUE(p.Data().startsWith("\xFF\xD8\xFF")) << quality;
        TJPEGImageList list;
        list.Add(p);
        TJPEGImage out;
        list.GetJPEG(0, out);
        const QImage back = out.ToImage();
        ASSERT_FALSE(back.isNull()) << quality;
        EXPECT_EQ(back.size(), img.size()) << quality;
        // One point per half, each 24 pixels from the edge, where colour bleeding from the other
        // half does not reach.
        for (const QPoint at : {QPoint(8, 24), QPoint(56, 24)}) {
            const QColor want = img.pixelColor(at), got = back.pixelColor(at);
            EXPECT_NEAR(got.red(), want.red(), 6) << quality << " at " << at.x();
            EXPECT_NEAR(got.green(), want.green(), 6) << quality << " at " << at.x();
            EXPECT_NEAR(got.blue(), want.blue(), 6) << quality << " at " << at.x();
        }
    }
    QString error;
    // Constructing from arbitrary bytes is accepted; the failure shows on decoding, as a null
    // image with the reason in the error string.
    EXPECT_TRUE(TJPEGImage(QByteArray("not a picture")).ToImage(&error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

TEST(JPEGImageList, TheHostsImageRequestServesTheListsNames) {
    TJPEGImageList list;
    list.Add(picture(Qt::red, 11));
    list.Add(picture(Qt::blue, 12));
    QStringList asked;
    // The second argument is the fallback for sources that are not list names. It records what it
    // was asked, so the test can tell a fallback from an answer given by the list.
    const html::ImageRequest request = ListImageRequest(list, [&](const QString& src) {
        asked << src;
        return QByteArray("downloaded");
    });
    // The number is read by value, so 2 and 002 name the same picture. A well-formed name with no
    // picture behind it, such as 000 or 003, gives empty bytes without reaching the fallback.
    // Another extension, other letter case, a prefix, or missing or non-decimal digits make it an
    // ordinary source.
    const struct {
        const char* src;
        int width;  // of the picture served; 0: no picture; -1: handed on
    } cases[] = {
        {"wap::001.jpg", 11},
        {"wap::002.jpg", 12},
        {"wap::2.jpg", 12},
        {"wap::003.jpg", 0},
        {"wap::000.jpg", 0},
        {"wap::001.png", -1},
        {"wap::.jpg", -1},
        {"wap::0x1.jpg", -1},
        {"WAP::001.JPG", -1},
        {"http://example.test/wap::001.jpg", -1},
        {"pic.jpg", -1},
    };
    for (const auto& c : cases) {
        asked.clear();
        const QByteArray bytes = request(QString::fromLatin1(c.src));
        if (c.width < 0) {
            EXPECT_EQ(bytes, QByteArray("downloaded")) << c.src;
            EXPECT_EQ(asked, QStringList{QString::fromLatin1(c.src)}) << c.src;
        } else {
            EXPECT_TRUE(asked.isEmpty()) << c.src;
            // Empty bytes count as width 0 and are not passed to the decoder.
            EXPECT_EQ(bytes.isEmpty() ? 0 : jpeg::decode(bytes).width(), c.width) << c.src;
        }
    }
}

TEST(JPEGImageList, APictureOfTheRunAppearsOnTheDocumentsPages) {
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 255));
    TWap wap;
    // This picture takes number 1. If names were off by one the page would show it, and the red
    // count at the end would not be 0.
    wap.FImages->Add(picture(Qt::red));
    const int n = wap.FImages->Add(TJPEGImage::FromImage(img, jpeg::PictureQuality));
    html::HtmlHost& host = wap.Viewer()->Viewer;
    // As the chart tag writes it; the second picture of the run.
    host.load(QStringLiteral("<p>chart</p><img border=\"0\" src=\"") + TJPEGImageList::NameOf(n) +
              QStringLiteral(".jpg\"/>"));
    ASSERT_TRUE(host.paginate(html::PageGeometry{}));
    const QImage page = testsupport::renderPage(host, 0);
    // The expected blue is 120 x 80 = 9600 pixels with a margin of 480, one twentieth, because
    // blended edge pixels can miss the colour thresholds.
    int blue = 0, red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            blue += c.blue() > 200 && c.red() < 40 && c.green() < 40;
            red += c.red() > 200 && c.blue() < 40 && c.green() < 40;
        }
    // One picture pixel is one CSS pixel: 120 x 80 of them, give or take the edges.
    EXPECT_NEAR(blue, 120 * 80, 120 * 80 / 20);
    EXPECT_EQ(red, 0);
}

TEST(JPEGImageList, EachDocumentStartsItsRunWithAnEmptyListOfItsOwn) {
    // Both documents are alive together, so different addresses really mean different lists.
    TWap a, b;
    ASSERT_NE(a.FImages, nullptr);
    ASSERT_NE(b.FImages, nullptr);
    EXPECT_NE(a.FImages, b.FImages);
    EXPECT_EQ(a.FImages->Count(), 0);
    EXPECT_EQ(a.FImages->Add(picture(Qt::red)), 1);
    EXPECT_EQ(b.FImages->Count(), 0);
}
