#pragma once
// What the main window's import commands open: the import sheet ("Import
// from My eBay", "Organize Favorites..."), "Add to Favorites...", the
// favourites of the Favorites menu, the import-limit question for a
// handed-over list page, and the list import's dialogs for the engine while
// the window lives. The commands themselves are rows of the main command table.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/ImportHost.h"

class IGroupDialogs;
class IMainEngine;
class ImportDialogServices;
class QMenu;
class QWidget;
struct ExternalCommandRecord;

class ImportCommands : public QObject, public ImportHost {
    Q_OBJECT
public:
    ImportCommands(QWidget* window, IMainEngine& engine, IGroupDialogs* groups);
    ~ImportCommands() override;

    // The import sheet on a page (start code), with the bid group to preselect.
    void OpenImportSheet(int startCode);
    // "Add to Favorites...": the favourite dialog with the browser's address.
    void AddFavourite();
    // Puts the search favourites after the menu's first entries (its own
    // commands); folders become submenus. An entry runs its command
    // (0xC000 + the favourite's id) through runCommand.
    void FillFavouritesMenu(QMenu* menu, const std::function<void(int command)>& runCommand);
    // The import-limit question for a handed-over list page: false for Cancel.
    bool AskImportLimit(QWidget* parent, ExternalCommandRecord* record);

    // The address of the program's browser pane (empty while there is none).
    std::function<std::string()> browserAddress;
    // The bid group shown in the group pane.
    std::function<int()> currentGroup;

    // ImportHost
    int NewGroup(QWidget* parent) override;
    CManagerAuctions* Auctions() override;
    // The flag dialog for a found item (nothing is flagged yet): the mark chosen, -1 for Cancel.
    int ChooseFlag(QWidget* parent) override;

private:
    void ListsChanged();

    QWidget* window_;
    IMainEngine& engine_;
    IGroupDialogs* groups_;
    std::unique_ptr<ImportDialogServices> services_;
};
