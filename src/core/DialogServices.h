#pragma once
// What the core relies on in the dialogs: values the dialogs keep for the
// engine and the dialogs the list import and the bid groups open. The main
// program installs its implementation; headless runs get one that shows
// nothing and answers "cancelled".
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class DialogServices {
public:
    virtual ~DialogServices() = default;

    // Number of web snipes waiting for synchronisation (the auction list's
    // count, see SetPendingWebSnipeCounter).
    virtual int CountPendingBidAuctions();

    // The list import's progress dialog: runs fetch(job) and returns its result.
    // Threaded runs keep the dialog open while the fetch runs on its own thread;
    // they return only after the fetch ended. A failure to start is -1.
    virtual int RunImport(const std::function<int(void*)>& fetch, void* job, bool threaded,
                          long importLimit) {
        return fetch ? fetch(job) : -1;
    }
    // Shows a text in the progress dialog's message mode; the modal result.
    virtual int ShowImportResult(const std::string& text) { return 1; }
    // The import confirmation dialog over a job; 1 when the user confirms.
    virtual int ConfirmImport(void* job) { return 2; }
    // The bid-group properties dialog (group id 0 = new group). Returns the
    // dialog result (2 = cancelled) and, on OK, the id of the group edited or created.
    virtual int EditGroup(int groupId, int* outGroupId) { return 2; }
};

// The program's dialogs; never null.
DialogServices& GetDialogServices();
// Installs the program's dialogs (null puts back the headless one). The caller keeps ownership.
void SetDialogServices(DialogServices* services);

// What counts the web snipes waiting for synchronisation: the auction list,
// plugged in by the engine (empty: none are counted).
void SetPendingWebSnipeCounter(std::function<int()> counter);

// "Shut down when all auctions with bids end": set by the options dialog (not
// saved), read by the engine cycle, cleared by the automatic shut-down window.
int GetShutDownWhenBidsEnd();
void SetShutDownWhenBidsEnd(int value);

// The member-service account the web-snipe requests send; kept by its login.
struct MemberCredentials {
    std::string user;
    std::string password;
};
MemberCredentials GetMemberCredentials();
void SetMemberCredentials(const MemberCredentials& credentials);

// Dialog services that record each call and answer with preset values (tests).
class RecordingDialogServices : public DialogServices {
public:
    int CountPendingBidAuctions() override;
    int RunImport(const std::function<int(void*)>& fetch, void* job, bool threaded,
                  long importLimit) override;
    int ShowImportResult(const std::string& text) override;
    int ConfirmImport(void* job) override;
    int EditGroup(int groupId, int* outGroupId) override;

    std::vector<std::string> Calls();
    std::atomic<int> pendingBidAuctions{0};
    std::atomic<int> confirmResult{1};
    std::atomic<int> editResult{2};
    std::atomic<int> editedGroupId{0};

private:
    void Record(const std::string& call);
    std::mutex mutex_;
    std::vector<std::string> calls_;
};
