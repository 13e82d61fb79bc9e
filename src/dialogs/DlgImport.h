#pragma once
// "Import": reads auction numbers or whole records from a file the user
// chooses, lists the new ones with check boxes, and adds the ticked ones to
// the auction list in the chosen bid group.
#include <QString>
#include <memory>
#include <vector>

#include "controls/BaseDialog.h"

class CAuctionItem;
class ImportHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "%d items of %d (%d already imported)", or "%d items of %d " without any.
QString ImportStatusText(int ticked, int listed, int alreadyImported);
// The open-file dialog's filter.
extern const char* const kImportFileFilter;

class CDlgImport : public CResDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 342;

    // format: 1 CSV, 2 TDF, 3 TXT, 4 own files, 5 .dat; groupId: the bid group to preselect.
    CDlgImport(int format, int groupId, QWidget* parent, ImportHost* host = nullptr);
    ~CDlgImport() override;

    // Asks for the file (false: cancelled) and reads it.
    bool ChooseAndRead();
    // Reads the file at path (also used by ChooseAndRead); false when it cannot be opened.
    bool ReadFile(const QString& path);

    int ItemCount() const { return int(items_.size()); }
    int AlreadyImported() const { return alreadyImported_; }
    const std::vector<std::unique_ptr<CAuctionItem>>& Items() const { return items_; }
    QString StatusText() const;
    // The number of auctions handed to the list by the last OK.
    int AddedCount() const { return added_; }

    void SetAllTicked(bool on);
    void SortByColumn(int column);

protected:
    void accept() override;
    void done(int result) override;

private:
    void FillList();
    void UpdateStatus();
    void NewGroup();

    int format_;
    int groupId_;
    ImportHost* host_;
    std::vector<std::unique_ptr<CAuctionItem>> items_;
    int alreadyImported_ = 0;
    int added_ = 0;
    int sortColumn_ = -1;
    bool sortAscending_ = false;
    QTreeWidget* list_ = nullptr;
    QComboBox* groups_ = nullptr;
    QCheckBox* noRefresh_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* import_ = nullptr;
};
