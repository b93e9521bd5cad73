#pragma once
// The small form that shows page progress while the HTML host lays out or
// prints its pages, with Cancel (also Escape) to stop after the current page.
#include "platform/html/htmlhost.h"

#include <QDialog>

class QLabel;
class QPrinter;
class QPushButton;

class TPrnStatusForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrnStatusForm(QWidget* parent = nullptr);

    // Lays the host's pages out for the paper, showing the form meanwhile.
    // Abort: Cancel was pressed (the pages recorded until then stay).
    void DoPreview(html::HtmlHost& AViewer, const html::PageGeometry& page, bool& Abort);
    // Prints pages FromPg to ToPg (1-based) of the host on the printer,
    // showing the form meanwhile. Abort: Cancel was pressed.
    html::PrintResult DoPrint(html::HtmlHost& AViewer, QPrinter& printer, int FromPg, int ToPg,
                              bool& Abort);

    void CancelButtonClick();
    // The host's progress: 0 while formatting, then each page number.
    // Answers false (stop) once Cancel has been pressed.
    bool PageEvent(int n);

    QLabel* StatusLabel = nullptr;
    QPushButton* CancelButton = nullptr;
    html::HtmlHost* Viewer = nullptr;
    bool Canceled = false;
    int FromPage = 0, ToPage = 0;

protected:
    void reject() override;  // Escape cancels, it does not close the form

private:
    void showWhileWorking();
};
