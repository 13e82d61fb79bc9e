#pragma once
// The multiple bid dialog: one maximum bid and one timing for a list of
// auctions (a bid group's auctions when opened from the group page).
#include <QString>
#include <string>
#include <vector>

#include "controls/BaseDialog.h"
#include "dialogs/MultipleBidLogic.h"

class CAuctionItem;
class CXrNumericEdit;
class CTextEdit;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// What the dialog needs of the program: the questions it puts, the accounts,
// the settings and the bidding itself. Tests replace it so no box waits and
// every placed bid is recorded.
class MultipleBidHost {
public:
    struct Account {
        std::string name;
        std::string password;
        bool isDefault = false;
    };
    enum Answer { Yes, No, Cancel };

    virtual ~MultipleBidHost() = default;
    virtual bool AskYesNo(QWidget* parent, const QString& text, const QString& title);
    // Yes, No and Cancel with No as the default button.
    virtual Answer AskYesNoCancel(QWidget* parent, const QString& text, const QString& title);
    virtual void Message(QWidget* parent, const QString& text);

    virtual std::vector<Account> Accounts();
    virtual int DefaultLeadSeconds();   // "SpineTime"
    virtual bool CheckUserBeforeBid();  // "BidCheckUser"
    // The eBay sign-in test of the account; true when it signed in.
    virtual bool TestAccount(QWidget* parent, const std::string& name, const std::string& password);
    // Auctions with a pending bid that carry the web-snipe flag.
    virtual std::vector<const CAuctionItem*> PendingWebSnipes();
    virtual int PlaceBid(CAuctionItem* auction, int bidType, int price, int lead, const std::string& account,
                         const std::string& password, bool web);
    virtual void Save();
    virtual QString CurrencySymbol(int currency);
};

class CDlgMultipleBid : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 321;
    // host may be null (the program's own).
    CDlgMultipleBid(std::vector<CAuctionItem*> auctions, int webMode, QWidget* parent = nullptr,
                    MultipleBidHost* host = nullptr);
    ~CDlgMultipleBid() override;

    // Runs the checks of the opening; false when the dialog closed at once
    // (mixed currencies, nothing to bid on). exec() calls it.
    bool OnInitDialog();
    int exec() override;
    void accept() override { OnOK(); }
    void OnOK();

    const MultipleBidRange& Range() const { return range_; }
    QLabel* StatusLine() const { return status_; }

private:
    void BuildControls();
    void OnUserSelected(int index);
    void UpdateBidButton();
    void UpdateRangeText();
    void OnBidKindChanged();
    MultipleBidInput ReadInput() const;

    std::vector<CAuctionItem*> auctions_;
    int webMode_;
    MultipleBidHost ownHost_;
    MultipleBidHost* host_;
    std::vector<MultipleBidHost::Account> accounts_;
    MultipleBidRange range_;
    bool initDone_ = false;

    QLabel* text_ = nullptr;
    QRadioButton* snipe_ = nullptr;
    QRadioButton* instant_ = nullptr;
    CTextEdit* minutes_ = nullptr;
    CTextEdit* seconds_ = nullptr;
    QLabel* maxBidLabel_ = nullptr;
    CXrNumericEdit* maxBid_ = nullptr;
    QLabel* rangeText_ = nullptr;
    QCheckBox* web_ = nullptr;
    QComboBox* account_ = nullptr;
    CTextEdit* password_ = nullptr;
    CTextEdit* reentered_ = nullptr;
    QCheckBox* shipping_ = nullptr;
    QCheckBox* withoutBid_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* bid_ = nullptr;
};
