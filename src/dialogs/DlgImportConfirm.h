#pragma once
// "Would you like to import auctions?": lists the auctions an import found so
// the user can choose which to add, flag them and open their pages first.
// OK adds the ticked items (the engine reads them from the job); Cancel adds nothing.
#include "controls/BaseDialog.h"
#include "core/ImportRecords.h"

class CImportListGtrl;
class QCheckBox;
class QLabel;

class CDlgImportConfirm : public CResDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 323;
    CDlgImportConfirm(CImportItems* job, QWidget* parent = nullptr);

    CImportListGtrl* List() const { return list_; }
    QLabel* Status() const { return status_; }
    void UpdateStatus();

    void accept() override;
    void reject() override;

protected:
    void OnInitDialog() override;

private:
    void SaveWidths();

    CImportItems* job_;
    CImportListGtrl* list_ = nullptr;
    QLabel* status_ = nullptr;
    QCheckBox* checkAll_ = nullptr;
    QCheckBox* flagAll_ = nullptr;
    QCheckBox* blockSellers_ = nullptr;
    QCheckBox* noFixed_ = nullptr;
};
