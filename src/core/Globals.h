#pragma once
// The program-wide options and the data folder with its sub-folders. Built
// before every other global object (it makes the folders); Init loads every
// option and the lists it owns, SaveSettingsAll writes them back. Options are
// read by every thread: numbers are atomic, texts are handed out as copies.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/BaseItem.h"
#include "core/Currency.h"
#include "core/ImportRecords.h"
#include "core/Sites.h"
#include "core/Time.h"

class CAuctionItem;

class CGlobals : public CBaseManager {
public:
    CGlobals();
    ~CGlobals() override;
    // Defaults only: no folders are made and the settings folder is left alone
    // (the stand-in TheGlobals() hands out when the program built none).
    struct NoFolders {};
    explicit CGlobals(NoFolders);

    // Loads every option and list; once, before the engine starts.
    void Init(CWinApp* app, qv::MessageTarget* notifyWnd) override;
    // Writes every option (and, with withLists, the lists); false when the
    // lists lock could not be taken.
    virtual bool SaveSettingsAll(bool withPasswords, bool withLists);
    int CheckSettings() { return 0; }

    // Folders.
    std::string GetDataFolder() const { return dataFolder_; }
    // The data folder copied into a buffer (at most size - 1 characters).
    char* CopyDataFolder(char* out, size_t size) const;
    std::string GetBackupFolder() const { return dataFolder_ + "/BackUp"; }
    std::string GetManualBackupFolder() const { return dataFolder_ + "/Backup_manual"; }
    std::string GetCommFolder() const { return dataFolder_ + "/Comm"; }
    std::string GetTempFolder() const { return dataFolder_ + "/Temp"; }
    std::string GetItemDataFolder() const { return dataFolder_ + "/Data"; }
    std::string GetSettingsFolder() const { return dataFolder_ + "/Settings"; }

    // Elements whose LoadSettings runs at the end of Init and whose
    // SaveSettings runs in SaveSettingsAll (the grid's column manager and the
    // owners of the persistent lists register here). The object owns them.
    void AddSettingsElement(std::unique_ptr<CBaseManager> element);

    // Internet options and the proxy.
    void LoadInternetSettings();
    void SaveInternetSettings();
    // The system's proxy (from the proxy environment variables): server,
    // port and kind (0 HTTP, 4 SOCKS 4, 5 SOCKS 5); false when none is set.
    bool GetProxyFromIE(std::string& server, int& port, int& kind);
    bool ReadIEProxySetting(std::string& server, int& port);

    // Autorun at log-in: the registry's Run value "Quorvane" and the XDG
    // autostart entry "Quorvane.desktop" that the desktop reads.
    bool AutorunSetting(bool write, bool on);

    // The next dump number of the request types 712, 727, 722, 713, 731, 745;
    // value unchanged for any other type.
    int NextRequestCounter(int requestType, int value, bool lock);

    // Sites.
    CPreferredSite* GetSite(int index);
    CurrencyEntry* GetSiteCurrency(int index);
    int GetSiteDomainFlag(int index);
    void ApplySiteTimeZone();
    void GetSiteHost(std::string& inOut);
    CPreferredSite* GetCurrentSite() { return currentSite_.load(); }
    const std::vector<std::unique_ptr<CPreferredSite>>& Sites() const { return sites_; }

    // Accounts (the list is filled by the account list's loader). The list has
    // one owner lock, LockUsers: the lookups below take it, and so must every
    // other walk of Users() on a thread other than the window's. A record is
    // never changed once listed: a change replaces it with a new record
    // (ReplaceUser), and a replaced or removed record stays readable until
    // the program ends, so a request that found an account keeps a whole,
    // consistent copy of it.
    std::vector<std::unique_ptr<CUsers>>& Users() { return users_; }
    std::unique_lock<std::recursive_mutex> LockUsers() const { return std::unique_lock(usersMutex_); }
    CUsers* AddUser(std::unique_ptr<CUsers> account);
    // The listed account with the values; null when old is not listed.
    CUsers* ReplaceUser(const CUsers* old, const CUsers& values);
    bool RemoveUser(const CUsers* account);
    // Every other listed account loses its default mark.
    void ClearOtherDefaults(const CUsers* keep);
    CUsers* FindUser(const std::string& name, bool fallback, const std::string& preferred);
    CUsers* FindUserForItem(const CAuctionItem* auction);
    CUsers* GetItemUser(const CAuctionItem* auction, std::string& name, std::string& password, bool fallback);
    CUsers* GetDefaultUser(bool orFirst);
    void GetDefaultUserName(std::string& out);
    void GetDefaultUserPassword(std::string& out);
    CUsers* FindUserBySite(int siteIndex);
    bool AnyUserHasShipping();

    // Blocked sellers. The list has one owner lock, LockSellers, as the
    // accounts have: the window thread changes the list while workers look
    // sellers up. The functions below take it; a walk of Sellers() holds it.
    // A record is never changed once listed, and a removed one stays readable
    // until the program ends, so a pointer handed out stays valid.
    std::unique_lock<std::recursive_mutex> LockSellers() const { return std::unique_lock(sellersMutex_); }
    const std::vector<std::unique_ptr<CSellers>>& Sellers() const { return sellers_; }
    // The blocked sellers' names, in list order (a copy taken under the lock).
    std::vector<std::string> SellerNames() const;
    CSellers* FindSeller(const std::string& name);
    CSellers* AddSeller(const std::string& name);
    // Takes the seller off the list; false when it is not listed.
    bool RemoveSeller(const CSellers* seller);
    CMark* FindMark(int id);
    const std::vector<std::unique_ptr<CMark>>& Marks() const { return marks_; }

    // The persistent lists: accounts, blocked sellers, scheduled imports,
    // favourites and blocked auctions (PersistentLists.cpp).
    void LoadUsers();
    void SaveUsers(bool withPasswords);
    void LoadBlockedSellers();
    void SaveBlockedSellers();
    void LoadImportLists();
    // what: 2 the scheduled imports, 1 the favourites. The caller holds the lists lock.
    void SaveImportListsUnlocked(int what, bool withPasswords);
    // False when lock was asked for and the lists lock could not be taken.
    bool SaveImportLists(bool lock, int what, bool withPasswords);
    void LoadBlockedAuctions();
    void SaveBlockedAuctions();
    std::string BlockedAuctionsPath() const { return GetSettingsFolder() + "/BlockedAuctions.txt"; }
    void DeleteScheduledImport(CImportItems* entry);
    CFavourite* FindFavourite(int type, int id);
    // Removes the favourite and everything inside it (under the lists lock)
    // and deletes them; false when it is not in the list or the lock could not be had.
    bool DeleteFavourite(CFavourite* favourite);
    // Adds the entries (name, address) not yet among the favourites under the
    // folder "From eBay"; returns how many were new.
    int MergeFavouritesFromEbay(const std::vector<std::pair<std::string, std::string>>& entries);
    std::vector<std::unique_ptr<CImportItems>>& Schedules() { return schedules_; }
    std::vector<std::unique_ptr<CFavourite>>& Favourites() { return favourites_; }
    std::vector<std::string>& BlockedAuctions() { return blockedAuctions_; }

    // The address of an eBay page about the auction (EbayPages.h); empty for an unknown kind.
    std::string& BuildEbayUrl(int kind, std::string& out, const CAuctionItem* auction, int arg);

    // Currency.
    void SetDisplayCurrency(int id);
    CurrencyEntry* GetDisplayCurrency() { return displayCurrencyEntry_.load(); }
    int ConvertMoney(int cents, CurrencyEntry* from, CurrencyEntry* to);
    bool FormatConverted(std::string& out, int cents, CurrencyEntry* from, CurrencyEntry* to);

    // Text options (copies, safe from any thread).
    std::string GetText(const std::string CGlobals::*field) const;
    void SetText(std::string CGlobals::*field, const std::string& value);

    // Version tracking.
    std::string PreviousVersionText() const { return GetText(&CGlobals::previousVersion_); }
    int previousVersionNumber = 0;
    int currentVersionNumber = 0;

    // Numeric options of the catalogue (defaults as set by the constructor).
    std::atomic<int> sunhronizeFromWeb{0}, time24Fmt{-1}, spineTime{15}, autoRefreshMinutes{30},
        autoRefreshSeconds{0}, synhronizeeBayClockHours{12}, synchronizeClock{1}, useEBayTimeServer{0},
        preferredSite{0}, shipCountry{0}, gmtOffset{-8}, customGMTOffset{0}, dayLight{1},
        displayEndDateInLocalTime{0}, hideLocalCurrency{0}, displayCurrency{0}, showInCurrency{0},
        refreshItemsOnStart{1}, autoUpdateDays{1}, autoUpdateOnStart{1};
    std::atomic<int> useIntBrowser{1}, openInNewPage{1}, httpTimeOut{0}, ieAutoLogin{0}, useProxy{-1},
        proxyPort{0}, proxyType{0};
    std::atomic<int> confirmBid{0}, showIconWithNotes{1}, resortAfterAdd{1}, resortAfterImport{0},
        recentAuctionDays{30}, workingThreads{4}, onImportAlert{1}, minimizeOnClose{1}, hideMainIcon{0},
        randomizeRefreshTime{1}, cleaAlertClearOnClose{1}, alertMute{0}, refreshFixedLess{1},
        importPicture{1}, refreshBidHistory{0}, keepMinimizedOnImport{0}, selectAuctionAfterAdd{1},
        onUnknownStatus{-1}, warmSellerFeedback{9800}, refreshBeforeBid{60}, autoWebSync{1}, bidCheckUser{0},
        alertImportDublicate{1}, closeOutOfStock{0}, findCurrentView{0};
    std::atomic<int> logMaxFileSize{700}, logMaxRows{500};
    std::atomic<int> autoDelete{0}, autoDeleteDays{60}, autoDeleteType{0}, deletedItemsDays{30};
    std::atomic<int> showAlertWindow{1}, alertOnExit{1};
    std::atomic<int> eMailServerPort{25}, eMailUseSSL{0}, eMailConnType{0}, eMailUseAuth{0},
        eMailPlainText{0};
    std::atomic<int> eventLogUse[6] = {1, 1, 1, 1, 1, 0};
    std::atomic<int> autorun{0};

    // Run-time fields.
    std::atomic<int> loading{0};
    std::atomic<int> prepareSeconds{45};
    std::atomic<int64_t> engineStartTime{0};
    std::atomic<int> shutdownWhenDone{0};

    int AutoRefreshSeconds() const { return autoRefreshMinutes * 60 + autoRefreshSeconds; }

    // Text option fields; read them through GetText.
    std::string shipZipCode_, dateFormat_, homePage_, proxyName_, previousVersion_;
    std::string eMailSendTo_, eMailSendFrom_, eMailServer_, eMailUser_, eMailPass_;

    // Whether a stored value can be a cipher text (hex digits, a multiple of 16).
    static bool LooksEnciphered(const std::string& value);
    // Writes the e-mail settings of the alerts (the password enciphered).
    void SaveMail();

private:
    void MakeFolders();
    void ReadCatalogue();
    void WriteCatalogue();
    void LoadVersion();
    void LoadMail();
    void LoadCipherKeys();

    std::string dataFolder_;
    mutable std::mutex textMutex_;
    std::vector<std::unique_ptr<CBaseManager>> elements_;
    std::vector<std::unique_ptr<CPreferredSite>> sites_;
    std::vector<std::unique_ptr<CUsers>> users_;
    std::vector<std::unique_ptr<CUsers>> retiredUsers_;  // replaced or removed; read by requests still running
    mutable std::recursive_mutex usersMutex_;
    std::vector<std::unique_ptr<CSellers>> sellers_;
    std::vector<std::unique_ptr<CSellers>> retiredSellers_;  // removed; a lookup may still hold one
    mutable std::recursive_mutex sellersMutex_;
    std::vector<std::unique_ptr<CMark>> marks_;
    std::vector<std::unique_ptr<CImportItems>> schedules_;
    std::vector<std::unique_ptr<CFavourite>> favourites_;
    std::vector<std::string> blockedAuctions_;
    std::atomic<CPreferredSite*> currentSite_{nullptr};
    std::atomic<CurrencyEntry*> displayCurrencyEntry_{nullptr};
    int requestCounters_[6] = {0, 0, 0, 0, 0, 0};
};

// The program's one CGlobals: the one constructed last and still alive
// (null before). TheGlobals() builds one on first use when none exists.
CGlobals* GetGlobalsPtr();
CGlobals& TheGlobals();

// The log-kind rows ("EventLogUse#<row>").
constexpr int kLogKindRows = 6;

// The application data folder (XDG data home).
std::string GetAppDataFolder();
// Creates the data folder and its folders (BackUp, Backup_manual, Comm, Temp,
// Data, Settings) private to the user; false with *error naming a folder that
// belongs to another user or is reached through another user's link.
bool PrepareDataFolders(std::string* error);
std::string GetTempFolder();
// The path of the auction's downloaded picture; empty without a picture address.
std::string GetItemDataFile(const CAuctionItem* auction);

// The program's version text ("3.0.0.0") from the build.
std::string GetProgramVersionText();
