#pragma once
// The main window's import commands: the import sheet ("Import from My
// eBay", "Organize Favorites..."), "Add to Favorites...", the favourites of
// the Favorites menu, the import-limit question for a handed-over list page,
// and the list import's dialogs for the engine while the window lives.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/ImportHost.h"

class IGroupDialogs;
class IMainEngine;
class ImportDialogServices;
class QAction;
class QMenu;
class QWidget;
struct ExternalCommandRecord;

enum ImportCommandId : int {
    ID_IMPORT_MYEBAY = 1012,
    ID_ADD_FAVORITE = 1375,
    ID_ORGANIZE_FAVORITES = 1376,
};

class ImportCommands : public QObject, public ImportHost {
    Q_OBJECT
public:
    ImportCommands(QWidget* window, IMainEngine& engine, IGroupDialogs* groups);
    ~ImportCommands() override;

    QAction* ImportAction() const { return import_; }
    QAction* AddFavouriteAction() const { return addFavourite_; }
    QAction* OrganizeAction() const { return organize_; }

    // The import sheet on a page (start code), with the bid group to preselect.
    void OpenImportSheet(int startCode);
    // Puts the search favourites after the menu's first entries (its own
    // commands); folders become submenus.
    void FillFavouritesMenu(QMenu* menu);
    // Opens the favourite of that id in the user's browser.
    void OpenFavourite(int id);
    // The import-limit question for a handed-over list page: false for Cancel.
    bool AskImportLimit(QWidget* parent, ExternalCommandRecord* record);

    // The address of the program's browser pane (empty while there is none).
    std::function<std::string()> browserAddress;
    // The bid group shown in the group pane.
    std::function<int()> currentGroup;
    // Opens an address (OpenUrl unless a test sets another).
    std::function<void(const std::string&)> openAddress;

    // ImportHost
    int NewGroup(QWidget* parent) override;
    CManagerAuctions* Auctions() override;

private:
    void ListsChanged();

    QWidget* window_;
    IMainEngine& engine_;
    IGroupDialogs* groups_;
    std::unique_ptr<ImportDialogServices> services_;
    QAction* import_ = nullptr;
    QAction* addFavourite_ = nullptr;
    QAction* organize_ = nullptr;
};
