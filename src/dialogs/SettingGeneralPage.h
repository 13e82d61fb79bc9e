#pragma once
// The General options page: snipe time, refresh and clock intervals, site and
// time zone, shipping, display currency, date format and updates.
#include "dialogs/SettingPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CSettingGeneralPage : public CSettingPage {
    Q_OBJECT
public:
    explicit CSettingGeneralPage(CGlobals* globals, QWidget* parent = nullptr);

    bool StoreSettings() override;

    // The example text's current pattern (tests).
    QString ExamplePattern() const;

    QLineEdit *spineTime = nullptr, *autoRefresh = nullptr, *clockHours = nullptr, *zipCode = nullptr,
              *updateDays = nullptr;
    QCheckBox *synchronizeClock = nullptr, *useEbayTimeServer = nullptr, *customGmt = nullptr,
              *dayLight = nullptr, *endDateLocal = nullptr, *hideCurrency = nullptr, *time24 = nullptr,
              *refreshOnStart = nullptr, *updateOnStart = nullptr, *updateEvery = nullptr;
    QComboBox *site = nullptr, *gmtOffset = nullptr, *country = nullptr, *currency = nullptr,
              *dateFormat = nullptr;
    QLabel* example = nullptr;

private:
    void BuildControls();
    void LoadControls();
    void OnSiteChosen();
    void UpdateExample();
    QString DateFormatText() const;
};
