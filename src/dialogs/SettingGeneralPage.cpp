/*
 * Implements the General options page on top of CSettingPage. The constructor builds the controls
 * and their signal connections first, then fills them from the globals and clears the modified
 * flag, because loading itself fires toggled and text-changed signals. User edits mark the page
 * modified and keep the date example and the dependent controls in step. StoreSettings parses all
 * numeric fields before writing anything, so a refusal leaves every option unchanged. It then
 * copies the controls into the globals and applies the date, time and time-zone formats.
 */
#include "dialogs/SettingGeneralPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <ctime>

#include "controls/WindowUtils.h"
#include "core/Currency.h"
#include "core/DisplayFormats.h"
#include "core/PcClock.h"
#include "core/Globals.h"
#include "core/Sites.h"
#include "dialogs/DlgCustomizeCurrency.h"
#include "dialogs/OptionsPages.h"
#include "dialogs/OptionsRules.h"
#include "dialogs/PageControls.h"

namespace {

constexpr int kGeneralPageId = 172;

// Selects the entry whose item data equals the value, or none.
void SelectByData(QComboBox* combo, int value) {
    // findData returns -1 for a value not in the list, which clears the selection instead of
    // keeping a stale one.
    combo->setCurrentIndex(combo->findData(value));
}

}  // namespace

CSettingPage* CreateGeneralPage(CGlobals* globals) {
    return new CSettingGeneralPage(globals);
}

CSettingGeneralPage::CSettingGeneralPage(CGlobals* globals, QWidget* parent)
    : CSettingPage(kGeneralPageId, globals, parent) {
    // Building must come first because loading writes into the controls. Loading runs with the
    // signals already connected, which is why it ends by clearing the modified flag.
    BuildControls();
    LoadControls();
}

void CSettingGeneralPage::BuildControls() {
    spineTime = PageEdit(1061, 10, this);
    autoRefresh = PageEdit(1052, 10, this);
    clockHours = PageEdit(1077, 10, this);
    synchronizeClock = PageCheck(1335, "Synchronize PC clock (Admin account)", this);
    useEbayTimeServer = PageCheck(1617, "use eBay time server instead of official time", this);
    // Hidden and disabled, yet still loaded from and stored to useEBayTimeServer, so its stored
    // value is kept.
    useEbayTimeServer->setVisible(false);
    useEbayTimeServer->setEnabled(false);
    site = new QComboBox(this);
    SetControlId(site, 1201);
    // Entries follow the order of globals_->Sites(), so a combo index is used directly as
    // preferredSite.
    for (const auto& s : globals_->Sites()) site->addItem(QString::fromStdString(s->name));
    customGmt = PageCheck(1415, "Custom eBay GMT offset:", this);
    gmtOffset = new QComboBox(this);
    SetControlId(gmtOffset, 1337);
    // Each entry carries its offset in hours as item data, which SelectByData and StoreSettings
    // use instead of the index.
    for (const auto& [text, hours] : GmtOffsetItems())
        gmtOffset->addItem(QString::fromStdString(text), hours);
    dayLight = PageCheck(1339, "Adjust Local daylight savings automatically", this);
    endDateLocal = PageCheck(1408, "Display End Date column in Local time", this);
    hideCurrency = PageCheck(1480, "Hide local currency symbols", this);
    country = new QComboBox(this);
    SetControlId(country, 1204);
    for (const Country& c : GetCountryTable()) country->addItem(QString::fromUtf8(c.name), c.code);
    zipCode = new QLineEdit(this);
    zipCode->setMaxLength(31);
    SetControlId(zipCode, 1481);
    currency = new QComboBox(this);
    SetControlId(currency, 1207);
    // An empty first entry with data 0, which SetDisplayCurrency also receives when nothing is
    // selected.
    currency->addItem(QString(), 0);
    // Starts after the table's first entry and stops at the entry whose id is 0.
    for (CurrencyEntry* c = GetCurrencyTable() + 1; c->id != 0; ++c)
        currency->addItem(QString::asprintf("%s  %.03f", c->displayCode, c->rate.load()), c->id);
    dateFormat = new QComboBox(this);
    // Editable so that formats other than the presets can be typed, with at most 63 characters,
    // the same length StoreSettings keeps.
    dateFormat->setEditable(true);
    dateFormat->lineEdit()->setMaxLength(63);
    SetControlId(dateFormat, 1210);
    for (const std::string& preset : DateFormatPresets()) dateFormat->addItem(QString::fromStdString(preset));
    time24 = PageCheck(1263, "&24hr time format", this);
    example = new QLabel(this);
    SetControlId(example, 1212);
    refreshOnStart = PageCheck(1215, "Refresh auctions on program start", this);
    updateOnStart = PageCheck(1192, "Check for updates on program start", this);
    updateEvery = PageCheck(1194, "Check for updates every", this);
    updateDays = PageEdit(1070, 10, this);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Default snipe time :"), WithUnit(spineTime, "seconds", this));
    form->addRow(QStringLiteral("Auto-refresh auctions every :"), WithUnit(autoRefresh, "minutes", this));
    form->addRow(QStringLiteral("Synchronize with official time every :"),
                 WithUnit(clockHours, "hours", this));
    form->addRow(synchronizeClock);
    form->addRow(useEbayTimeServer);
    form->addRow(QStringLiteral("Preferred eBay Site:"), site);
    form->addRow(customGmt, gmtOffset);
    form->addRow(dayLight);
    form->addRow(endDateLocal);
    // The symbols amounts are shown with.
    auto* symbols = new QPushButton(QStringLiteral("Currency"), this);
    SetControlId(symbols, 1484);
    symbols->setAutoDefault(false);
    connect(symbols, &QPushButton::clicked, this, [this] {
        CDlgCustomizeCurrency dlg(this);
        dlg.exec();
    });
    form->addRow(hideCurrency, symbols);
    form->addRow(QStringLiteral("Shipping to:"), country);
    form->addRow(QStringLiteral("ZIP or postal code"), zipCode);
    form->addRow(QStringLiteral("Show in:"), currency);
    form->addRow(QStringLiteral("Date/Time format:"), dateFormat);
    form->addRow(time24);
    form->addRow(QStringLiteral("Example:"), example);
    form->addRow(refreshOnStart);
    form->addRow(updateOnStart);
    form->addRow(updateEvery, WithUnit(updateDays, "days", this));

    auto modified = [this] { SetModified(); };
    for (QLineEdit* e : {spineTime, autoRefresh, clockHours, zipCode, updateDays})
        connect(e, &QLineEdit::textEdited, this, modified);
    for (QCheckBox* c : {synchronizeClock, customGmt, dayLight, endDateLocal, hideCurrency, time24,
                         refreshOnStart, updateOnStart, updateEvery})
        connect(c, &QCheckBox::toggled, this, modified);
    // The offset list can be used only while the custom offset box is ticked.
    connect(customGmt, &QCheckBox::toggled, gmtOffset, &QWidget::setEnabled);
    connect(updateEvery, &QCheckBox::toggled, this, [this](bool on) {
        updateDays->setEnabled(on);
        // Unticking clears the days, so a stale number is not kept in a disabled field.
        if (!on)
            updateDays->clear();
    });
    // activated fires only on the user's choice, so loading the site index does not overwrite the
    // stored offset and daylight setting.
    connect(site, &QComboBox::activated, this, [this] {
        OnSiteChosen();
        SetModified();
    });
    connect(dateFormat, &QComboBox::currentTextChanged, this, [this] {
        UpdateExample();
        SetModified();
    });
    // The time24 box is also in the modified loop above, so only the example needs updating here.
    connect(time24, &QCheckBox::toggled, this, [this] { UpdateExample(); });
}

void CSettingGeneralPage::LoadControls() {
    CGlobals& g = *globals_;
    spineTime->setText(QString::number(g.spineTime));
    autoRefresh->setText(QString::number(g.autoRefreshMinutes));
    // A stored 0 leaves the field empty, which StoreSettings reads back as 0.
    if (g.synhronizeeBayClockHours != 0)
        clockHours->setText(QString::number(g.synhronizeeBayClockHours));
    synchronizeClock->setChecked(g.synchronizeClock != 0);
    useEbayTimeServer->setChecked(g.useEBayTimeServer != 0);
    site->setCurrentIndex(g.preferredSite);
    customGmt->setChecked(g.customGMTOffset != 0);
    gmtOffset->setEnabled(g.customGMTOffset != 0);
    SelectByData(gmtOffset, g.gmtOffset);
    dayLight->setChecked(g.dayLight != 0);
    endDateLocal->setChecked(g.displayEndDateInLocalTime != 0);
    hideCurrency->setChecked(g.hideLocalCurrency != 0);
    SelectByData(country, g.shipCountry);
    zipCode->setText(QString::fromStdString(g.GetText(&CGlobals::shipZipCode_)));
    SelectByData(currency, g.displayCurrency);
    // A stored format that matches a preset selects it; any other format is shown as typed text.
    const QString format = QString::fromStdString(g.GetText(&CGlobals::dateFormat_));
    const int preset = dateFormat->findText(format);
    if (preset >= 0)
        dateFormat->setCurrentIndex(preset);
    else
        dateFormat->setEditText(format);
    // Only the value 1 ticks the box.
    time24->setChecked(g.time24Fmt == 1);
    refreshOnStart->setChecked(g.refreshItemsOnStart != 0);
    updateOnStart->setChecked(g.autoUpdateOnStart != 0);
    updateEvery->setChecked(g.autoUpdateDays != 0);
    updateDays->setEnabled(g.autoUpdateDays != 0);
    if (g.autoUpdateDays != 0)
        updateDays->setText(QString::number(g.autoUpdateDays));
    UpdateExample();
    // Discards the modified marks that the toggled and text-changed signals set while the controls
    // were being loaded.
    SetModified(false);
}

void CSettingGeneralPage::OnSiteChosen() {
    CPreferredSite* chosen = globals_->GetSite(site->currentIndex());
    if (!chosen)
        return;
    SelectByData(gmtOffset, chosen->gmtOffset);
    dayLight->setChecked(chosen->daylightFlag != 0);
    // Choosing a site resets the end-date box to the stored option, dropping an unsaved change of
    // it.
    endDateLocal->setChecked(globals_->displayEndDateInLocalTime != 0);
}

QString CSettingGeneralPage::DateFormatText() const {
    // The example uses up to 255 characters, while StoreSettings keeps only 63.
    return dateFormat->currentText().left(255);
}

QString CSettingGeneralPage::ExamplePattern() const {
    return QString::fromStdString(
        ExampleDatePattern(DateFormatText().toStdString(), GetTimePattern(), time24->isChecked() ? 1 : 0));
}

void CSettingGeneralPage::UpdateExample() {
    const std::string pattern = ExamplePattern().toStdString();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[512] = {};
    // strftime returns 0 when the result does not fit in 512 bytes or is empty; the example is
    // then blank.
    if (std::strftime(text, sizeof text, pattern.c_str(), &local) == 0)
        text[0] = '\0';
    example->setText(QString::fromUtf8(text));
}

bool CSettingGeneralPage::StoreSettings() {
    std::string error;
    int snipe = 0, refresh = 0, hours = 0, days = 0;
    // All four numbers are parsed before any option is written, so a refusal here leaves the
    // globals untouched. Allowed ranges: snipe 0-3600, refresh 0-10080, hours 0-8760, days 0-365.
    if (!ParseFieldInt(spineTime->text().toStdString(), "Default snipe time", 0, 3600, &snipe, &error))
        return Refuse(spineTime, error);
    if (!ParseFieldInt(autoRefresh->text().toStdString(), "Auto-refresh auctions every", 0, 10080, &refresh,
                       &error))
        return Refuse(autoRefresh, error);
    // An empty clock field is accepted and stores 0, the initial value of hours.
    if (!clockHours->text().trimmed().isEmpty() &&
        !ParseFieldInt(clockHours->text().toStdString(), "Synchronize with official time every", 0, 8760,
                       &hours, &error))
        return Refuse(clockHours, error);
    // The days are checked only while the box is ticked; otherwise autoUpdateDays becomes 0.
    if (updateEvery->isChecked() &&
        !ParseFieldInt(updateDays->text().toStdString(), "Check for updates every", 0, 365, &days, &error))
        return Refuse(updateDays, error);

    CGlobals& g = *globals_;
    g.spineTime = snipe;
    g.autoRefreshMinutes = StoredAutoRefreshMinutes(refresh);
    g.synhronizeeBayClockHours = hours;
    const int synchronize = synchronizeClock->isChecked() ? 1 : 0;
    // Ticked again: the time service is asked again even if it refused before.
    if (g.synchronizeClock.load() != synchronize)
        ForgetPcClockRefusal();
    g.synchronizeClock = synchronize;
    g.useEBayTimeServer = useEbayTimeServer->isChecked() ? 1 : 0;
    // With no site selected the index is -1, which is stored as 0.
    g.preferredSite = std::max(0, site->currentIndex());
    g.customGMTOffset = customGmt->isChecked() ? 1 : 0;
    // With nothing selected, the stored offset (and the country below) keeps its old value.
    if (gmtOffset->currentIndex() >= 0)
        g.gmtOffset = gmtOffset->currentData().toInt();
    g.dayLight = dayLight->isChecked() ? 1 : 0;
    g.displayEndDateInLocalTime = endDateLocal->isChecked() ? 1 : 0;
    g.hideLocalCurrency = hideCurrency->isChecked() ? 1 : 0;
    if (country->currentIndex() >= 0)
        g.shipCountry = country->currentData().toInt();
    g.SetText(&CGlobals::shipZipCode_, zipCode->text().left(31).toStdString());
    g.SetDisplayCurrency(currency->currentIndex() >= 0 ? currency->currentData().toInt() : 0);

    const std::string format = dateFormat->currentText().left(63).toStdString();
    g.SetText(&CGlobals::dateFormat_, format);
    SetUserDateFormat(format);
    // The typed format is saved as text and also turned into the active display pattern.
    SetDatePattern(ConvertDateFormat(format));
    int is24 = time24->isChecked() ? 1 : 0;
    std::string timePattern = GetTimePattern();
    // is24 is passed by pointer, and the value ApplyHourFormat leaves in it is what time24Fmt
    // stores.
    ApplyHourFormat(timePattern, &is24);
    SetTimePattern(timePattern);
    g.time24Fmt = is24;
    // Runs after the site, offset and daylight options are set, so the time zone is applied with
    // the new values.
    g.ApplySiteTimeZone();

    g.refreshItemsOnStart = refreshOnStart->isChecked() ? 1 : 0;
    g.autoUpdateOnStart = updateOnStart->isChecked() ? 1 : 0;
    g.autoUpdateDays = updateEvery->isChecked() ? days : 0;
    return true;
}
