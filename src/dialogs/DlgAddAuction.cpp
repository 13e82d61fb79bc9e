/*
 * Builds two small dialogs in code: an entry box whose typed text is copied out on OK, and a
 * yes/no warning box that can also write a "do not show again" choice back through the caller's
 * int. The warning box keeps its answer in its own field, so its exec() returns IDYES or IDNO
 * however it was closed.
 */
#include "dialogs/DlgAddAuction.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgAddAuction::CDlgAddAuction(QWidget* parent) : CBaseDialog(IDD, parent) {
    setWindowTitle(tr("Add auction"));
    auto* top = new QVBoxLayout(this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName("1300");
    auto* label = new QLabel(tr("Enter auction number or url address"), this);
    label->setBuddy(edit_);
    top->addWidget(label);
    top->addWidget(edit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
    top->addWidget(buttons);
    // OK goes to the overridden accept, so the typed text is copied before the dialog closes;
    // Cancel leaves Text() empty.
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgAddAuction::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    edit_->setFocus();
    resize(380, 100);
}

void CDlgAddAuction::accept() {
    text_ = edit_->text();
    QDialog::accept();
}

CDlgMessageBox::CDlgMessageBox(const QString& text, int* showAgain, QWidget* parent)
    : CBaseDialog(IDD, parent), showAgain_(showAgain) {
    setWindowTitle(tr("Quorvane Warning!"));
    // Its own taskbar button, above the other windows.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* top = new QVBoxLayout(this);
    text_ = new QLabel(text, this);
    text_->setObjectName("1186");
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    top->addWidget(text_, 1);
    check_ = new QCheckBox(tr("Do not show this message next time."), this);
    check_->setObjectName("1259");
    top->addWidget(check_);
    // With no flag to write to, the check box is both hidden and disabled, so it can neither be
    // seen nor toggled.
    if (!showAgain_) {
        check_->hide();
        check_->setEnabled(false);
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* yes = new QPushButton(tr("Yes"), this);
    yes->setObjectName("6");
    // With no auto-default button, and Enter swallowed in keyPressEvent, only a click, Escape or
    // the close button ends the box.
    yes->setAutoDefault(false);
    auto* no = new QPushButton(tr("No"), this);
    no->setObjectName("7");
    no->setAutoDefault(false);
    row->addWidget(yes);
    row->addWidget(no);
    top->addLayout(row);
    connect(yes, &QPushButton::clicked, this, &CDlgMessageBox::OnYes);
    connect(no, &QPushButton::clicked, this, &CDlgMessageBox::OnNo);
}

int CDlgMessageBox::exec() {
    CBaseDialog::exec();
    return answer_;
}

void CDlgMessageBox::OnYes() {
    if (showAgain_)
        *showAgain_ = check_->isChecked() ? 0 : 1;
    answer_ = IDYES;
    done(IDYES);
}

void CDlgMessageBox::OnNo() {
    answer_ = IDNO;
    done(IDNO);
}

void CDlgMessageBox::keyPressEvent(QKeyEvent* event) {
    // Enter does nothing; Escape is No.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    CBaseDialog::keyPressEvent(event);
}
