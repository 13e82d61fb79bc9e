/*
 * Declares the three options pages as CSettingPage subclasses. Each builds its controls in its
 * constructor and keeps them as public members, and overrides StoreSettings to check the typed
 * values and write them into the shared options, returning false when a field is refused.
 */
#pragma once
// The Advanced, Event Log and Auto delete options pages.
#include "dialogs/SettingPage.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class CDlgSettingAdvanced : public CSettingPage {
    Q_OBJECT
public:
    explicit CDlgSettingAdvanced(CGlobals* globals, QWidget* parent = nullptr);
    bool StoreSettings() override;

    QCheckBox *notesIcon = nullptr, *resortAfterAdd = nullptr, *highlightAfterAdd = nullptr;
    QLineEdit *recentDays = nullptr, *threads = nullptr, *refreshBeforeBid = nullptr,
              *sellerFeedback = nullptr;
    QComboBox* unknownBidder = nullptr;
    // Each tick is written into the options at once (and stays after Cancel).
    QListWidget* settings = nullptr;

private:
    // Receives the row of a changed item; rows outside the table are ignored.
    void OnSettingTicked(int row, bool on);
};

class CDlgSettingEventLog : public CSettingPage {
    Q_OBJECT
public:
    explicit CDlgSettingEventLog(CGlobals* globals, QWidget* parent = nullptr);
    bool StoreSettings() override;

    // Each item carries its event-kind index as data, which need not equal its row.
    QListWidget* events = nullptr;
    QLineEdit *maxFileSize = nullptr, *maxRows = nullptr;
    QCheckBox* viewLog = nullptr;
};

class CDlgSettingAutoDelete : public CSettingPage {
    Q_OBJECT
public:
    explicit CDlgSettingAutoDelete(CGlobals* globals, QWidget* parent = nullptr);
    bool StoreSettings() override;

    QCheckBox* autoDelete = nullptr;
    QLineEdit *days = nullptr, *historyDays = nullptr;
    // The button ids are the stored auto-delete types.
    QButtonGroup* kind = nullptr;
    QPushButton* deleteAll = nullptr;
};
