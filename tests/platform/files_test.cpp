// Whole files in one step, with the run-time library's messages.
#include "common/files.h"
#include "platform/rtl/files.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(WholeFiles, ReadGivesTheBytesOrTheOpenMessage) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.bin");
    const QByteArray bytes("x\0y\r\n", 5);
    ASSERT_TRUE(testsupport::writeFile(path, bytes));
    QByteArray got("old");
    QString error;
    EXPECT_TRUE(rtl::ReadWholeFile(path, got, &error));
    EXPECT_EQ(got, bytes);
    EXPECT_TRUE(error.isEmpty());

    const QString missing = dir.filePath("missing.txt");
    EXPECT_FALSE(rtl::ReadWholeFile(missing, got, &error));
    EXPECT_TRUE(got.isEmpty());
    // the reason follows the name: "Cannot open file "PATH". No such file or directory"
    EXPECT_TRUE(error.startsWith("Cannot open file \"" + missing + "\". ")) << error.toStdString();
    EXPECT_GT(error.size(), QString("Cannot open file \"" + missing + "\". ").size());
    EXPECT_FALSE(rtl::ReadWholeFile(missing, got));  // without a message
}

TEST(WholeFiles, WriteReplacesTheWholeFileOrSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    ASSERT_TRUE(testsupport::writeFile(path, "a much longer old content"));
    QString error;
    EXPECT_TRUE(rtl::WriteWholeFile(path, "new", &error));
    EXPECT_EQ(testsupport::readFile(path), "new");
    EXPECT_TRUE(rtl::WriteWholeFile(path, "", &error));
    EXPECT_EQ(testsupport::readFile(path), "");

    const QString nowhere = dir.filePath("no/such/folder.txt");
    EXPECT_FALSE(rtl::WriteWholeFile(nowhere, "x", &error));
    EXPECT_TRUE(error.startsWith("Cannot create file \"" + nowhere + "\". ")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(nowhere));
    // a folder in the way is not replaced by a file
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    EXPECT_FALSE(rtl::WriteWholeFile(dir.filePath("sub"), "x", &error));
    EXPECT_TRUE(QFileInfo(dir.filePath("sub")).isDir());
    // nothing is left beside the files
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.txt"}));
}

// A save file whose device fails once a few KiB are written, as a full
// disk does midway.
class FailingSaveFile : public QSaveFile {
public:
    FailingSaveFile(const QString& name, qint64 limit) : QSaveFile(name), left_(limit) {}

protected:
    qint64 writeData(const char* data, qint64 size) override {
        const qint64 n = std::min(size, left_);
        if (n > 0 && QSaveFile::writeData(data, n) != n)
            return -1;
        left_ -= n;
        if (n < size) {
            setErrorString("No space left on device");
            return -1;
        }
        return n;
    }

private:
    qint64 left_;
};

TEST(WholeFiles, AWriteThatFailsMidwayLeavesTheOldFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("blob.bin");
    const QByteArray old = testsupport::awkwardBytes(10000);
    ASSERT_TRUE(testsupport::writeFile(path, old));
    FailingSaveFile file(path, 4096);
    QString error;
    EXPECT_FALSE(rtl::WriteWholeFile(file, testsupport::awkwardBytes(64 * 1024), &error));
    EXPECT_EQ(error, "Cannot create file \"" + path + "\". No space left on device");
    EXPECT_EQ(testsupport::readFile(path), old);
    EXPECT_EQ(testsupport::folderEntries(dir.path()), QStringList{"blob.bin"});  // no new file left behind

    FailingSaveFile roomy(path, 1 << 20);
    EXPECT_TRUE(rtl::WriteWholeFile(roomy, "new", &error));
    EXPECT_EQ(testsupport::readFile(path), "new");
}

} // namespace
