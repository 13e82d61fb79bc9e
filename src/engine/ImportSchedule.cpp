// The program environment's scheduled imports: the engine cycle asks which
// entries exist and starts a due one; it runs on the import thread and its
// end is logged.
#include "core/Globals.h"
#include "core/Logs.h"
#include "core/MainWindowServices.h"
#include "core/Syncronize.h"
#include "engine/ImportScheduler.h"
#include "engine/ManagerAlerts.h"
#include "engine/ProgramEnvironment.h"

ImportScheduler& ProgramEnvironment::Imports() {
    if (!imports_) {
        imports_ = std::make_unique<ImportScheduler>();
        imports_->SetDone([alerts = o_.alerts](CImportItems& job) {
            if (!alerts)
                return;
            ScheduledImportResult result;
            result.name = job.name;
            result.added = job.addedAuctions;
            result.alreadyLoaded = job.oldLoadedAuctions;
            result.alertOnNewItems = job.alertOnNewItems != 0;
            alerts->RaiseScheduledImportAlert(result, 0);
        });
    }
    return *imports_;
}

std::vector<ScheduledImportView> ProgramEnvironment::ScheduledImports() {
    std::vector<ScheduledImportView> views;
    if (!o_.globals)
        return views;
    ScopedGlobalLock lists(LOCK_LISTS);
    if (!lists)
        return views;
    for (auto& job : o_.globals->Schedules())
        views.push_back({job.get(), job->timeHour, job->timeMinute, job->importOnStart != 0, job->lastRun});
    return views;
}

void ProgramEnvironment::AutoImport(void* job, int source) {
    if (!o_.globals || !job)
        return;
    // The entry must still be in the list: the user may have deleted it since the cycle looked.
    CImportItems* schedule = nullptr;
    {
        ScopedGlobalLock lists(LOCK_LISTS);
        if (!lists)
            return;
        for (auto& entry : o_.globals->Schedules())
            if (entry.get() == job)
                schedule = entry.get();
        if (!schedule)
            return;
    }
    Imports().Start(*schedule, source, ProgramValues::MainWnd());
}

bool ProgramEnvironment::StopImports(int64_t ms) {
    return !imports_ || imports_->Stop(ms);
}

void ProgramEnvironment::SaveImportLists() {
    if (o_.globals)
        o_.globals->SaveImportLists(false, 3, true);
}
