#include "runtime/reports/MyPrgres.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QTextLayout>

namespace {

const QString DialogFamily = QStringLiteral("細明體");

// The family that text in `sample` is drawn with under `family`: the family
// itself when installed, else the fallback fontconfig sorts first for the
// sample's script.
QString drawnFamily(const QString& family, const QString& sample) {
    QTextLayout layout(sample, QFont(family));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QString name = run.rawFont().familyName();
        if (!name.isEmpty())
            return name;
    }
    return {};
}

} // namespace

QFont RecordDialogFont() {
    QFont font(DialogFamily, 9);
    if (!QFontDatabase::hasFamily(DialogFamily)) {
        // The family's own name is Traditional Chinese text.
        const QString match = drawnFamily(DialogFamily, DialogFamily);
        if (!match.isEmpty())
            font.setFamilies({DialogFamily, match});
    }
    return font;
}

TMyDlg::TMyDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("MyDlg"));
    setModal(false);
    setFont(RecordDialogFont());
    setFixedSize(149, 97);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->adjustSize();
    CancelButton->move((width() - CancelButton->width()) / 2, (height() - CancelButton->height()) / 2);
    connect(CancelButton, &QPushButton::clicked, this, &TMyDlg::CancelButtonClick);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TMyDlg::CancelButtonClick() { FStop = true; }

void TMyDlg::reject() {
    FStop = true;
    QDialog::reject();
}
