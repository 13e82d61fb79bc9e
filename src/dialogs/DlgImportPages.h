#pragma once
// The list pages of the import sheet: My eBay lists, a seller's listings
// (with seller favourites), a search (with the favourites tree) and the
// blocked sellers.
#include "dialogs/BaseImportPage.h"

class CFavourite;
class CImpTree;
class QCheckBox;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

class CDlgImportPageMyEbay : public CBaseImportPage {
    Q_OBJECT
public:
    static constexpr int IDD = 297;
    explicit CDlgImportPageMyEbay(QWidget* parent = nullptr);

    int DoImport() override { return RunPageImport(); }
    void UpdateButtons() override;
    int FillJob(CImportItems& job) override;
    int Mask() const;
    QCheckBox* Box(int id) const;

private:
    void OnBoxClicked();
};

class CDlgImportPageSeller : public CBaseImportPage {
    Q_OBJECT
public:
    static constexpr int IDD = 296;
    explicit CDlgImportPageSeller(QWidget* parent = nullptr);

    int DoImport() override { return RunPageImport(); }
    void UpdateButtons() override;
    int FillJob(CImportItems& job) override;

    QComboBox* SellerCombo() const { return seller_; }
    QListWidget* Favourites() const { return favourites_; }
    void OnAddFavourite();
    void OnDeleteFavourite();
    void OnViewSeller();
    // Opens an address in the user's browser (OpenUrl unless a test sets another).
    std::function<void(const std::string&)> openAddress;

private:
    void OnFavouriteSelected();

    QComboBox* seller_ = nullptr;
    QListWidget* favourites_ = nullptr;
    QPushButton* view_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
};

class CDlgImportPageSearch : public CBaseImportPage {
    Q_OBJECT
public:
    static constexpr int IDD = 295;
    explicit CDlgImportPageSearch(QWidget* parent = nullptr);

    int DoImport() override { return RunPageImport(); }
    void UpdateButtons() override;
    int FillJob(CImportItems& job) override;
    void AttachSheet(CDlgImportMain* sheet, int groupId) override;

    QLineEdit* UrlEdit() const { return url_; }
    CImpTree* Tree() const { return tree_; }
    void OnAddFavourite();
    void OnAddFolder();
    void OnEditFavourite();
    void OnDeleteFavourite();
    // Fills the tree from the favourites (links without a folder go to the top).
    void FillTree();

private:
    void OnSelectionChanged();
    // After the favourite dialog: shows the new, renamed or moved entry.
    void ShowEdited(CFavourite* favourite, bool isNew, int oldParent);
    QTreeWidgetItem* InsertItem(CFavourite* favourite);

    QLineEdit* url_ = nullptr;
    CImpTree* tree_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* edit_ = nullptr;
};

class CDlgImportPageBlockSeller : public CBaseImportPage {
    Q_OBJECT
public:
    static constexpr int IDD = 334;
    explicit CDlgImportPageBlockSeller(QWidget* parent = nullptr);
    ~CDlgImportPageBlockSeller() override;

    void UpdateButtons() override;
    QComboBox* SellerCombo() const { return seller_; }
    QTreeWidget* List() const { return list_; }
    void OnAdd();
    void OnDelete();
    void OnDeleteAuctions();

private:
    void UpdateOwnButtons();

    QComboBox* seller_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* deleteAuctions_ = nullptr;
    bool changed_ = false;
};
