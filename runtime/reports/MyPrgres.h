#pragma once
// The record dialog of a running report: a small window that stays on top
// of the others while the report loop goes on, with a Cancel button that
// sets the stop flag the loop polls.
#include <QDialog>
#include <QFont>

class QPushButton;

class TMyDlg : public QDialog {
    Q_OBJECT
public:
    explicit TMyDlg(QWidget* parent = nullptr);

    void CancelButtonClick();
    // Closing the dialog (its close button, Escape) counts as Cancel; it
    // only hides: the report frees it when it ends.
    void reject() override;

    QPushButton* CancelButton = nullptr;
    bool FStop = false;
};

// The dialog's face, or the one fontconfig puts in its place for the
// Traditional Chinese text the family is made for when it is not installed.
QFont RecordDialogFont();
