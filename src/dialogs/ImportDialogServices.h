#pragma once
// The list import's dialogs for the engine: the progress dialog around a
// fetch, the result text and the confirmation over the found items. They are
// shown on the window thread only; a call from another thread gets what a
// headless run gets.
#include <functional>

#include "core/DialogServices.h"

class QWidget;

class ImportDialogServices : public DialogServices {
public:
    // parent: the window the dialogs open over (null: the active window).
    explicit ImportDialogServices(std::function<QWidget*()> parent = {});

    int RunImport(const std::function<int(void*)>& fetch, void* job, bool threaded,
                  long importLimit) override;
    int ShowImportResult(const std::string& text) override;
    int ConfirmImport(void* job) override;

    // What a double-click on an item's Flag cell opens (-1: cancelled).
    std::function<int(QWidget* parent)> chooseFlag;

private:
    QWidget* Parent() const;
    std::function<QWidget*()> parent_;
};
