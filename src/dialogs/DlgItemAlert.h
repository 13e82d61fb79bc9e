#pragma once
// An auction's alert settings: its own page, its bid group's page (when it is
// in a group) and the program's defaults.
#include <QDialog>

class CAuctionItem;
class CGlobals;
class CGroupItem;
class CDlgAlertPage;
class CDlgSettingAlert;
class QTabWidget;

class CDlgItemAlert : public QDialog {
    Q_OBJECT
public:
    CDlgItemAlert(CAuctionItem* auction, QWidget* parent = nullptr, CGlobals* globals = nullptr);

    // OK: the auction's and the group's records are written back.
    void StoreBack();

    QTabWidget* sheet = nullptr;
    CDlgAlertPage* auctionPage = nullptr;
    CDlgAlertPage* groupPage = nullptr;  // null without a group
    CDlgSettingAlert* globalPage = nullptr;

private:
    CAuctionItem* auction_;
    CGroupItem* group_ = nullptr;
};
