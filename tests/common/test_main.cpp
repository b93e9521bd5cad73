// Shared entry point of every test executable: an offscreen application object
// (widgets, printing and fonts need one) and a private home folder, so that no
// test writes settings into the real one.
#include "platform/codepage/codepage.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (home.isValid()) {
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
        if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
            QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
        }
    }
    // Like the format settings, the system code page is fixed for tests
    // whatever the machine's locale is; tests that need another set it.
    codepage::setSystemCodePage(1252);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
