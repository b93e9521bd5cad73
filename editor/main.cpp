// The editor program: its main window and the event loop.
#include "editor/remain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuindleKit"));
    QApplication::setOrganizationName(QStringLiteral("Tarvesk"));
    TMainForm MainForm;
    MainForm.show();
    return app.exec();
}
