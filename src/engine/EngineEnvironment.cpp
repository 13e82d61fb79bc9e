#include "engine/EngineEnvironment.h"

#include <atomic>

#include "core/Syncronize.h"
#include "engine/Exec.h"
#include "platform/Memory.h"

namespace {

EngineEnvironment g_headless;
std::atomic<EngineEnvironment*> g_environment{&g_headless};
std::atomic<int> g_listsChanged{0};
std::atomic<int> g_settingsChanged{0};

void SetFlag(std::atomic<int>& flag, int value, bool lock) {
    if (lock) {
        ScopedGlobalLock scope(LOCK_LISTS);
        if (scope)
            flag = value;
        return;
    }
    flag = value;
}

}  // namespace

void EngineEnvironment::ReturnFreeMemory() {
    qv::ReturnFreeMemory();
}

std::unique_ptr<IRequestExecutor> EngineEnvironment::MakeExecutor(int workerIndex) {
    return std::make_unique<CExec>(workerIndex, nullptr);
}

EngineEnvironment& GetEngineEnvironment() {
    return *g_environment.load();
}
void SetEngineEnvironment(EngineEnvironment* environment) {
    g_environment.store(environment ? environment : &g_headless);
}

void SetListsChanged(int value, bool lock) {
    SetFlag(g_listsChanged, value, lock);
}
void SetSettingsChanged(int value, bool lock) {
    SetFlag(g_settingsChanged, value, lock);
}
int GetListsChanged() {
    return g_listsChanged.load();
}
int GetSettingsChanged() {
    return g_settingsChanged.load();
}
