#pragma once
// The one program the main program may start as it ends (the backup centre,
// the restarter, a verified update installer). It is kept as a program path
// and an argument vector and started without a shell, at most once.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct ExitCommand {
    std::filesystem::path program;  // absolute
    std::vector<std::string> args;  // without the program name
    // When set, the program runs only if its SHA-256 (hexadecimal) still is this.
    std::string sha256;
};

// Starts a program; false when it could not be started.
using ExitSpawner = std::function<bool(const ExitCommand& command)>;

// Stores the command to run at exit (the last one set wins).
void SetExitCommand(const ExitCommand& command);
bool HasExitCommand();
// Starts the stored command once: the first call takes it, later calls do
// nothing. Safe to call from the shut-down watchdog and the normal exit alike.
// Returns true when a command was started.
bool RunOnExit(const ExitSpawner& spawner = {});

// The commands the main window stores, with absolute paths beside the program.
ExitCommand BackupCentreCommand(const std::filesystem::path& programFolder);
// A downloaded installer: run without arguments, only while it matches its digest.
ExitCommand InstallerCommand(const std::filesystem::path& installer, const std::string& sha256);
ExitCommand RestartCommand(const std::filesystem::path& programFolder, const std::string& programPath);
