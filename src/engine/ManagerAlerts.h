#pragma once
// Alerts: what happened to an auction (won, lost, outbid, price or quantity
// changed, ending soon) or that a scheduled import ran, told to the user by an
// event-log line and status text, a sound, an e-mail, a line in the alert
// messages window and a tray balloon. Which effects a kind raises is decided
// per auction, then its bid group, then the program's defaults. Sounds and
// e-mails are queued as jobs for the alert thread; every other thread only
// queues.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/AlertOptions.h"
#include "core/BaseItem.h"
#include "platform/MessageTarget.h"
#include "platform/Sync.h"

class CAuctionItem;

constexpr int kAlertRowCount = 17;
// How long Stop waits, on the program's clock, for the alert thread: a
// transfer ends within about a second of being asked to, a sound within its
// length.
constexpr int64_t kAlertStopGraceMs = 10500;
constexpr int kAlertPathSize = 260;

// Job kinds of the alert thread.
constexpr int ALERT_JOB_SOUND = 2;
constexpr int ALERT_JOB_EMAIL = 4;

// One row of the alert table.
struct AlertRow {
    int kind;
    const char* name;
    const char* defaultSound;
    uint8_t defaultFlags;
    bool hasMinutes;  // ending-soon kinds: raised this many minutes before the end
    std::string soundFile;
    int minutes;
};

// One queued job of the alert thread.
class CAlertItem : public CBaseItem {
public:
    int job = 0;  // ALERT_JOB_SOUND or ALERT_JOB_EMAIL
    CAuctionItem* auction = nullptr;
    // The auction's item number: the alert thread names the auction by it,
    // since the record may be gone by the time the job is handled.
    std::string itemNumber;
    std::string shortText;
    std::string body;
    std::string target;  // the sound file or the recipient, at most 259 characters
};

// What a finished scheduled import reports for its alert.
struct ScheduledImportResult {
    std::string name;
    long added = 0;
    long alreadyLoaded = 0;
    bool alertOnNewItems = false;
};

// How the alert thread sends an e-mail; a test may stand in for the server.
struct AlertMailSettings {
    std::string server, from, user, password;
    int port = 25;
    bool useAuth = false;
    bool plainText = false;
    std::string caBundle;
    std::vector<std::string> connectTo;
    int64_t connectTimeoutMs = 30000;
    int64_t totalTimeoutMs = 120000;
};

class CManagerAlerts : public CBaseManager, public CBaseInterface {
public:
    static constexpr const char* kSection = "Options\\Alerts";

    CManagerAlerts();
    ~CManagerAlerts() override;

    // Base Init, then the alert settings.
    void Init(CWinApp* app, qv::MessageTarget* notifyWnd) override;
    int LoadSettings() override { return LoadAlertSettings(kSection); }
    int SaveSettings() override { return SaveAlertSettings(kSection); }
    // Starts the alert thread; 211 when it cannot be made or when the thread
    // of an earlier stop is still busy.
    int Start(int a = 0, int b = 0) override;
    // Asks the alert thread to end and waits for it up to kAlertStopGraceMs.
    // One still busy then (a sound or an e-mail that does not come back) is
    // left running and waited for by WaitStopped.
    int Stop(int a = 0, int b = 0) override;
    // After Stop: waits up to ms for an alert thread that outlived its grace
    // time. True when none runs; until then this object must stay, since the
    // thread uses it (the destructor waits for it however long it takes).
    bool WaitStopped(int64_t ms);
    int Idle(int a = 0, int b = 0) override { return 0; }

    // The kind's flag byte for this auction (0 = off); used receives the
    // options record that decided (valid until the next call on this thread).
    int GetAlertSetting(unsigned kind, const CAuctionItem* item, const CAlertOptions** used = nullptr);
    // Raises the alert; 1 when raised.
    int BuildAlert(unsigned kind, CAuctionItem* item);
    // Raises the auction's pending alert; 1 when there was one.
    int RaiseItemAlert(CAuctionItem* item);
    int RaiseScheduledImportAlert(const ScheduledImportResult& import, int logFlags);
    void SetAlertWindows(qv::MessageTarget* alertWindow, qv::MessageTarget* grid);
    qv::MessageTarget* AlertWindow() const { return alertWindow_; }

    int LoadAlertSettings(const char* section);
    int SaveAlertSettings(const char* section);
    AlertRow* FindAlertRow(int kind);
    AlertRow& Row(int index) { return rows_[index]; }
    CAlertOptions& Defaults() { return defaults_; }
    int MuteAlertValue() const { return muteAlert_; }

    void QueueAlertItems(const AlertRow& row, CAlertItem* sound, CAlertItem* mail,
                         const std::string& shortText, const std::string& body, CAuctionItem* item);
    // The first queued sound job, else the first job; null when there is none.
    CAlertItem* TakeNextAlert();
    int QueuedJobs();

    // Where the e-mail settings come from (the program's options by default).
    void SetMailSettingsSource(std::function<AlertMailSettings()> source) { mailSource_ = std::move(source); }
    AlertMailSettings MailSettings() const;
    bool IsRunning() const { return running_.load(); }

    // The alert thread's work on one job (also driven directly by tests).
    void HandleJob(CAlertItem& job);

private:
    void AlertThread();
    // Queues the jobs given (null ones are skipped) and wakes the alert thread once per job.
    void Enqueue(CAlertItem* sound, CAlertItem* mail);
    bool SoundsMuted() const;
    std::string Recipient() const;
    bool PlainTextMail() const;

    AlertRow rows_[kAlertRowCount];
    CAlertOptions defaults_;
    int muteAlert_ = 0;
    qv::MessageTarget* alertWindow_ = nullptr;
    qv::MessageTarget* grid_ = nullptr;
    std::function<AlertMailSettings()> mailSource_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    qv::Event finished_{true, false};
};

// The program's alert manager (the one constructed last and still alive), or null.
CManagerAlerts* GetManagerAlerts();

// The Alerts page's Test: starts playing the sound file at once; a sound that
// cannot be played is logged with the text an alert logs.
void TestAlertSound(const std::string& path);
