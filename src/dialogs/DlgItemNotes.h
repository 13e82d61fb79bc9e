/*
 * Declares the notes dialog over a list of auction pointers, with access to the edit and the
 * counter.
 */
#pragma once
// The notes of one or several auctions: a 256-character edit with a live
// counter; Ctrl+Enter is OK.
#include <vector>

#include "controls/BaseDialog.h"
#include "dialogs/ItemDialogLogic.h"

class CAuctionItem;
class QLabel;
class QPlainTextEdit;

class CDlgItemNotes : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 193;
    CDlgItemNotes(std::vector<CAuctionItem*> auctions, QWidget* parent = nullptr);

    // Any accept call goes through OnOK, so the notes are applied first.
    void accept() override { OnOK(); }
    void OnOK();
    QPlainTextEdit* Edit() const { return edit_; }
    QLabel* Counter() const { return counter_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTextChanged();

    std::vector<CAuctionItem*> auctions_;
    // Built from auctions_, which must stay declared above it so it is filled first.
    itemdlg::HeldAuctions hold_{auctions_};
    QLabel* title_ = nullptr;
    QPlainTextEdit* edit_ = nullptr;
    QLabel* counter_ = nullptr;
    bool limiting_ = false;
};
