/*
 * Hosts the main window's import commands and serves the import dialogs. The constructor registers
 * an ImportDialogServices bound to the window, and the destructor unregisters it, so the
 * registration lasts exactly as long as this object. New groups go to the group dialogs when they
 * are given, and auction access goes to the engine. Each change reported by the import sheet or
 * the favourite dialog marks the lists changed. The favourites menu is rebuilt from the global
 * favourites on every fill.
 */
#include "mainwindow/ImportCommands.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "core/EbayPages.h"
#include "core/Globals.h"
#include "core/MainWindowServices.h"
#include "core/SelectionMenus.h"
#include "core/TextCoding.h"
#include "dialogs/DlgFavourite.h"
#include "dialogs/DlgFlags.h"
#include "dialogs/DlgImportLimit.h"
#include "dialogs/DlgImportMain.h"
#include "dialogs/ImportDialogServices.h"
#include "dialogs/ImportPageLogic.h"
#include "engine/EngineEnvironment.h"
#include "dialogs/GroupDialogsHost.h"
#include "mainwindow/MainEngine.h"

namespace {
// The Favorites menu's own entries ("Add to Favorites...", "Organize Favorites...", a line).
constexpr int kOwnFavouriteEntries = 3;

// A favourite's name as a menu shows it literally (no mnemonic, no shortcut column).
QString MenuText(const std::string& name) {
    // For example, "R&D\tNew" is shown as "R&D New".
    QString text = QString::fromStdString(name);
    text.replace('&', "&&");
    text.replace('\t', ' ');
    return text;
}
}  // namespace

ImportCommands::ImportCommands(QWidget* window, IMainEngine& engine, IGroupDialogs* groups)
    : QObject(window), window_(window), engine_(engine), groups_(groups) {
    // The window is handed out through a lambda on each use, and chooseFlag routes the flag dialog
    // back to this object.
    services_ = std::make_unique<ImportDialogServices>([this] { return window_; });
    services_->chooseFlag = [this](QWidget* parent) { return ChooseFlag(parent); };
    SetDialogServices(services_.get());
}

ImportCommands::~ImportCommands() {
    SetDialogServices(nullptr);
}

int ImportCommands::NewGroup(QWidget* parent) {
    return groups_ ? groups_->EditGroup(0, parent) : ImportHost::NewGroup(parent);
}

CManagerAuctions* ImportCommands::Auctions() {
    return engine_.Auctions();
}

int ImportCommands::ChooseFlag(QWidget* parent) {
    // With a null parent, the window becomes the dialog's parent.
    CDlgFlags dialog({}, -1, parent ? parent : window_);
    return dialog.exec() == QDialog::Accepted ? dialog.ChosenFlag() : -1;
}

void ImportCommands::ListsChanged() {
    SetListsChanged(1, true);
}

void ImportCommands::OpenImportSheet(int startCode) {
    // When currentGroup is unset, 0 is passed as the group.
    CDlgImportMain sheet(startCode, currentGroup ? currentGroup() : 0, window_, QString(), this);
    sheet.exec();
    if (sheet.Changed())
        ListsChanged();
}

void ImportCommands::AddFavourite() {
    // With no browser hook, the dialog starts with an empty address.
    const std::string address = browserAddress ? browserAddress() : std::string();
    if (AddFavouriteWithDialog(nullptr, false, window_, address, 0))
        ListsChanged();
}

// Everything after the menu's own first entries is removed before refilling, so repeated fills do
// not pile up favourites. The removed actions are deleted later rather than at once, so none is
// freed while the menu may still be handling it.
void ImportCommands::FillFavouritesMenu(QMenu* menu, const std::function<void(int command)>& runCommand) {
    const QList<QAction*> actions = menu->actions();
    for (int i = kOwnFavouriteEntries; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        actions[i]->deleteLater();
    }
    MenuModel model;
    BuildFavouritesMenu(model, TheGlobals().Favourites(), IMPORT_SEARCH);
    // Each action captures its command by value and calls runCommand only when it is set.
    auto add = [this, runCommand](QMenu* into, const MenuEntry& entry) {
        QAction* action = into->addAction(MenuText(entry.text));
        const int command = entry.command;
        action->setData(command);
        connect(action, &QAction::triggered, this, [runCommand, command] {
            if (runCommand)
                runCommand(command);
        });
    };
    for (const MenuEntry& entry : model.entries) {
        if (!entry.popup) {
            add(menu, entry);
            continue;
        }
        QMenu* sub = menu->addMenu(MenuText(entry.text));
        // A folder's children are added as plain entries, so only one level of submenus is built.
        for (const MenuEntry& child : entry.popup->entries) add(sub, child);
    }
}

bool ImportCommands::AskImportLimit(QWidget* parent, ExternalCommandRecord* record) {
    // record must be non-null; its own bidGroup is passed along with it.
    CDlgImportLimit dialog(record, record->bidGroup, parent, this);
    return dialog.exec() == QDialog::Accepted;
}
