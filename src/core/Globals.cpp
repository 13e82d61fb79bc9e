/*
 * Holds the program-wide settings object and the free functions around it. One CGlobals registers
 * itself in an atomic pointer that TheGlobals reads; when none is registered, a static instance
 * built without creating folders is used. Init reads the settings in a fixed order and
 * SaveSettingsAll writes them back in one batch under the lists lock. Numeric options go through
 * the kIntOptions table of pointers to atomic members, and text options sit behind textMutex_
 * through GetText and SetText. Accounts and sellers live in lists under their own locks; removed
 * or replaced entries move to retired lists rather than being destroyed, so pointers handed out
 * earlier keep pointing at live objects.
 */
#include "core/Globals.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "core/AuctionItem.h"
#include "core/Cipher.h"
#include "core/DisplayFormats.h"
#include "core/ItemStatusColors.h"
#include "core/MainWindowServices.h"
#include "core/SettingsStore.h"
#include "core/Syncronize.h"
#include "core/TimingStatistics.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"

#ifndef QV_VERSION_TEXT
#define QV_VERSION_TEXT "3.0.0.0"
#endif

namespace {

// Section paths of the settings store; every key this file reads or writes sits under one of these
// or under "Options".
constexpr const char* kGeneral = "Options\\General";
constexpr const char* kInternet = "Options\\Internet";
constexpr const char* kAdvanced = "Options\\Advanced";
constexpr const char* kEventLog = "Options\\EventLog";
constexpr const char* kAutoDelete = "Options\\AutoDelete";
constexpr const char* kMessages = "Views\\Messages";
constexpr const char* kAlerts = "Options\\Alerts";

// One numeric option of the catalogue: where it is kept and whether
// SaveSettingsAll writes it (some are read only, or written by their page).
struct IntOption {
    const char* section;
    const char* key;
    // Pointer to the atomic member that holds the value, so one loop can read or write every
    // option of the table.
    std::atomic<int> CGlobals::*field;
    bool saved;
};

// ReadCatalogue reads each entry with the member's current value as its default, so a missing key
// keeps the value the object already had; WriteCatalogue writes only entries whose saved flag is
// set, and every entry here has it set.
const IntOption kIntOptions[] = {
    {kGeneral, "SunhronizeFromWeb", &CGlobals::sunhronizeFromWeb, true},
    {kGeneral, "Time24Fmt", &CGlobals::time24Fmt, true},
    {kGeneral, "SpineTime", &CGlobals::spineTime, true},
    {kGeneral, "SynhronizeeBayClockHours", &CGlobals::synhronizeeBayClockHours, true},
    {kGeneral, "SynchronizeClock", &CGlobals::synchronizeClock, true},
    {kGeneral, "UseEBayTimeServer", &CGlobals::useEBayTimeServer, true},
    {kGeneral, "PreferredSite", &CGlobals::preferredSite, true},
    {kGeneral, "ShipCountry", &CGlobals::shipCountry, true},
    {kGeneral, "GMTOffset", &CGlobals::gmtOffset, true},
    {kGeneral, "CustomGMTOffset", &CGlobals::customGMTOffset, true},
    {kGeneral, "DayLight", &CGlobals::dayLight, true},
    {kGeneral, "DisplayEndDateInLocalTime", &CGlobals::displayEndDateInLocalTime, true},
    {kGeneral, "HideLocalCurrency", &CGlobals::hideLocalCurrency, true},
    {kGeneral, "DisplayCurrency", &CGlobals::displayCurrency, true},
    {kGeneral, "ShowInCurrency", &CGlobals::showInCurrency, true},
    {kGeneral, "RefreshItemsOnStart", &CGlobals::refreshItemsOnStart, true},
    {kGeneral, "AutoUpdateDays", &CGlobals::autoUpdateDays, true},
    {kGeneral, "AutoUpdateOnStart", &CGlobals::autoUpdateOnStart, true},
    {kInternet, "UseIntBrowser", &CGlobals::useIntBrowser, true},
    {kInternet, "OpenInNewPage", &CGlobals::openInNewPage, true},
    {kAdvanced, "ConfirmBid", &CGlobals::confirmBid, true},
    {kAdvanced, "ShowIconWithNotes", &CGlobals::showIconWithNotes, true},
    {kAdvanced, "ResortAfterAdd", &CGlobals::resortAfterAdd, true},
    {kAdvanced, "ResortAfterImport", &CGlobals::resortAfterImport, true},
    {kAdvanced, "RecentAuctionDays", &CGlobals::recentAuctionDays, true},
    {kAdvanced, "WorkingThreads", &CGlobals::workingThreads, true},
    {kAdvanced, "OnImportAlert", &CGlobals::onImportAlert, true},
    {kAdvanced, "MinimizeOnClose", &CGlobals::minimizeOnClose, true},
    {kAdvanced, "HideMainIcon", &CGlobals::hideMainIcon, true},
    {kAdvanced, "RandomizeRefreshTime", &CGlobals::randomizeRefreshTime, true},
    {kAdvanced, "CleaAlertClearOnClose", &CGlobals::cleaAlertClearOnClose, true},
    {kAdvanced, "AlertMute", &CGlobals::alertMute, true},
    {kAdvanced, "RefreshFixedLess", &CGlobals::refreshFixedLess, true},
    {kAdvanced, "ImportPicture", &CGlobals::importPicture, true},
    {kAdvanced, "RefreshBidHistory", &CGlobals::refreshBidHistory, true},
    {kAdvanced, "KeepMinimizedOnImport", &CGlobals::keepMinimizedOnImport, true},
    {kAdvanced, "SelectAuctionAfterAdd", &CGlobals::selectAuctionAfterAdd, true},
    {kAdvanced, "OnUnknownStatus", &CGlobals::onUnknownStatus, true},
    {kAdvanced, "WarmSellerFeedback", &CGlobals::warmSellerFeedback, true},
    {kAdvanced, "RefreshBeforeBid", &CGlobals::refreshBeforeBid, true},
    {kAdvanced, "AutoWebSync", &CGlobals::autoWebSync, true},
    {kAdvanced, "BidCheckUser", &CGlobals::bidCheckUser, true},
    {kAdvanced, "AlertImportDublicate", &CGlobals::alertImportDublicate, true},
    {kAdvanced, "CloseOutOfStock", &CGlobals::closeOutOfStock, true},
    {kAdvanced, "FindCurrentView", &CGlobals::findCurrentView, true},
    {kEventLog, "LogMaxFileSize", &CGlobals::logMaxFileSize, true},
    {kEventLog, "LogMaxRows", &CGlobals::logMaxRows, true},
    {kAutoDelete, "AutoDelete", &CGlobals::autoDelete, true},
    {kAutoDelete, "AutoDeleteDays", &CGlobals::autoDeleteDays, true},
    {kAutoDelete, "AutoDeleteType", &CGlobals::autoDeleteType, true},
    {kAutoDelete, "DeletedItemsDays", &CGlobals::deletedItemsDays, true},
    {kMessages, "ShowAlertWindow", &CGlobals::showAlertWindow, true},
    {kMessages, "AlertOnExit", &CGlobals::alertOnExit, true},
};

// The request types that own a dump counter, in counter order.
constexpr int kCounterTypes[6] = {712, 727, 722, 713, 731, 745};

// Set unconditionally by the full constructor, claimed by a NoFolders instance only while empty,
// and cleared by the destructor only if it still points at that instance.
std::atomic<CGlobals*> g_globals{nullptr};

// One argument of a desktop entry's Exec line: always quoted, with '"', '`',
// '$' and '\\' escaped inside the quotes and '%' doubled so it is not read as
// a field code.
std::string DesktopExecArgument(const std::string& s) {
    // Example: a%b"c becomes "a%%b\"c": the quote gets a backslash before it, the percent sign a
    // second percent after it, and the whole is wrapped in quotes.
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
        if (c == '%')
            out += '%';
    }
    out += '"';
    return out;
}

// The Exec value as written to the file: the key file's own escapes come on
// top of the Exec quoting (a backslash doubled, line breaks and tabs as \n, \t, \r).
std::string DesktopEntryValue(const std::string& s) {
    // Runs after DesktopExecArgument, so the backslash that escaped a quote is doubled here: the
    // argument a"b becomes "a\"b" and then "a\\"b" in the file.
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// The Exec line that starts program minimised. Desktops check that the first
// word names an existing program before they expand "%%" to "%", so a program
// whose path holds '%' is started through the shell, which receives the path
// as an argument.
std::string AutostartExec(const std::string& program) {
    std::string line;
    // The shell makes the quoted program path $0 and /MINIMIZE $1, and "$@" hands the latter on;
    // '"' and '$' in the script get backslashes from DesktopExecArgument.
    if (program.find('%') != std::string::npos)
        line = "/bin/sh -c " + DesktopExecArgument("exec \"$0\" \"$@\"") + " ";
    line += DesktopExecArgument(program) + " /MINIMIZE";
    return DesktopEntryValue(line);
}

constexpr const char* kRunKey = "HKEY_CURRENT_USER\\software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string AutostartFile() {
    return (qv::XdgConfigHome() / "autostart" / "Quorvane.desktop").string();
}

}  // namespace

// Passes the fixed subfolder names to qv::PrepareDataFolder and returns its result; error may be
// null, as MakeFolders passes it.
bool PrepareDataFolders(std::string* error) {
    return qv::PrepareDataFolder({"BackUp", "Backup_manual", "Comm", "Temp", "Data", "Settings"}, error);
}

std::string GetAppDataFolder() {
    return qv::XdgDataHome().string();
}

std::string GetProgramVersionText() {
    return QV_VERSION_TEXT;
}

CGlobals* GetGlobalsPtr() {
    return g_globals.load();
}

// Returns the registered instance; with none, builds a function-local static once, whose NoFolders
// constructor registers it only if the pointer is still empty, then reloads the pointer so an
// instance registered in the meantime is the one returned.
CGlobals& TheGlobals() {
    if (CGlobals* g = g_globals.load())
        return *g;
    static CGlobals fallback{CGlobals::NoFolders{}};
    CGlobals* g = g_globals.load();
    return g ? *g : fallback;
}

std::string GetTempFolder() {
    return TheGlobals().GetTempFolder();
}

// Returns an empty string for a null auction or one without a picture address; otherwise the item
// data folder joined with the item number, such as "<folder>/1234".
std::string GetItemDataFile(const CAuctionItem* auction) {
    if (!auction || auction->pictureUrl[0] == '\0')
        return {};
    return TheGlobals().GetItemDataFolder() + "/" + auction->itemNumber.str();
}

// Folders are prepared before the pointer is published, and the store replaces any instance
// already registered, the fallback included.
CGlobals::CGlobals() {
    MakeFolders();
    g_globals.store(this);
}

// Only records the data folder path, without creating folders, and registers itself only if no
// instance is registered yet.
CGlobals::CGlobals(NoFolders) {
    dataFolder_ = qv::DataFolder(false).string();
    CGlobals* none = nullptr;
    g_globals.compare_exchange_strong(none, this);
}

// Copies at most size - 1 bytes and NUL-terminates; a null buffer or a size of 0 leaves it
// untouched. Example: a folder "/home/a" with size 5 gives "/hom".
char* CGlobals::CopyDataFolder(char* out, size_t size) const {
    if (!out || size == 0)
        return out;
    size_t n = std::min(dataFolder_.size(), size - 1);
    std::memcpy(out, dataFolder_.data(), n);
    out[n] = '\0';
    return out;
}

// Clears the pointer only if it still names this object, so an instance registered later stays
// registered.
CGlobals::~CGlobals() {
    CGlobals* self = this;
    g_globals.compare_exchange_strong(self, nullptr);
}

void CGlobals::MakeFolders() {
    dataFolder_ = qv::DataFolder(false).string();
    // A folder that is not the user's alone is left as it is: the engine's
    // start refuses it with its reason (PrepareDataFolders).
    PrepareDataFolders(nullptr);
    SetSettingsFolder(GetSettingsFolder());
}

// Elements are owned here; their LoadSettings and SaveSettings run last in Init and
// SaveSettingsAll, in the order they were added.
void CGlobals::AddSettingsElement(std::unique_ptr<CBaseManager> element) {
    elements_.push_back(std::move(element));
}

// Returns a copy taken under textMutex_, so the caller holds no reference into a string another
// thread may reassign; the member pointer chooses the string.
std::string CGlobals::GetText(const std::string CGlobals::*field) const {
    std::lock_guard<std::mutex> lock(textMutex_);
    return this->*field;
}

void CGlobals::SetText(std::string CGlobals::*field, const std::string& value) {
    std::lock_guard<std::mutex> lock(textMutex_);
    this->*field = value;
}

// True only for a non-empty text whose length is a multiple of 16 and whose characters are all hex
// digits: a 16-hex-digit text passes, "secret" (6 bytes) fails.
bool CGlobals::LooksEnciphered(const std::string& value) {
    if (value.empty() || value.size() % 16 != 0)
        return false;
    for (char c : value)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

void CGlobals::Init(CWinApp* app, qv::MessageTarget* notifyWnd) {
    CBaseManager::Init(app, notifyWnd);
    // Runs before any step that deciphers a stored value, such as the mail password in LoadMail.
    LoadCipherKeys();
    // The site table is built before ApplySiteTimeZone, GetSiteHost and the currency steps pick a
    // site from it.
    sites_ = BuildSiteTable();
    for (int row = 0; row < kLogKindRows; ++row)
        eventLogUse[row] = ReadSettingInt(kEventLog, "EventLogUse#" + std::to_string(row), eventLogUse[row]);
    LoadCurrencyRates();
    LoadStatistics(GetTimingStatistics());
    // Reads the indexed LastFileCnt entries 0 to 3 into the first four request counters, each
    // defaulting to 0.
    for (int i = 0; i < 4; ++i) requestCounters_[i] = ReadSettingIntN(kGeneral, "LastFileCnt", i, 0);
    ReadCatalogue();
    // ConvertTimeFormat takes an int*, so the atomic option goes through a plain copy that is
    // stored back afterwards.
    int is24 = time24Fmt;
    SetTimePattern(ConvertTimeFormat(SystemTimeFormat(), &is24));
    time24Fmt = is24;
    // Stored in seconds and split into minutes and seconds; a negative value becomes 1800.
    // Example: 1830 gives 30 minutes and 30 seconds.
    int autoRefresh = ReadSettingInt(kGeneral, "AutoRefresh", AutoRefreshSeconds());
    if (autoRefresh < 0)
        autoRefresh = 1800;
    autoRefreshMinutes = autoRefresh / 60;
    autoRefreshSeconds = autoRefresh % 60;
    // Only a positive id selects a currency entry here; otherwise the entry is left as it was.
    if (displayCurrency > 0)
        SetDisplayCurrency(displayCurrency);
    ApplySiteTimeZone();
    std::string text;
    // Each text is cut by bytes to its field size: 31 for the ZIP code, 63 for the date format.
    ReadSettingString(text, kGeneral, "ShipZipCode", "");
    SetText(&CGlobals::shipZipCode_, text.substr(0, 31));
    ReadSettingString(text, kGeneral, "DateFormat", SystemShortDateFormat());
    SetText(&CGlobals::dateFormat_, text.substr(0, 63));
    SetUserDateFormat(text.substr(0, 63));
    SetDatePattern(ConvertDateFormat(text.substr(0, 63)));
    ReadSettingString(text, kInternet, "HomePage", "");
    // An empty home page is filled with the preferred site's home address; a stored one is kept.
    GetSiteHost(text);
    SetText(&CGlobals::homePage_, text);
    LoadInternetSettings();
    // Thread count is clamped to 1..6; a refresh-before-bid value outside 15..60 (for example 10
    // or 90) becomes 60.
    if (workingThreads > 6)
        workingThreads = 6;
    if (workingThreads < 1)
        workingThreads = 1;
    if (refreshBeforeBid < 15 || refreshBeforeBid > 60)
        refreshBeforeBid = 60;
    // Autorun is taken from whether the run value exists in the registry store, not from the
    // desktop file.
    autorun = AutorunSetting(false, false) ? 1 : 0;
    marks_ = BuildMarkList();
    LoadVersion();
    LoadMail();
    LoadGridSettings();
    LoadUsers();
    LoadImportLists();
    LoadBlockedSellers();
    LoadBlockedAuctions();
    for (auto& element : elements_) element->LoadSettings();
}

void CGlobals::LoadCipherKeys() {
    // The cipher keys are settings whose defaults are the built-in keys; a
    // key of the wrong length is refused and the built-in one stays.
    std::string key;
    ReadSettingString(key, kAdvanced, "StoredValueKey", kDefaultStoredValueKey);
    if (!SetStoredValueKey(key))
        SetStoredValueKey(kDefaultStoredValueKey);
    ReadSettingString(key, kAdvanced, "WebSyncKey", kDefaultWebSyncKey);
    if (!SetWebSyncKey(key))
        SetWebSyncKey(kDefaultWebSyncKey);
}

void CGlobals::ReadCatalogue() {
    for (const IntOption& o : kIntOptions) this->*o.field = ReadSettingInt(o.section, o.key, this->*o.field);
}

void CGlobals::WriteCatalogue() {
    for (const IntOption& o : kIntOptions)
        if (o.saved)
            WriteSettingInt(o.section, o.key, this->*o.field);
}

void CGlobals::LoadVersion() {
    std::string previous;
    ReadSettingString(previous, "Options", "Version", "");
    previous = previous.substr(0, 31);
    SetText(&CGlobals::previousVersion_, previous);
    auto number = [](std::string text) {
        std::erase(text, '.');
        return std::atoi(text.c_str());
    };
    previousVersionNumber = number(previous);
    std::string current = GetProgramVersionText();
    currentVersionNumber = number(current);
    // The setting is rewritten only when the version changed, so an unchanged start writes nothing
    // here.
    if (current != previous)
        WriteSettingString("Options", "Version", current);
}

void CGlobals::LoadMail() {
    std::string text;
    ReadSettingString(text, kAlerts, "eMailSendTo", "");
    SetText(&CGlobals::eMailSendTo_, text.substr(0, 255));
    ReadSettingString(text, kAlerts, "eMailSendFrom", "");
    SetText(&CGlobals::eMailSendFrom_, text.substr(0, 255));
    ReadSettingString(text, kAlerts, "eMailServer", "");
    SetText(&CGlobals::eMailServer_, text.substr(0, 255));
    ReadSettingString(text, kAlerts, "eMailUser", "");
    SetText(&CGlobals::eMailUser_, text.substr(0, 255));
    eMailServerPort = ReadSettingInt(kAlerts, "eMailServerPort", 25);
    eMailUseSSL = ReadSettingInt(kAlerts, "eMailUseSSL", 0);
    // When no connection type is stored, it defaults to 2 if eMailUseSSL is set and to 0
    // otherwise.
    eMailConnType = ReadSettingInt(kAlerts, "eMailConnType", eMailUseSSL ? 2 : 0);
    eMailUseAuth = ReadSettingInt(kAlerts, "eMailUseAuth", 0);
    eMailPlainText = ReadSettingInt(kAlerts, "eMailPlainText", 0);

    ReadSettingString(text, kAlerts, "eMailPass", "");
    if (!LooksEnciphered(text)) {
        // A clear-text password of an older settings file: kept, and stored
        // enciphered right away so it does not stay readable on disk.
        SetText(&CGlobals::eMailPass_, text);
        if (!text.empty())
            WriteSettingString(kAlerts, "eMailPass", EncryptStoredValue(text));
    } else {
        SetText(&CGlobals::eMailPass_, DecryptStoredValue(text));
    }
}

void CGlobals::SaveMail() {
    WriteSettingString(kAlerts, "eMailSendTo", GetText(&CGlobals::eMailSendTo_));
    WriteSettingString(kAlerts, "eMailSendFrom", GetText(&CGlobals::eMailSendFrom_));
    WriteSettingString(kAlerts, "eMailServer", GetText(&CGlobals::eMailServer_));
    WriteSettingString(kAlerts, "eMailUser", GetText(&CGlobals::eMailUser_));
    WriteSettingInt(kAlerts, "eMailServerPort", eMailServerPort);
    WriteSettingInt(kAlerts, "eMailConnType", eMailConnType);
    WriteSettingInt(kAlerts, "eMailUseAuth", eMailUseAuth);
    WriteSettingInt(kAlerts, "eMailPlainText", eMailPlainText);
    const std::string password = GetText(&CGlobals::eMailPass_);
    // An empty password is stored as an empty string, which LoadMail reads as not enciphered and
    // keeps empty without writing it again.
    WriteSettingString(kAlerts, "eMailPass", password.empty() ? std::string() : EncryptStoredValue(password));
}

bool CGlobals::SaveSettingsAll(bool withPasswords, bool withLists) {
    // Returns false without writing anything when the lists lock cannot be taken.
    ScopedGlobalLock lock(LOCK_LISTS);
    if (!lock)
        return false;
    SettingsWriteBatch batch;  // each settings file is rewritten once
    for (int row = 0; row < kLogKindRows; ++row)
        WriteSettingInt(kEventLog, "EventLogUse#" + std::to_string(row), eventLogUse[row]);
    SaveUsers(withPasswords);
    SaveInternetSettings();
    SaveCurrencyRates();
    SaveGridSettings();
    if (withLists) {
        // Runs under the lists lock taken at the top of this method.
        SaveImportListsUnlocked(3, withPasswords);
        SaveBlockedSellers();
        SaveBlockedAuctions();
        SaveStatistics(GetTimingStatistics());
    }
    for (int i = 0; i < 4; ++i) WriteSettingIntN(kGeneral, "LastFileCnt", i, requestCounters_[i]);
    WriteCatalogue();
    WriteSettingInt(kGeneral, "AutoRefresh", AutoRefreshSeconds());
    WriteSettingString(kGeneral, "DateFormat", GetText(&CGlobals::dateFormat_));
    WriteSettingString(kGeneral, "ShipZipCode", GetText(&CGlobals::shipZipCode_));
    WriteSettingString(kInternet, "HomePage", GetText(&CGlobals::homePage_));
    // Writes or removes the registry value and the desktop autostart entry to match the autorun
    // option.
    AutorunSetting(true, autorun != 0);
    for (auto& element : elements_) element->SaveSettings();
    return true;
}

void CGlobals::LoadInternetSettings() {
    httpTimeOut = ReadSettingInt(kInternet, "HTTPTimeOut", 0);
    // A stored -1 or a missing key means no choice was made yet: the proxy is detected below and
    // the result saved, so detection runs only until a choice is stored.
    useProxy = ReadSettingInt(kInternet, "UseProxy", -1);
    ieAutoLogin = ReadSettingInt(kInternet, "IEAutoLogin", ieAutoLogin);
    proxyPort = ReadSettingInt(kInternet, "ProxyPort", proxyPort);
    std::string name;
    ReadSettingString(name, kInternet, "ProxyName", GetText(&CGlobals::proxyName_));
    SetText(&CGlobals::proxyName_, name);
    proxyType = ReadSettingInt(kInternet, "ProxyType", proxyType);
    if (useProxy == -1) {
        std::string server;
        int port = 0, kind = -1;
        bool found = GetProxyFromIE(server, port, kind);
        useProxy = found ? 1 : 0;
        // The kind is copied even when nothing was found, leaving proxyType at -1 in that case.
        proxyType = kind;
        if (found) {
            SetText(&CGlobals::proxyName_, server);
            proxyPort = port;
        }
        SaveInternetSettings();
    }
}

void CGlobals::SaveInternetSettings() {
    WriteSettingInt(kInternet, "UseProxy", useProxy);
    WriteSettingInt(kInternet, "ProxyPort", proxyPort);
    WriteSettingString(kInternet, "ProxyName", GetText(&CGlobals::proxyName_));
    WriteSettingInt(kInternet, "ProxyType", proxyType);
    WriteSettingInt(kInternet, "IEAutoLogin", ieAutoLogin);
}

// The server text runs from the start of the match, pattern included, up to the first colon; the
// port is read from at most 255 characters after it, up to a semicolon. Example: pattern "http="
// in "http=proxy:8080" gives server "http=proxy" and port 8080. An empty pattern matches at
// position 0; no match returns false with server empty and port 0.
bool ParseProxyEntry(const std::string& pattern, const std::string& text, std::string& server, int& port) {
    server.clear();
    port = 0;
    size_t at = pattern.empty() ? 0 : text.find(pattern);
    if (at == std::string::npos)
        return false;
    size_t colon = text.find(':', at);
    server = text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    if (colon != std::string::npos) {
        size_t end = text.find(';', colon + 1);
        std::string digits = text.substr(
            colon + 1, std::min<size_t>(255, end == std::string::npos ? std::string::npos : end - colon - 1));
        port = static_cast<int>(std::atol(digits.c_str()));
    }
    return true;
}

bool CGlobals::ReadIEProxySetting(std::string& server, int& port) {
    // The proxy environment variables stand in for the system setting; they
    // are turned into its "scheme=host:port" form. Credentials in them are
    // dropped: they are not ours to store.
    std::string setting;
    // The first variable in this order that is set and leaves a non-empty host wins.
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const char* v = std::getenv(name);
        if (!v || !*v)
            continue;
        // Without "://" the scheme is taken as http.
        std::string value = v, scheme = "http";
        if (size_t sep = value.find("://"); sep != std::string::npos) {
            scheme = value.substr(0, sep);
            value = value.substr(sep + 3);
        }
        // Credentials end at the last '@'; a path after the host is cut at the first '/'.
        if (size_t atSign = value.rfind('@'); atSign != std::string::npos)
            value = value.substr(atSign + 1);
        if (size_t slash = value.find('/'); slash != std::string::npos)
            value.resize(slash);
        if (value.empty())
            continue;
        for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        setting = (scheme.rfind("socks", 0) == 0 ? scheme : std::string("http")) + "=" + value;
        break;
    }
    if (setting.empty())
        return false;
    // The setting built above starts with one of these scheme prefixes; the empty pattern last
    // matches from the start of any setting.
    for (const char* pattern : {"http=", "ftp=", "socks=", "socks4=", "socks4a=", "socks5=", "socks5h=", ""})
        if (ParseProxyEntry(pattern, setting, server, port))
            return true;
    return false;
}

bool CGlobals::GetProxyFromIE(std::string& server, int& port, int& kind) {
    kind = -1;
    if (!ReadIEProxySetting(server, port))
        return false;
    std::string out;
    for (char c : server) out += c == '=' ? std::string("://") : std::string(1, c);
    server = out;
    // Kind 5 for any socks5 scheme (socks5h included), 4 for other socks schemes, 0 otherwise; -1
    // stays when nothing was found.
    if (server.rfind("socks5", 0) == 0)
        kind = 5;
    else
        kind = server.find("socks") != std::string::npos ? 4 : 0;
    return true;
}

bool CGlobals::AutorunSetting(bool write, bool on) {
    const std::string path = AutostartFile();
    qv::RegistryStore registry;
    // Reading checks only that the run value exists in the registry store.
    if (!write)
        return registry.GetString(kRunKey, "Quorvane").has_value();
    // Turning off removes both the registry value and the desktop file and returns false.
    if (!on) {
        registry.DeleteValue(kRunKey, "Quorvane");
        std::remove(path.c_str());
        return false;
    }
    std::string program = ProgramValues::ProgramPath();
    if (program.empty())
        program = qv::ProgramPath().string();
    const std::string value = "\"" + program + "\" /MINIMIZE";
    // The registry value is written only when it differs from what is stored; a failed write
    // returns false before the desktop file is touched.
    if (registry.GetString(kRunKey, "Quorvane") != value && !registry.SetString(kRunKey, "Quorvane", value))
        return false;
    // The desktop reads the autostart entry.
    std::string entry = "[Desktop Entry]\nType=Application\nName=Quorvane\nExec=" + AutostartExec(program) +
                        "\nX-GNOME-Autostart-enabled=true\n";
    std::string existing;
    // An identical existing file is left alone, so saving settings does not rewrite it each time.
    if (qv::ReadWholeFile(path, existing) && existing == entry)
        return true;
    qv::MakeFolders(qv::XdgConfigHome() / "autostart", 0700);
    return qv::WriteFileAtomic(path, entry, 0644);
}

// A request type not in kCounterTypes, or a failed lock, returns value unchanged. Otherwise the
// counter steps through 0..5: a stored 5 gives 6, which wraps to 0.
int CGlobals::NextRequestCounter(int requestType, int value, bool lock) {
    int index = -1;
    for (int i = 0; i < 6; ++i)
        if (kCounterTypes[i] == requestType)
            index = i;
    if (index < 0)
        return value;
    // Callers already holding the lists lock pass lock = false.
    if (lock && !GlobalLock(LOCK_LISTS))
        return value;
    int next = requestCounters_[index] + 1;
    if (next > 5)
        next = 0;
    requestCounters_[index] = next;
    if (lock)
        GlobalUnlock(LOCK_LISTS);
    return next;
}

// -1 means the preferred site, and any index out of range falls back to site 0 (preferredSite 99
// with 10 sites gives site 0); null only when the table is empty.
CPreferredSite* CGlobals::GetSite(int index) {
    if (sites_.empty())
        return nullptr;
    if (index == -1)
        index = preferredSite;
    if (index < 0 || index >= static_cast<int>(sites_.size()))
        index = 0;
    return sites_[static_cast<size_t>(index)].get();
}

CurrencyEntry* CGlobals::GetSiteCurrency(int index) {
    CPreferredSite* site = GetSite(index);
    // Without a site the USD entry is looked up.
    return FindCurrency(site ? site->currencyId : CURRENCY_USD);
}

int CGlobals::GetSiteDomainFlag(int index) {
    CPreferredSite* site = GetSite(index);
    return site ? site->domainFlag : 0;
}

void CGlobals::ApplySiteTimeZone() {
    CPreferredSite* site = GetSite(-1);
    if (!site)
        return;
    // A custom offset set by the user is kept; otherwise the site's offset replaces it.
    if (!customGMTOffset)
        gmtOffset = site->gmtOffset;
    currentSite_ = site;
}

// A non-empty value is kept; an empty one is filled with the preferred site's home address.
void CGlobals::GetSiteHost(std::string& inOut) {
    if (!inOut.empty())
        return;
    if (sites_.empty())
        return;
    inOut = sites_[0]->HomeAddress();
    if (CPreferredSite* site = GetSite(-1))
        inOut = site->HomeAddress();
}

CUsers* CGlobals::AddUser(std::unique_ptr<CUsers> account) {
    auto lock = LockUsers();
    users_.push_back(std::move(account));
    return users_.back().get();
}

// The new object takes the old one's slot, so list order is kept; the old object moves to the
// retired list so pointers to it still reach a live object. Returns null when old is not in the
// list.
CUsers* CGlobals::ReplaceUser(const CUsers* old, const CUsers& values) {
    auto lock = LockUsers();
    for (auto& u : users_) {
        if (u.get() != old)
            continue;
        auto fresh = std::make_unique<CUsers>();
        fresh->CopyFrom(values);
        retiredUsers_.push_back(std::move(u));
        u = std::move(fresh);
        return u.get();
    }
    return nullptr;
}

bool CGlobals::RemoveUser(const CUsers* account) {
    auto lock = LockUsers();
    for (auto it = users_.begin(); it != users_.end(); ++it) {
        if (it->get() != account)
            continue;
        retiredUsers_.push_back(std::move(*it));
        users_.erase(it);
        return true;
    }
    return false;
}

void CGlobals::ClearOtherDefaults(const CUsers* keep) {
    auto lock = LockUsers();
    // The defaults are gathered first and replaced afterwards, because ReplaceUser swaps entries
    // of users_.
    std::vector<const CUsers*> marked;
    for (const auto& u : users_)
        if (u.get() != keep && u->isDefault)
            marked.push_back(u.get());
    for (const CUsers* u : marked) {
        CUsers values;
        values.CopyFrom(*u);
        values.isDefault = 0;
        ReplaceUser(u, values);
    }
}

// An exact name match wins (the last one if names repeat). Otherwise, with no fallback, null; with
// fallback, the preferred name, then the last default account, then the first account. Example:
// name "bob" absent, users [a, b marked default] gives b.
CUsers* CGlobals::FindUser(const std::string& name, bool fallback, const std::string& preferred) {
    auto lock = LockUsers();
    if (users_.empty())
        return nullptr;
    CUsers *result = nullptr, *preferredUser = nullptr, *defaultUser = nullptr;
    for (auto& u : users_) {
        if (!preferred.empty() && u->userName == preferred)
            preferredUser = u.get();
        if (!name.empty() && u->userName == name)
            result = u.get();
        if (u->isDefault)
            defaultUser = u.get();
    }
    if (result)
        return result;
    if (!fallback)
        return nullptr;
    if (preferredUser)
        return preferredUser;
    if (defaultUser)
        return defaultUser;
    return users_.front().get();
}

CUsers* CGlobals::FindUserForItem(const CAuctionItem* auction) {
    if (!auction || auction->snipeAccount[0] == '\0')
        return nullptr;
    return FindUser(auction->snipeAccount.str(), false, "");
}

CUsers* CGlobals::GetItemUser(const CAuctionItem* auction, std::string& name, std::string& password,
                              bool fallback) {
    // The auction's account texts are taken under the items lock, before and
    // apart from the accounts' lock: the user may be storing the auction.
    std::string stored, itemPassword;
    if (auction) {
        ItemLockScope scope(auction, 1);
        stored = auction->snipeAccount.str();
        itemPassword = auction->Extras().snipePassword.str();
    }
    auto lock = LockUsers();
    name.clear();
    password.clear();
    CUsers* user = nullptr;
    if (!auction) {
        if (!fallback)
            return nullptr;
        user = FindUser("", true, "");
        if (user) {
            name = user->userName;
            password = user->password;
        }
        return user;
    }
    user = FindUser(stored, fallback, "");
    if (user) {
        name = user->userName;
        password = user->password;
    }
    // The auction's own password overrides the account's only when the auction names an account
    // and has a password of its own.
    if (!stored.empty() && !itemPassword.empty())
        password = itemPassword;
    return user;
}

// Returns the first account marked default; with none, the first account when orFirst is set, else
// null.
CUsers* CGlobals::GetDefaultUser(bool orFirst) {
    auto lock = LockUsers();
    for (auto& u : users_)
        if (u->isDefault)
            return u.get();
    if (orFirst && !users_.empty())
        return users_.front().get();
    return nullptr;
}

void CGlobals::GetDefaultUserName(std::string& out) {
    CUsers* u = GetDefaultUser(true);
    // Without any account the name "default.user" is used.
    out = u ? u->userName : "default.user";
}

void CGlobals::GetDefaultUserPassword(std::string& out) {
    CUsers* u = GetDefaultUser(true);
    out = u ? u->password : std::string();
}

CUsers* CGlobals::FindUserBySite(int siteIndex) {
    auto lock = LockUsers();
    CUsers* last = nullptr;
    for (auto& u : users_) {
        // An account's site is its own siteIndex only with ownShipping set, otherwise the
        // preferred site; a default account on the site is returned at once, otherwise the last
        // match.
        int site = u->ownShipping ? u->siteIndex : preferredSite.load();
        if (site != siteIndex)
            continue;
        if (u->isDefault)
            return u.get();
        last = u.get();
    }
    return last;
}

bool CGlobals::AnyUserHasShipping() {
    auto lock = LockUsers();
    // True only when an account has its own shipping and a non-zero country.
    for (auto& u : users_)
        if (u->ownShipping && u->country != 0)
            return true;
    return false;
}

std::vector<std::string> CGlobals::SellerNames() const {
    auto lock = LockSellers();
    std::vector<std::string> names;
    names.reserve(sellers_.size());
    // Names are copied under the sellers lock, so the result stays valid after the lock is
    // released.
    for (const auto& s : sellers_) names.push_back(s->name);
    return names;
}

CSellers* CGlobals::FindSeller(const std::string& name) {
    if (name.empty())
        return nullptr;
    auto lock = LockSellers();
    for (auto& s : sellers_)
        if (s->name == name)
            return s.get();
    return nullptr;
}

CSellers* CGlobals::AddSeller(const std::string& name) {
    if (name.empty())
        return nullptr;
    auto lock = LockSellers();
    // An existing seller of that name is returned instead of adding a second one; an empty name
    // gives null.
    if (CSellers* s = FindSeller(name))
        return s;
    auto s = std::make_unique<CSellers>();
    s->name = name;
    sellers_.push_back(std::move(s));
    return sellers_.back().get();
}

bool CGlobals::RemoveSeller(const CSellers* seller) {
    auto lock = LockSellers();
    for (auto it = sellers_.begin(); it != sellers_.end(); ++it) {
        if (it->get() != seller)
            continue;
        // The seller moves to the retired list, so pointers handed out before stay on a live
        // object.
        retiredSellers_.push_back(std::move(*it));
        sellers_.erase(it);
        return true;
    }
    return false;
}

CMark* CGlobals::FindMark(int id) {
    // Id 0 stands for no mark and is never looked up.
    if (id == 0)
        return nullptr;
    for (auto& m : marks_)
        if (m->id == id)
            return m.get();
    return nullptr;
}

void CGlobals::SetDisplayCurrency(int id) {
    displayCurrency = id;
    // A non-positive id clears the currency entry.
    displayCurrencyEntry_ = id > 0 ? FindCurrency(id) : nullptr;
}
