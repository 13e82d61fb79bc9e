#pragma once
// The main program's window until the real main window is built: it shows
// that the program runs and lists the requests handed to it.
#include <QListWidget>

#include "controls/BaseDialog.h"
#include "core/MainWindowServices.h"

class PlaceholderWindow : public CResDialog {
    Q_OBJECT
public:
    explicit PlaceholderWindow(QWidget* parent = nullptr);

    // A request from the command line or from another start of the program.
    void HandleExternalRecord(const ExternalCommandRecord& record);
    // Brings the window up (another start asked for it).
    void Activate();
    int RequestCount() const { return requests_->count(); }

protected:
    void OnInitDialog() override;

private:
    QListWidget* requests_;
};
