/*
 * Edits the notes of one or several auctions. The constructor builds the form, fills the title and
 * the text from the auctions, and runs OnTextChanged once so the counter is right from the start.
 * Every later edit goes through OnTextChanged, which cuts the text to the limit. OK, the dialog's
 * accept and Ctrl+Enter all end in OnOK, which applies the notes and keeps the dialog open when
 * that fails.
 */
#include "dialogs/DlgItemNotes.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AuctionItem.h"
#include "core/Syncronize.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/ItemDialogLogic.h"

namespace {
constexpr const char* kLockFailed = "The auctions are in use by the program right now; nothing was changed. Please try again.";
}

CDlgItemNotes::CDlgItemNotes(std::vector<CAuctionItem*> auctions, QWidget* parent)
    : CBaseDialog(IDD, parent), auctions_(std::move(auctions)) {
    setWindowTitle(tr("Notes"));
    auto* top = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setObjectName("1014");
    title_->setTextFormat(Qt::RichText);
    title_->setWordWrap(true);
    title_->setTextInteractionFlags(Qt::NoTextInteraction);
    top->addWidget(title_);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName("1203");
    edit_->setTabChangesFocus(true);
    edit_->installEventFilter(this);
    top->addWidget(edit_, 1);
    auto* row = new QHBoxLayout;
    counter_ = new QLabel(this);
    counter_->setObjectName("1186");
    counter_->setTextFormat(Qt::PlainText);
    row->addWidget(counter_);
    row->addStretch(1);
    auto* clear = new QPushButton(tr("&Clear"), this);
    clear->setObjectName("1239");
    clear->setAutoDefault(false);
    row->addWidget(clear);
    top->addLayout(row);
    top->addWidget(new QLabel(tr("Press ' Ctrl + Enter ' to exit"), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgItemNotes::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, edit_, &QPlainTextEdit::clear);
    connect(edit_, &QPlainTextEdit::textChanged, this, &CDlgItemNotes::OnTextChanged);

    if (auctions_.size() == 1) {
        QString number, title;
        {
            // Number and title are read under the items lock; with several auctions a fixed
            // heading is shown instead.
            ScopedGlobalLock lock(LOCK_ITEMS);
            number = QString::fromUtf8(auctions_[0]->itemNumber.c_str());
            title = QString::fromUtf8(auctions_[0]->title.c_str());
        }
        // eBay's title is shown as text inside our own markup.
        title_->setText(QStringLiteral("<font color=\"blue\">%1 %2</font>")
                            .arg(number.toHtmlEscaped(), title.toHtmlEscaped()));
    } else {
        title_->setText(QStringLiteral("<font color=\"blue\"><b>Multiple auctions</b></font>"));
    }
    edit_->setPlainText(QString::fromStdString(itemdlg::InitialNotes(auctions_)));
    OnTextChanged();
    edit_->moveCursor(QTextCursor::End);
    edit_->setFocus();
    resize(420, 260);
}

void CDlgItemNotes::OnTextChanged() {
    // setPlainText below raises textChanged again; limiting_ makes that nested call return at
    // once.
    if (limiting_)
        return;
    QString text = edit_->toPlainText();
    if (text.size() > itemdlg::kNotesLimit) {
        limiting_ = true;
        // The cursor keeps its place, clamped to the limit: with a limit of 256, a paste that
        // leaves 300 characters and the cursor at 280 ends with 256 characters and the cursor at
        // 256.
        const int position = std::min(edit_->textCursor().position(), itemdlg::kNotesLimit);
        text.truncate(itemdlg::kNotesLimit);
        edit_->setPlainText(text);
        QTextCursor cursor = edit_->textCursor();
        cursor.setPosition(position);
        edit_->setTextCursor(cursor);
        limiting_ = false;
    }
    // text was truncated in place, so the counter shows the length after any cut.
    counter_->setText(QString::fromStdString(itemdlg::NotesCounter(static_cast<int>(text.size()))));
}

void CDlgItemNotes::OnOK() {
    // When ApplyNotes reports failure, a warning is shown and the dialog stays open with the text
    // kept.
    if (!itemdlg::ApplyNotes(auctions_, edit_->toPlainText().toStdString())) {
        ShowDialogMessage(this, tr(kLockFailed), DialogMessageKind::Warning);
        return;
    }
    // QDialog::accept is named directly because this class's accept calls OnOK, which would loop.
    QDialog::accept();
}

bool CDlgItemNotes::eventFilter(QObject* watched, QEvent* event) {
    // The edit gets Return keys before the dialog, so Ctrl+Enter is caught here; anything else is
    // passed on.
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            OnOK();
            return true;
        }
    }
    return CBaseDialog::eventFilter(watched, event);
}

// Ctrl+Enter while another control has focus.
void CDlgItemNotes::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & Qt::ControlModifier)) {
        OnOK();
        return;
    }
    CBaseDialog::keyPressEvent(event);
}
