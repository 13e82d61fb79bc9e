#pragma once
// The user's own shipping (mode 1) or item cost (mode 2) of one or several
// auctions.
#include <vector>

#include "controls/BaseDialog.h"
#include "dialogs/ItemDialogLogic.h"

class CAuctionItem;
class QComboBox;
class QLabel;

class CDlgCustomShipping : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 322;
    enum Mode : int { kShipping = 1, kItemCost = 2 };
    static constexpr const char* kDifferentCurrencies =
        "Can not set custom shipping on auctions in different currencies.";
    static constexpr const char* kNotValid = "The amount is not valid. Please enter an amount such as 12.50.";

    CDlgCustomShipping(int mode, std::vector<CAuctionItem*> auctions, QWidget* parent = nullptr);

    // Fills the drop-down; false when the auctions cannot share one shipping
    // (the user was told and the dialog ends as cancelled). exec() calls it.
    bool OnInitDialog();
    int exec() override;
    void accept() override { OnOK(); }
    void OnOK();
    QComboBox* Combo() const { return combo_; }

private:
    int mode_;
    std::vector<CAuctionItem*> auctions_;
    itemdlg::HeldAuctions hold_{auctions_};
    bool initDone_ = false;
    QComboBox* combo_ = nullptr;
    QLabel* label_ = nullptr;
};
