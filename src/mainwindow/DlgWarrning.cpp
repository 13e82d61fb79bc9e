/*
 * A reusable modeless notice: a centred plain-text label above a Hide button that rejects the
 * dialog. ShowNotice moves it to a new owner and shows or hides it.
 */
#include "mainwindow/DlgWarrning.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CDlgWarrning::CDlgWarrning(QWidget* owner) : CBaseDialog(IDD, owner), owner_(owner) {
    setWindowTitle(QStringLiteral("Quorvane"));
    auto* top = new QVBoxLayout(this);
    text_ = new QLabel(this);
    text_->setObjectName("1186");
    text_->setTextFormat(Qt::PlainText);
    text_->setAlignment(Qt::AlignCenter);
    top->addWidget(text_, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* hide = new QPushButton(tr("Hide"), this);
    hide->setObjectName("2");
    row->addWidget(hide);
    row->addStretch(1);
    top->addLayout(row);
    connect(hide, &QPushButton::clicked, this, &QDialog::reject);
    resize(320, 110);
}

void CDlgWarrning::ShowNotice(QWidget* owner, const QString& text) {
    // A different non-null owner reparents the window, passing the current flags so it stays a
    // separate window.
    if (owner && owner != owner_) {
        owner_ = owner;
        setParent(owner, windowFlags());
    }
    text_->setText(text);
    // Disabled while empty, so the hidden notice takes no input.
    setEnabled(!text.isEmpty());
    if (text.isEmpty())
        hide();
    else
        show();
}

QString CDlgWarrning::Text() const {
    return text_->text();
}
