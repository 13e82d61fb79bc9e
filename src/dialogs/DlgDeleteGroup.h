#pragma once
// The delete dialog of a bid group: the group only, its auctions only, or both.
#include "controls/BaseDialog.h"
#include "dialogs/GroupLogic.h"

class CManagerAuctions;
class QLabel;
class QRadioButton;

class CDlgDeleteGroup : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 230;
    // auctions may be null (the program's auction manager).
    CDlgDeleteGroup(int groupId, QWidget* parent = nullptr, CManagerAuctions* auctions = nullptr);

    // Fills the dialog; false when no group has the id (the dialog then ends
    // as cancelled). exec() calls it.
    bool OnInitDialog();
    int exec() override;
    void accept() override { OnOK(); }
    void OnOK();

    bool DeletedGroup() const { return deleteGroup_; }
    bool DeletedAuctions() const { return deleteAuctions_; }
    const DeleteGroupOutcome& Outcome() const { return outcome_; }

signals:
    // The group is about to be freed: drop every pointer to it.
    void groupAboutToBeFreed(int groupId);

private:
    int groupId_;
    CManagerAuctions* auctions_;
    bool initDone_ = false;
    bool deleteGroup_ = false;
    bool deleteAuctions_ = false;
    DeleteGroupOutcome outcome_;
    QRadioButton* groupOnly_ = nullptr;
    QRadioButton* auctionsOnly_ = nullptr;
    QRadioButton* both_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* question_ = nullptr;
    QLabel* warningIcon_ = nullptr;
    QLabel* warning_ = nullptr;
};
