#pragma once
// The import sheet: imports auctions from the user's My eBay lists, a
// seller's listings or a search (kept as favourites), and manages the
// scheduled imports and the blocked sellers. Each page fills an import job
// and hands it to the list import. After it closes the caller reads
// Changed(): favourites or scheduled tasks changed and must be saved.
#include <functional>

#include "controls/BaseDialog.h"
#include "core/ImportRecords.h"

class CBaseImportPage;
class CBasePropertySheet;
class CDlgImportPageBlockSeller;
class CDlgImportPageMyEbay;
class CDlgImportPageScheduled;
class CDlgImportPageSearch;
class CDlgImportPageSeller;
class ImportHost;
class QPushButton;

// Start codes of the sheet.
enum ImportStartPage : int {
    IMPORT_START_MYEBAY = 1,
    IMPORT_START_SELLER = 3,
    IMPORT_START_SEARCH = 4,
    IMPORT_START_SCHEDULED = 5,
    IMPORT_START_BLOCKED = 6,
};

class CDlgImportMain : public CResDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 298;

    CDlgImportMain(int startCode, int groupId, QWidget* parent = nullptr, const QString& presetAddress = {},
                   ImportHost* host = nullptr);
    ~CDlgImportMain() override;

    // "Import" and "Add scheduled tasks" go together.
    void EnableImportButtons(bool on);
    void SetChanged();
    bool Changed() const;
    ImportHost* Host() const { return host_; }
    const QString& PresetAddress() const { return preset_; }

    // Runs a job (RunImport unless a test sets another).
    void RunJob(CImportItems& job);
    std::function<void(CImportItems& job)> runImport;

    CBasePropertySheet* Sheet() const { return sheet_; }
    CBaseImportPage* ActivePage() const;
    CDlgImportPageMyEbay* MyEbayPage() const { return myEbay_; }
    CDlgImportPageSeller* SellerPage() const { return seller_; }
    CDlgImportPageSearch* SearchPage() const { return search_; }
    CDlgImportPageScheduled* ScheduledPage() const { return scheduled_; }
    CDlgImportPageBlockSeller* BlockedPage() const { return blocked_; }
    QPushButton* ImportButton() const { return import_; }
    QPushButton* ScheduleButton() const { return schedule_; }

    void accept() override;
    // "Add scheduled tasks".
    void OnAddScheduledTask();

protected:
    void OnInitDialog() override;

private:
    void ShowStartPage(int startCode);

    ImportHost* host_;
    QString preset_;
    int groupId_;
    int startCode_;
    CBasePropertySheet* sheet_ = nullptr;
    CDlgImportPageMyEbay* myEbay_ = nullptr;
    CDlgImportPageSeller* seller_ = nullptr;
    CDlgImportPageSearch* search_ = nullptr;
    CDlgImportPageScheduled* scheduled_ = nullptr;
    CDlgImportPageBlockSeller* blocked_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* exit_ = nullptr;
    QPushButton* schedule_ = nullptr;
};
