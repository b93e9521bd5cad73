/*
 * Runs the HTML host's pagination or printing on the calling thread behind a small progress
 * window. DoPreview and DoPrint show the window, hand the host a callback into PageEvent and hide
 * the window when the host returns. PageEvent pumps events, so a Cancel click sets Canceled there
 * and the false answer asks the host to stop. Canceled is not cleared here, so a run after a
 * cancelled one needs a new form.
 */
#include "runtime/preview/PrintStatusForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TPrnStatusForm::TPrnStatusForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PrnStatusForm"));
    // While pages go out nothing else of the program takes input: a second
    // print or a closed preview would pull the pages from under the loop.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(247, 96);

    StatusLabel = new QLabel(QStringLiteral("Status"), this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setAlignment(Qt::AlignCenter);
    CancelButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                   QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(CancelButton, &QPushButton::clicked, this, &TPrnStatusForm::CancelButtonClick);

    auto* box = new QVBoxLayout(this);
    box->addWidget(StatusLabel, 1);
    box->addWidget(CancelButton, 0, Qt::AlignHCenter);
}

// The base version would hide the dialog while the host is still working. Qt sends the window's
// close button here too, and ignores the close because the dialog stays visible.
void TPrnStatusForm::reject() { CancelButtonClick(); }

void TPrnStatusForm::CancelButtonClick() { Canceled = true; }

void TPrnStatusForm::showWhileWorking() {
    // Centred on the desktop.
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // Gives the window a chance to appear before the host takes over the thread.
    QCoreApplication::processEvents();
}

bool TPrnStatusForm::PageEvent(int n) {
    // The work runs on this thread: a click on Cancel is only seen here.
    QCoreApplication::processEvents();
    if (Canceled)
        return false;
    StatusLabel->setText(n == 0 ? QStringLiteral("Formating") : QStringLiteral("Page Number %1").arg(n));
    // Paints at once; a queued update would wait until events are next pumped.
    repaint();
    return true;
}

void TPrnStatusForm::DoPreview(html::HtmlHost& AViewer, const html::PageGeometry& page, bool& Abort) {
    Viewer = &AViewer;
    showWhileWorking();
    AViewer.paginate(page, [this](int n) { return PageEvent(n); });
    hide();
    Abort = Canceled;
}

html::PrintResult TPrnStatusForm::DoPrint(html::HtmlHost& AViewer, QPrinter& printer, int FromPg, int ToPg,
                                          bool& Abort) {
    Viewer = &AViewer;
    FromPage = FromPg;
    ToPage = ToPg;
    showWhileWorking();
    const html::PrintResult result = AViewer.print(printer, FromPage, ToPage, [this](int n) { return PageEvent(n); });
    hide();
    Abort = Canceled;
    return result;
}
