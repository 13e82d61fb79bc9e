// Cindervault: backs the data folder up into a zip file and restores it.
#include <QApplication>
#include <QMessageBox>

#include "companions/CindervaultDlg.h"
#include "platform/InstanceSocket.h"
#include "platform/Paths.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string error;
    // Prepares the data folder with these subfolders. If that fails, a message box shows the error
    // and the program exits with 1 before any dialog opens.
    if (!qv::PrepareDataFolder({"Files", "BackUp", "Comm", "Temp", "Data", "Settings"}, &error)) {
        QMessageBox::critical(nullptr, "Quorvane BackUp/Restore Center", QString::fromStdString(error));
        return 1;
    }
    CindervaultConfig config;
    config.dataFolder = qv::DataFolder();
    // An empty instance folder makes IsMainProgramRunning report false, so the dialog then treats
    // the main program as not running.
    config.instanceFolder = qv::InstanceFolder(&error);
    config.mainProgram = qv::ProgramFolder() / "Quorvane";
    CCindervaultDlg dialog(config);
    dialog.exec();
    return 0;
}
