#pragma once
// The main page of the bid group properties: win limit, custom refresh
// timing, column colour, the group's status, "Group Bid" and cancelling
// the group's pending bids.
#include <functional>
#include <vector>

#include "controls/DropDown.h"
#include "dialogs/GroupLogic.h"

class CAuctionItem;
class CGroupItem;
class CManagerAuctions;
class MultipleBidHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDlgGroupPageMain : public CBasePropertyPage {
    Q_OBJECT
public:
    static constexpr int IDD = 160;
    // host (questions, bidding) and auctions may be null: the program's own.
    explicit CDlgGroupPageMain(QWidget* parent = nullptr, MultipleBidHost* host = nullptr,
                               CManagerAuctions* auctions = nullptr);
    ~CDlgGroupPageMain() override;

    // Loads the group (fill: the combo's entries too); null for none.
    CGroupItem* LoadGroup(int groupId, bool fill);
    // Takes the controls back into winLimit, refreshInterval and colour.
    void SaveGroup();
    void OnGroupBid();
    void OnCancelPending();

    // After "Group Bid" placed bids: the grid redraws these auctions.
    std::function<void(const std::vector<CAuctionItem*>&)> onBidsPlaced;

    int groupId = 0;
    int winLimit = 0;
    int refreshInterval = 0;
    int colour = -1;

private:
    void UpdateEnables();
    void ShowColour();
    void PickColour();
    GroupPageValues Page() const;

    MultipleBidHost* host_;
    CManagerAuctions* auctions_;
    std::vector<CAuctionItem*> members_;
    int pickerColour_ = -1;
    QComboBox* winLimit_ = nullptr;
    QCheckBox* timing_ = nullptr;
    QLineEdit* minutes_ = nullptr;
    QCheckBox* customColour_ = nullptr;
    QPushButton* picker_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* groupBid_ = nullptr;
    QPushButton* cancelPending_ = nullptr;
};
