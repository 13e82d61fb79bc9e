#pragma once
// Settings export (mode 2) and import (mode 1) through one INI-form text
// file, and the custom auction-list import (mode 3).
#include <QString>

#include "controls/BaseDialog.h"
#include "dialogs/SettingsTransfer.h"

class QLabel;
class QListWidget;
class QPushButton;

class CDlgImportExportQV3 : public CResDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 196;
    enum Mode { MODE_IMPORT = 1, MODE_EXPORT = 2, MODE_CUSTOM = 3 };

    CDlgImportExportQV3(int mode, int bidGroup, QWidget* parent = nullptr);

    // Mode 1: asks for the file and ticks what it holds; false when cancelled.
    bool ChooseImportFile();
    SettingsChoice Ticked() const;
    void SetTicked(const SettingsChoice& ticked);
    bool AlertsImported() const { return alertsImported_; }
    // Mode 3: the number of auctions handed to the list.
    int HandedOver() const { return handedOver_; }
    const SettingsImportResult& ImportResult() const { return importResult_; }

protected:
    void accept() override;

private:
    void Export();
    void Import();
    void CustomImport();

    int mode_;
    int bidGroup_;
    QListWidget* list_ = nullptr;
    QLabel* sample_ = nullptr;
    bool alertsImported_ = false;
    int handedOver_ = 0;
    SettingsImportResult importResult_;
};

extern const char* const kCustomImportSample;
