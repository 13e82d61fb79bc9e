#pragma once
// The "View Item Details" panel under the auction grid: the details of the
// selected auction, or a summary of several, and the small edits that apply
// to the selection (account, bid group, flag, notes, shipping, alert).
// It reaches the grid only through grid command messages.
#include <QIcon>
#include <QStyle>
#include <functional>
#include <string>
#include <vector>

#include "controls/BaseDialog.h"
#include "controls/Picture.h"
#include "dialogs/AuctionPropertyLogic.h"

class CAuctionItem;
class CManagerAuctions;
class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

class CBaseAuctionProperty : public CResDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 139;
    static constexpr const char* kCurrencySection = "Options\\Valut";
    static constexpr const char* kDisplayCurrencyKey = "AVDispCurrency";

    explicit CBaseAuctionProperty(QWidget* parent = nullptr, CManagerAuctions* manager = nullptr);
    ~CBaseAuctionProperty() override;

    // The grid that receives the panel's grid commands.
    void SetOwnerGrid(qv::MessageTarget* grid) { ownerGrid_ = grid; }
    void SetManager(CManagerAuctions* manager) { manager_ = manager; }

    virtual void SetItems(const std::vector<CAuctionItem*>& items);
    virtual void RefreshPanel();
    virtual void ShowItem(bool flag);
    virtual void OnItemShown(bool flag) {}
    virtual void OnSelectionKind(bool several) {}

    // Item result (5), item updated (6) and item changed (54) for an auction.
    void OnItemMessage(int kind, CAuctionItem* auction);
    // The flag button again (after the grid's flag dialog).
    void UpdateFlagButton();
    void OpenCustomShipping();

    // ---- what the program plugs in ----
    // The bid group properties dialog; the group's id after OK, 0 when cancelled.
    std::function<int(int groupId, QWidget* parent)> groupProperties;
    // Saves the data file after the account or group of auctions changed.
    std::function<void()> saveData;
    // Opens an eBay address (the program's page opener when unset).
    std::function<void(const std::string& address)> pageOpener;
    // The flag images by image number.
    std::function<QIcon(int image)> flagIcon;

    // ---- for tests ----
    QLabel* Label(int id) const;
    int PassCount() const { return passes_; }
    const std::vector<CAuctionItem*>& Shown() const { return shown_; }
    bool DisplaySwitch() const { return displaySwitch_ != 0; }

protected:
    qv::LRESULT OnWindowMessage(const qv::Message& message) override;
    void showEvent(QShowEvent* event) override;
    void reject() override {}
    void accept() override {}

    void ClearPanel();
    void ShowSummary();
    void ShowTotals();
    void ShowPicture(CAuctionItem* auction);
    // Shows the picture files once read (off the window's thread).
    void ShowPictureFile();
    void ShowOtherPictureFile();
    void ShowCondition(CAuctionItem* auction);
    void OnLink(const QString& link);
    void OnGroupSelected(int index);
    void OnGroupProperties();
    void OnNotes();
    void OnCustomAlert();
    void FillGroupCombo(int selected, bool none);
    void UpdateGroupStatus();
    void SetIconButton(int id, const QString& theme, QStyle::StandardPixmap fallback, const QString& tip);
    QLabel* AddLine(QWidget* parent, int id, bool rich);
    void SendGrid(int code, qv::LPARAM lParam);

    CManagerAuctions* manager_;
    qv::MessageTarget* ownerGrid_ = nullptr;
    std::vector<CAuctionItem*> shown_;
    CAuctionItem* single_ = nullptr;
    CAuctionItem* lastShown_ = nullptr;
    panel::PictureAttempts pictures_;
    PictureRing pictureFiles_;
    CAuctionItem* pictureAuction_ = nullptr;  // whose picture file is shown or being read
    QString pictureFile_, otherPictureFile_;
    int displaySwitch_ = 0;
    int passes_ = 0;
    bool filling_ = false;

    QLabel* picture_ = nullptr;
    QLabel* otherPicture_ = nullptr;
    QComboBox* groupCombo_ = nullptr;
    QToolButton* flagButton_ = nullptr;
    QToolButton* alertButton_ = nullptr;
    QToolButton* reserveButton_ = nullptr;
    QToolButton* historyButton_ = nullptr;
    QLabel* refreshIcon_ = nullptr;
    QLabel* syncIcon_ = nullptr;
    QLabel* binIcon_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* side_ = nullptr;
};

class CAuctionProperty : public CBaseAuctionProperty {
    Q_OBJECT
public:
    explicit CAuctionProperty(QWidget* parent = nullptr, CManagerAuctions* manager = nullptr);

    // Creates the panel as a child of the main window.
    static CAuctionProperty* CreatePanel(QWidget* parent, CManagerAuctions* manager = nullptr);
    void OnItemShown(bool flag) override;
    QComboBox* AccountCombo() const { return accountCombo_; }
    QCheckBox* DisplayCurrencyBox() const { return currencyBox_; }
    void OnDisplayCurrency(bool checked);
    // The last balloon shown on the panel.
    const QString& LastBalloon() const { return balloon_; }

private:
    void FillAccountCombo();
    void OnAccountSelected(int index);

    QComboBox* accountCombo_ = nullptr;
    QCheckBox* currencyBox_ = nullptr;
    QLabel* webSnipe_ = nullptr;
    int accountCount_ = -1;
    QString balloon_;
};
