// The local copy: never over an existing file, never a half-written file.
#include "common/files.h"
#include "runtime/document/errors.h"
#include "runtime/statements/filecopy.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::readFile;

namespace {

// A source that hands out `good` bytes and then fails, or that runs
// `onRead` the first time it is read.
class TestSource : public QIODevice {
public:
    TestSource(QByteArray bytes, qint64 failAfter) : bytes_(std::move(bytes)), failAfter_(failAfter) {
        open(QIODevice::ReadOnly);
    }
    std::function<void()> onRead;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override {
        if (onRead) {
            onRead();
            onRead = nullptr;
        }
        if (failAfter_ >= 0 && pos_ >= failAfter_) {
            setErrorString(QStringLiteral("device gone"));
            return -1;
        }
        qint64 n = std::min<qint64>(max, bytes_.size() - pos_);
        if (failAfter_ >= 0)
            n = std::min<qint64>(n, failAfter_ - pos_);
        memcpy(data, bytes_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 failAfter_;
    qint64 pos_ = 0;
};

mode_t processUmask() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

} // namespace

TEST(FileCopy, CopiesEveryByteWithTheUsualPermissions) {
    QTemporaryDir dir;
    const QByteArray bytes = testsupport::awkwardBytes(200000);
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    const QString target = dir.filePath("copy.bin");
    EXPECT_EQ(CopyWithoutReplacing(source, "src", target), TCopyResult::Copied);
    EXPECT_EQ(readFile(target), bytes);
    EXPECT_EQ(testsupport::folderEntries(dir.path()), QStringList{"copy.bin"});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~processUmask());
}

TEST(FileCopy, AnExistingTargetIsLeftAlone) {
    QTemporaryDir dir;
    const QString target = dir.filePath("t.txt");
    ASSERT_TRUE(testsupport::writeFile(target, "old"));
    QBuffer source;
    source.setData("new");
    source.open(QIODevice::ReadOnly);
    EXPECT_EQ(CopyWithoutReplacing(source, "src", target), TCopyResult::TargetExists);
    EXPECT_EQ(readFile(target), QByteArray("old"));

    // One that appears while the copy runs is not replaced either.
    const QString late = dir.filePath("late.txt");
    TestSource racing(testsupport::awkwardBytes(200000), -1);
    racing.onRead = [&] { testsupport::writeFile(late, "first"); };
    EXPECT_EQ(CopyWithoutReplacing(racing, "src", late), TCopyResult::TargetExists);
    EXPECT_EQ(readFile(late), QByteArray("first"));
    EXPECT_EQ(testsupport::folderEntries(dir.path()), (QStringList{"late.txt", "t.txt"}));
}

TEST(FileCopy, AFailureLeavesNeitherTargetNorTemporaryFile) {
    QTemporaryDir dir;
    const QString target = dir.filePath("t.bin");
    TestSource failing(testsupport::awkwardBytes(200000), 4096);
    try {
        CopyWithoutReplacing(failing, "/data/src.bin", target);
        FAIL() << "no error";
    } catch (const ERuntimeError& e) {
        EXPECT_EQ(e.message().toStdString(), "Cannot read file \"/data/src.bin\". device gone");
    }
    EXPECT_TRUE(testsupport::folderEntries(dir.path()).isEmpty()) << testsupport::folderEntries(dir.path()).join(' ').toStdString();

    // A folder that cannot take the file (a plain file stands in its place).
    ASSERT_TRUE(testsupport::writeFile(dir.filePath("plain"), "x"));
    const QString inside = dir.filePath("plain/t.bin");
    QBuffer source;
    source.setData("abc");
    source.open(QIODevice::ReadOnly);
    try {
        CopyWithoutReplacing(source, "src", inside);
        FAIL() << "no error";
    } catch (const ERuntimeError& e) {
        EXPECT_TRUE(e.message().startsWith("Cannot create file \"" + inside + "\". ")) << e.message().toStdString();
    }
    EXPECT_EQ(testsupport::folderEntries(dir.path()), QStringList{"plain"});
}
