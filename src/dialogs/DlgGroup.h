#pragma once
// The bid group properties dialog: creates a group (id 0) or edits one.
#include "controls/BaseDialog.h"

class CDlgAlertPage;
class CDlgGroupPageMain;
class CBasePropertySheet;
class CGroupItem;
class CManagerAuctions;
class MultipleBidHost;
class QLineEdit;

class CDlgGroup : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 132;
    CDlgGroup(int groupId, QWidget* parent = nullptr, MultipleBidHost* host = nullptr,
              CManagerAuctions* auctions = nullptr);

    void OnInitDialog();
    int exec() override;
    void accept() override { OnOK(); }
    // False when the dialog stays open (the name had to be corrected).
    bool OnOK();

    CGroupItem* Group() const { return group_; }
    int GroupId() const;
    CDlgGroupPageMain* MainPage() const { return mainPage_; }
    // Null until the group is loaded, and without a running alert manager.
    CDlgAlertPage* AlertPage() const { return alertPage_; }
    QLineEdit* NameEdit() const { return name_; }

private:
    int groupId_;
    CGroupItem* group_ = nullptr;
    int loadedInterval_ = 0;
    bool initDone_ = false;
    MultipleBidHost* host_;
    CManagerAuctions* auctions_;
    QLineEdit* name_ = nullptr;
    CBasePropertySheet* sheet_ = nullptr;
    CDlgGroupPageMain* mainPage_ = nullptr;
    CDlgAlertPage* alertPage_ = nullptr;
};
