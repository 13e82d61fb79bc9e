/*
 * Gives the engine's import hooks real Qt dialogs when called on the window thread, and hands
 * every other call to the DialogServices base. Each dialog opens over Parent(). That is the active
 * modal widget first, then the window from the parent callback, then the active window.
 */
#include "dialogs/ImportDialogServices.h"

#include <QApplication>
#include <QThread>

#include "core/ImportRecords.h"
#include "dialogs/DlgImportConfirm.h"
#include "dialogs/DlgImportProgress.h"
#include "dialogs/ImportListGtrl.h"

namespace {
bool OnWindowThread() {
    // False when there is no application object, so a call made before or after the QApplication
    // exists takes the base path.
    return qApp && QThread::currentThread() == qApp->thread();
}
}  // namespace

ImportDialogServices::ImportDialogServices(std::function<QWidget*()> parent) : parent_(std::move(parent)) {}

QWidget* ImportDialogServices::Parent() const {
    // Over the dialog that started the import (the import sheet), else the window.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    QWidget* parent = parent_ ? parent_() : nullptr;
    return parent ? parent : QApplication::activeWindow();
}

int ImportDialogServices::RunImport(const std::function<int(void*)>& fetch, void* job, bool threaded,
                                    long importLimit) {
    if (!threaded || !OnWindowThread())
        return DialogServices::RunImport(fetch, job, threaded, importLimit);
    // The job must be a CImportItems, because its progress sink is swapped while the dialog runs.
    auto* run = static_cast<CImportItems*>(job);
    CDlgImportProgress dialog(Parent(), importLimit);
    // While the dialog runs, its sink is the job's progress window; the
    // caller's sink comes back for what the run reports afterwards.
    ImportProgress* previous = run->progress;
    run->progress = &dialog.Sink();
    dialog.RunImport(fetch, job, true);
    run->progress = previous;
    return dialog.Result();
}

int ImportDialogServices::ShowImportResult(const std::string& text) {
    if (!OnWindowThread())
        return DialogServices::ShowImportResult(text);
    CDlgImportProgress dialog(Parent(), 0);
    return dialog.ShowResult(QString::fromStdString(text));
}

int ImportDialogServices::ConfirmImport(void* job) {
    if (!OnWindowThread())
        return DialogServices::ConfirmImport(job);
    CDlgImportConfirm dialog(static_cast<CImportItems*>(job), Parent());
    dialog.List()->chooseFlag = chooseFlag;
    // 1 when accepted, 2 for any other close, such as Cancel.
    return dialog.exec() == QDialog::Accepted ? 1 : 2;
}
