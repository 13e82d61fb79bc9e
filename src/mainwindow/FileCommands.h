#pragma once
// The main window's file commands: export of the grid, import of auction
// files, restore from a backup, settings export and import, and the help and
// tools windows that go with them (quick start guide, licence, bug report,
// statistics). Each is a named QAction of the window.
#include <QObject>
#include <functional>
#include <map>

class CAuctionListGtrl;
class ImportHost;
class QAction;
class QWidget;

enum FileCommandId : int {
    ID_EXPORT_EXCEL = 1535,
    ID_EXPORT_CSV = 1532,
    ID_EXPORT_TDF = 1533,
    ID_EXPORT_TEXT = 1534,
    ID_EXPORT_QVF = 1366,
    ID_EXPORT_QV3 = 1379,
    ID_IMPORT_CSV = 1360,
    ID_IMPORT_TDF = 1362,
    ID_IMPORT_TEXT = 1364,
    ID_IMPORT_QVF = 1368,
    ID_IMPORT_QV3 = 1383,
    ID_IMPORT_DAT = 1370,
};

class FileCommands : public QObject {
    Q_OBJECT
public:
    FileCommands(QWidget* window, CAuctionListGtrl* grid, ImportHost* host);

    // The action of a command id (null when it is not one of these).
    QAction* Action(int id) const;
    // The bid group shown in the group pane.
    std::function<int()> currentGroup;

    void Export(int filterIndex);
    void Import(int format);

private:
    QAction* Add(int id, const char* name, const QString& text);

    QWidget* window_;
    CAuctionListGtrl* grid_;
    ImportHost* host_;
    std::map<int, QAction*> actions_;
};
