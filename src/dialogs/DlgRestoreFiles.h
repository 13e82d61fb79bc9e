#pragma once
// "Restore auctions from backup": lists the data file's automatic and manual
// backups and replaces the auctions in memory by those of the chosen one.
#include <QString>
#include <functional>

#include "controls/BaseDialog.h"
#include "core/QVArray.h"
#include "core/Time.h"

class QCheckBox;
class QPushButton;
class QTabBar;
class QTreeWidget;

// The Size column: kilobytes (1 for anything under 1024 bytes), empty for 0.
QString BackupSizeText(long long size);
// The Backup date column ("%Y.%m.%d %H:%M", empty for the null time).
QString BackupDateText(CTime written);

class CDlgRestoreFiles : public CResDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 338;
    enum Tab { TAB_AUTOMATIC = 0, TAB_MANUAL = 1 };

    explicit CDlgRestoreFiles(QWidget* parent = nullptr);

    void Refresh();
    int RowCount() const;
    // The path of the backup of the selected row (empty when none is selected).
    std::string SelectedPath() const;
    // The restore's result (see CQVMain::RestoreBackUp); 0 before any.
    int RestoreResult() const { return restoreResult_; }

    // Restores from the path (CQVMain::RestoreBackUp unless a test sets another).
    std::function<int(const std::string& path)> restore;

protected:
    void accept() override;

private:
    QTabBar* tabs_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QCheckBox* showAll_ = nullptr;
    QPushButton* openFolder_ = nullptr;
    QPushButton* restoreButton_ = nullptr;
    CQVArray entries_{true};
    int restoreResult_ = 0;
};
