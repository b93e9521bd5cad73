#pragma once
// The preview's go-to-page dialog: a page number between 1 and the count.
#include <QDialog>

class QFrame;
class QPushButton;
class QSpinBox;

class TGoPageForm : public QDialog {
    Q_OBJECT
public:
    explicit TGoPageForm(QWidget* parent = nullptr);

    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QFrame* Bevel1 = nullptr;
    QSpinBox* PageNum = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
