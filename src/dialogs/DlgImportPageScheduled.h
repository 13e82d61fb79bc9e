#pragma once
// "Scheduled Import": the list of scheduled tasks with their properties,
// running one at once by hand, and deleting.
#include "dialogs/BaseImportPage.h"

class QTreeWidget;

class CDlgImportPageScheduled : public CBaseImportPage {
    Q_OBJECT
public:
    static constexpr int IDD = 299;
    explicit CDlgImportPageScheduled(QWidget* parent = nullptr);
    ~CDlgImportPageScheduled() override;

    void UpdateButtons() override;
    // Rebuilds the rows when their count differs from the tasks' (always with force).
    void Refresh(bool force);
    void SelectTask(CImportItems* task);

    QTreeWidget* List() const { return list_; }
    void OnProperties();
    void OnRunTask();
    void OnDelete();

private:
    CImportItems* SelectedTask() const;
    void WriteRow(int row, const CImportItems& task);
    void UpdateOwnButtons();

    QTreeWidget* list_ = nullptr;
    QPushButton* properties_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* delete_ = nullptr;
};
