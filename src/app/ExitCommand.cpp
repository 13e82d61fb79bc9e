#include "app/ExitCommand.h"

#include <cstdio>
#include <mutex>

#include "core/Cipher.h"
#include "core/UpdaterCommandLine.h"
#include "platform/Process.h"

namespace {

std::mutex g_mutex;
bool g_armed = false;
ExitCommand g_command;

bool SpawnDetached(const ExitCommand& command) {
    std::vector<std::string> argv{command.program.string()};
    argv.insert(argv.end(), command.args.begin(), command.args.end());
    std::string error;
    if (qv::SpawnProcess(command.program, argv, &error) < 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", command.program.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool DigestStillMatches(const ExitCommand& command) {
    std::string expected = command.sha256;
    for (char& c : expected)
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    return FileSha256Hex(command.program.string()) == expected;
}

}  // namespace

void SetExitCommand(const ExitCommand& command) {
    std::lock_guard lock(g_mutex);
    g_command = command;
    g_armed = true;
}

bool HasExitCommand() {
    std::lock_guard lock(g_mutex);
    return g_armed;
}

bool RunOnExit(const ExitSpawner& spawner) {
    ExitCommand command;
    {
        std::lock_guard lock(g_mutex);
        if (!g_armed)
            return false;
        g_armed = false;  // cleared before the start: the command runs once
        command = g_command;
    }
    if (!command.sha256.empty() && !DigestStillMatches(command)) {
        std::fprintf(stderr, "%s was changed after it was checked: it is not started\n", command.program.c_str());
        return false;
    }
    return spawner ? spawner(command) : SpawnDetached(command);
}

ExitCommand InstallerCommand(const std::filesystem::path& installer, const std::string& sha256) {
    return ExitCommand{installer, {}, sha256};
}

ExitCommand BackupCentreCommand(const std::filesystem::path& programFolder) {
    return ExitCommand{programFolder / "Cindervault", {}};
}

ExitCommand RestartCommand(const std::filesystem::path& programFolder, const std::string& programPath) {
    return ExitCommand{programFolder / "Brindlemoor", {BuildBrindlemoorCommandLine(programPath, true)}};
}
