#pragma once
// "Add Favorite": the name and address of a search favourite and the folder
// it lies in, or the name of a folder.
#include <string>

#include "controls/BaseDialog.h"

class CFavourite;
class QComboBox;
class QLabel;
class QLineEdit;

class CDlgFavourite : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 246;
    // favourite: the entry edited (or a new one, ID 0); folder: a folder's name only.
    CDlgFavourite(CFavourite* favourite, bool folder, QWidget* parent = nullptr);

    void accept() override;

    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* UrlEdit() const { return url_; }
    QComboBox* FolderCombo() const { return folders_; }

private:
    CFavourite* favourite_;
    bool folder_;
    QLineEdit* name_ = nullptr;
    QLineEdit* url_ = nullptr;
    QComboBox* folders_ = nullptr;
};

// Edits the favourite, or makes a new search link (folder false) or folder
// with the address and parent folder given. Returns the favourite, or null
// when cancelled, when the name or a new link's address is empty, or when
// the favourites could not be locked.
CFavourite* AddFavouriteWithDialog(CFavourite* favourite, bool folder, QWidget* parent,
                                   const std::string& address, int parentFolderId);

// The next favourite id ("Favorites"/"Count" + 1, written back). The caller holds the lists lock.
int TakeFavouriteId();
