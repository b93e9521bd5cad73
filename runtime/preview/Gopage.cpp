#include "runtime/preview/Gopage.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

TGoPageForm::TGoPageForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GoPageForm"));
    setWindowTitle(QStringLiteral("Go to Page Number"));
    QFont bold(QStringLiteral("Tahoma"));
    bold.setBold(true);
    setFont(bold);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    PageNum = new QSpinBox(Bevel1);
    PageNum->setObjectName(QStringLiteral("PageNum"));
    // Page 0 does not exist: the lowest page is the first.
    PageNum->setMinimum(1);
    PageNum->installEventFilter(this);
    auto* inner = new QHBoxLayout(Bevel1);
    inner->addWidget(PageNum);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);  // Enter in the number field presses it
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* box = new QVBoxLayout(this);
    box->addWidget(Bevel1);
    box->addLayout(buttons);
    PageNum->setFocus();
}

bool TGoPageForm::eventFilter(QObject* watched, QEvent* event) {
    // Entering the field selects its text, however it is entered (a mouse
    // click would place the caret after the focus event, hence the delay).
    if (watched == PageNum && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, PageNum, &QSpinBox::selectAll);
    return QDialog::eventFilter(watched, event);
}
