// Whole files in one step, with the run-time library's messages.
#include "common/files.h"
#include "platform/rtl/files.h"

#include <QDir>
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

} // namespace
