// The picture over a MariaDB table: without the JPEG step (the runtime turns
// it off for this family), a menu paste reports nothing and the record write
// stores the bitmap.
#include "common/mariadb_server.h"
#include "controls/MyImage.h"
#include "tests/controls/controlfixture.h"
#include "tests/controls/pictures.h"

#include <QAction>
#include <QClipboard>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace controls;

TEST(MyImageMariaDbServer, AMenuPasteWithoutTheJpegStepStoresTheBitmap) {
    QK_REQUIRE_MARIADB(server);
    db::Connection::Settings settings;
    settings.kind = db::Connection::Kind::MySql;
    settings.server = server.host();
    settings.port = server.port();
    settings.user = "root";
    settings.database = server.createDatabase();
    db::Connection conn(settings);
    conn.open();
    conn.execute({"CREATE TABLE pics (id INT PRIMARY KEY, pic LONGBLOB) ENGINE=InnoDB", {}});
    conn.execute({"INSERT INTO pics VALUES (1, ?)", {pictest::jfif(6, 6)}});
    db::Table pics;
    pics.connection = &conn;
    pics.tableName = "pics";
    pics.open();
    db::DataSource src;
    src.setDataSet(&pics);

    ctltest::Recorder rec;
    QWidget host;
    auto* img = rec.make<TDBMyImage>(&host, "photo");
    img->setDataSource(&src);
    img->setDataField("pic");
    EXPECT_EQ(img->Picture().kind(), TPicture::Kind::Jpeg);
    img->saveJpeg = true;
    img->setJpegWrite(false);
    QApplication::clipboard()->setImage(pictest::solid(12, 9, Qt::blue));
    img->pasteItem()->trigger();
    EXPECT_TRUE(img->dataLink().isModified());
    pics.post();
    EXPECT_TRUE(rec.errors().isEmpty()) << rec.errors().join('\n').toStdString();

    QSqlQuery q = conn.query({"SELECT pic FROM pics WHERE id = 1", {}});
    ASSERT_TRUE(q.next());
    const QByteArray stored = q.value(0).toByteArray();
    EXPECT_TRUE(stored.startsWith("BM")) << stored.left(8).toHex().toStdString();
    const QImage back = QImage::fromData(stored, "BMP");
    EXPECT_EQ(back.size(), QSize(12, 9));
    EXPECT_EQ(back.pixelColor(3, 3), QColor(Qt::blue));
}
