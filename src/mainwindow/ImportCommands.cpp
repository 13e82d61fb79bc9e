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
#include "dialogs/DlgImportLimit.h"
#include "dialogs/DlgImportMain.h"
#include "dialogs/ImportDialogServices.h"
#include "dialogs/ImportPageLogic.h"
#include "engine/EngineEnvironment.h"
#include "mainwindow/GroupDialogsHost.h"
#include "mainwindow/MainEngine.h"

namespace {
// The Favorites menu's own entries ("Add to Favorites...", "Organize Favorites...", a line).
constexpr int kOwnFavouriteEntries = 3;

// A favourite's name as a menu shows it literally (no mnemonic, no shortcut column).
QString MenuText(const std::string& name) {
    QString text = QString::fromStdString(name);
    text.replace('&', "&&");
    text.replace('\t', ' ');
    return text;
}
}  // namespace

ImportCommands::ImportCommands(QWidget* window, IMainEngine& engine, IGroupDialogs* groups)
    : QObject(window), window_(window), engine_(engine), groups_(groups) {
    openAddress = [](const std::string& address) { OpenUrl(address, 1, false, false); };
    services_ = std::make_unique<ImportDialogServices>([this] { return window_; });
    services_->chooseFlag = [this](QWidget* parent) { return ChooseFlag(parent); };
    SetDialogServices(services_.get());

    auto command = [&](int id, const char* name, const QString& text) {
        auto* action = new QAction(text, window_);
        action->setObjectName(name);
        action->setData(id);
        window_->addAction(action);
        return action;
    };
    import_ = command(ID_IMPORT_MYEBAY, "actionImport", "Import from My eBay");
    import_->setToolTip("Import auctions from eBay lists");
    addFavourite_ = command(ID_ADD_FAVORITE, "actionAddFavorite", "Add to Favorites...");
    organize_ = command(ID_ORGANIZE_FAVORITES, "actionOrganizeFavorites", "Organize Favorites...");
    connect(import_, &QAction::triggered, this, [this] { OpenImportSheet(IMPORT_START_MYEBAY); });
    connect(organize_, &QAction::triggered, this, [this] { OpenImportSheet(IMPORT_START_SEARCH); });
    connect(addFavourite_, &QAction::triggered, this, [this] {
        const std::string address = browserAddress ? browserAddress() : std::string();
        if (AddFavouriteWithDialog(nullptr, false, window_, address, 0))
            ListsChanged();
    });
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

void ImportCommands::ListsChanged() {
    SetListsChanged(1, true);
}

void ImportCommands::OpenImportSheet(int startCode) {
    CDlgImportMain sheet(startCode, currentGroup ? currentGroup() : 0, window_, QString(), this);
    sheet.exec();
    if (sheet.Changed())
        ListsChanged();
}

void ImportCommands::FillFavouritesMenu(QMenu* menu) {
    const QList<QAction*> actions = menu->actions();
    for (int i = kOwnFavouriteEntries; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        actions[i]->deleteLater();
    }
    MenuModel model;
    BuildFavouritesMenu(model, TheGlobals().Favourites(), IMPORT_SEARCH);
    auto add = [this](QMenu* into, const MenuEntry& entry) {
        QAction* action = into->addAction(MenuText(entry.text));
        const int id = entry.command - kFavouriteCommandBase;
        connect(action, &QAction::triggered, this, [this, id] { OpenFavourite(id); });
    };
    for (const MenuEntry& entry : model.entries) {
        if (!entry.popup) {
            add(menu, entry);
            continue;
        }
        QMenu* sub = menu->addMenu(MenuText(entry.text));
        for (const MenuEntry& child : entry.popup->entries) add(sub, child);
    }
}

void ImportCommands::OpenFavourite(int id) {
    const CFavourite* favourite = TheGlobals().FindFavourite(IMPORT_SEARCH, id);
    if (!favourite)
        return;
    std::string address = favourite->url;
    FixUrlEntities(address);
    if (IsWebAddress(address) && openAddress)
        openAddress(address);
}

bool ImportCommands::AskImportLimit(QWidget* parent, ExternalCommandRecord* record) {
    CDlgImportLimit dialog(record, record->bidGroup, parent, this);
    return dialog.exec() == QDialog::Accepted;
}
