/*
 * Holds the process-wide hooks that the core reads from the dialog layer: the installed dialog
 * services, the shut-down flag, the member credentials and the pending web-snipe counter. The
 * services pointer and the flag are atomics and take no lock. The credentials and the counter
 * function each have their own mutex. RecordingDialogServices logs every call under its own mutex
 * and answers from its preset atomic fields.
 */
#include "core/DialogServices.h"

#include <atomic>

namespace {
// The fallback target of g_services, so GetDialogServices never dereferences null.
DialogServices g_headless;
std::atomic<DialogServices*> g_services{&g_headless};
std::atomic<int> g_shutDownWhenBidsEnd{0};
std::mutex g_memberMutex;
MemberCredentials g_member;
std::mutex g_counterMutex;
std::function<int()> g_pendingWebSnipes;
}  // namespace

int DialogServices::CountPendingBidAuctions() {
    // The function is copied out under the lock and called after the lock is released. A slow
    // counter therefore does not hold g_counterMutex, and a counter that calls
    // SetPendingWebSnipeCounter does not deadlock.
    std::function<int()> counter;
    {
        std::lock_guard lock(g_counterMutex);
        counter = g_pendingWebSnipes;
    }
    return counter ? counter() : 0;
}

void SetPendingWebSnipeCounter(std::function<int()> counter) {
    std::lock_guard lock(g_counterMutex);
    g_pendingWebSnipes = std::move(counter);
}

DialogServices& GetDialogServices() {
    return *g_services.load();
}
void SetDialogServices(DialogServices* services) {
    // Null maps back to the headless instance, which keeps GetDialogServices from returning a
    // dangling or null reference.
    g_services.store(services ? services : &g_headless);
}

int GetShutDownWhenBidsEnd() {
    return g_shutDownWhenBidsEnd.load();
}
void SetShutDownWhenBidsEnd(int value) {
    g_shutDownWhenBidsEnd.store(value);
}

MemberCredentials GetMemberCredentials() {
    std::lock_guard lock(g_memberMutex);
    // Copied while the lock is held, so a reader never sees the user of one Set call paired with
    // the password of another.
    return g_member;
}

void SetMemberCredentials(const MemberCredentials& credentials) {
    std::lock_guard lock(g_memberMutex);
    g_member = credentials;
}

void RecordingDialogServices::Record(const std::string& call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
}

std::vector<std::string> RecordingDialogServices::Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
}

int RecordingDialogServices::CountPendingBidAuctions() {
    Record("CountPendingBidAuctions");
    return pendingBidAuctions.load();
}

int RecordingDialogServices::RunImport(const std::function<int(void*)>& fetch, void* job, bool threaded,
                                       long importLimit) {
    Record(threaded ? "RunImport threaded" : "RunImport");
    // Like the base class, this runs fetch on the calling thread whatever threaded says; an empty
    // fetch gives -1.
    return fetch ? fetch(job) : -1;
}

int RecordingDialogServices::ShowImportResult(const std::string& text) {
    Record("ShowImportResult " + text);
    return 1;
}

int RecordingDialogServices::ConfirmImport(void*) {
    Record("ConfirmImport");
    return confirmResult.load();
}

int RecordingDialogServices::EditGroup(int groupId, int* outGroupId) {
    Record("EditGroup " + std::to_string(groupId));
    int result = editResult.load();
    // The out id is written only when the preset result is 1. With the default editResult of 2,
    // *outGroupId is left untouched.
    if (outGroupId && result == 1)
        *outGroupId = editedGroupId.load();
    return result;
}
