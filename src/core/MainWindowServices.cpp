/*
 * Holds the program-wide state the core reads without window headers. This is the installed
 * MainWindowServices with a do-nothing fallback, the folder and path strings under one mutex, and
 * four window pointers in atomics. GetMainWindowServices reads the installed pointer on every
 * call, so SetMainWindowServices takes effect at once. RecordingMainWindowServices keeps each call
 * under its own mutex for tests.
 */
#include "core/MainWindowServices.h"

#include <atomic>

namespace {

// A function-local static, so the fallback exists from first use and GetMainWindowServices never
// returns null.
MainWindowServices& NullServices() {
    static MainWindowServices services;
    return services;
}

std::atomic<MainWindowServices*> g_services{nullptr};

// Both strings share one mutex because std::string cannot be atomic. The getters return copies
// made under the lock.
struct Values {
    std::mutex mutex;
    std::string installFolder;
    std::string programPath;
};

Values& TheValues() {
    static Values v;
    return v;
}

std::atomic<qv::MessageTarget*> g_mainWnd{nullptr};
std::atomic<qv::MessageTarget*> g_gridWnd{nullptr};
std::atomic<qv::MessageTarget*> g_logPaneWnd{nullptr};
std::atomic<qv::MessageTarget*> g_browserWnd{nullptr};

}  // namespace

// Compares instead of subtracting, so far-apart values such as INT64_MIN and 1 give -1 rather than
// an overflowed difference.
int CompareInt64Values(const int64_t* a, const int64_t* b) {
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

MainWindowServices& GetMainWindowServices() {
    MainWindowServices* s = g_services.load();
    return s ? *s : NullServices();
}

void SetMainWindowServices(MainWindowServices* services) {
    g_services.store(services);
}

std::string ProgramValues::InstallFolder() {
    std::lock_guard<std::mutex> lock(TheValues().mutex);
    return TheValues().installFolder;
}

void ProgramValues::SetInstallFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(TheValues().mutex);
    TheValues().installFolder = folder;
}

std::string ProgramValues::ProgramPath() {
    std::lock_guard<std::mutex> lock(TheValues().mutex);
    return TheValues().programPath;
}

void ProgramValues::SetProgramPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(TheValues().mutex);
    TheValues().programPath = path;
}

qv::MessageTarget* ProgramValues::MainWnd() {
    return g_mainWnd.load();
}
void ProgramValues::SetMainWnd(qv::MessageTarget* wnd) {
    g_mainWnd.store(wnd);
}
qv::MessageTarget* ProgramValues::GridWnd() {
    return g_gridWnd.load();
}
void ProgramValues::SetGridWnd(qv::MessageTarget* wnd) {
    g_gridWnd.store(wnd);
}
qv::MessageTarget* ProgramValues::LogPaneWnd() {
    return g_logPaneWnd.load();
}
void ProgramValues::SetLogPaneWnd(qv::MessageTarget* wnd) {
    g_logPaneWnd.store(wnd);
}
qv::MessageTarget* ProgramValues::BrowserWnd() {
    return g_browserWnd.load();
}
void ProgramValues::SetBrowserWnd(qv::MessageTarget* wnd) {
    g_browserWnd.store(wnd);
}

// Each value is cleared on its own, so a reader running meanwhile may see a mix of old and cleared
// values.
void ProgramValues::Reset() {
    SetInstallFolder({});
    SetProgramPath({});
    SetMainWnd(nullptr);
    SetGridWnd(nullptr);
    SetLogPaneWnd(nullptr);
    SetBrowserWnd(nullptr);
}

void RecordingMainWindowServices::SetMainWindowTitle(const std::string& title) {
    std::lock_guard<std::mutex> lock(mutex_);
    titles_.push_back(title);
}

int RecordingMainWindowServices::SelectItemInGrid(int x, int y, const std::string& itemNumber, int source,
                                                  bool popup) {
    std::lock_guard<std::mutex> lock(mutex_);
    selects_.push_back({x, y, itemNumber, source, popup});
    return selectResult_;
}

// The root is ignored and the first pair with the same subKey wins, so a later SetRegistryValue
// for that key does not change the answer. Returns 2 when none matches, as the base class does.
int RecordingMainWindowServices::ReadRegistryDefaultValue(const std::string& root, const std::string& subKey,
                                                          std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [key, v] : registry_)
        if (key == subKey) {
            value = v;
            return 0;
        }
    return 2;
}

std::vector<std::string> RecordingMainWindowServices::Titles() {
    std::lock_guard<std::mutex> lock(mutex_);
    return titles_;
}

std::vector<RecordingMainWindowServices::SelectCall> RecordingMainWindowServices::Selects() {
    std::lock_guard<std::mutex> lock(mutex_);
    return selects_;
}

void RecordingMainWindowServices::SetSelectResult(int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    selectResult_ = result;
}

// Appends rather than replaces, so only the first value stored for a key is ever read back.
void RecordingMainWindowServices::SetRegistryValue(const std::string& subKey, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    registry_.emplace_back(subKey, value);
}
