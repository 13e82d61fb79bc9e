#include "platform/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/AtomicFile.h"

namespace qv {

namespace {
std::filesystem::path EnvPath(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v == '/') ? std::filesystem::path(v) : std::filesystem::path();
}

// Reads XDG_DOCUMENTS_DIR from user-dirs.dirs ("$HOME/Documents" form).
std::filesystem::path UserDirsDocuments() {
    std::ifstream in(XdgConfigHome() / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0)
            return HomeFolder() / value.substr(value.size() > 5 ? 6 : 5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return {};
}
}  // namespace

std::filesystem::path HomeFolder() {
    if (auto home = EnvPath("HOME"); !home.empty())
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    // Never a shared folder such as /tmp, where another user could have made
    // our folders first: a home that does not exist makes every use fail.
    return kNoHome;
}

std::filesystem::path XdgDataHome() {
    auto p = EnvPath("XDG_DATA_HOME");
    return p.empty() ? HomeFolder() / ".local/share" : p;
}

std::filesystem::path XdgConfigHome() {
    auto p = EnvPath("XDG_CONFIG_HOME");
    return p.empty() ? HomeFolder() / ".config" : p;
}

std::filesystem::path XdgRuntimeDir() {
    auto p = EnvPath("XDG_RUNTIME_DIR");
    return p.empty() ? TempFolder() : p;
}

std::filesystem::path TempFolder() {
    auto p = EnvPath("TMPDIR");
    return p.empty() ? std::filesystem::path("/tmp") : p;
}

std::filesystem::path DocumentsFolder() {
    auto p = UserDirsDocuments();
    return p.empty() ? HomeFolder() / "Documents" : p;
}

std::filesystem::path DataFolder(bool create) {
    auto p = XdgDataHome() / "Quorvane 3";
    if (create)
        MakePrivateFolder(p);
    return p;
}

bool PrepareDataFolder(const std::vector<std::string>& subfolders, std::string* error) {
    if (EnvPath("XDG_DATA_HOME").empty() && HomeFolder() == kNoHome) {
        if (error)
            *error =
                "No home folder is known (HOME is not set and the user has none): set HOME or XDG_DATA_HOME";
        return false;
    }
    const std::filesystem::path data = DataFolder(false);
    if (!MakePrivateFolder(data, error))
        return false;
    for (const std::string& sub : subfolders)
        if (!MakePrivateFolder(data / sub, error))
            return false;
    return true;
}

std::filesystem::path ConfigFolder(bool create) {
    auto p = XdgConfigHome() / "Quorvane";
    if (create)
        MakeFolders(p, 0700);
    return p;
}

std::filesystem::path ProgramPath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

std::filesystem::path ProgramFolder() {
    return ProgramPath().parent_path();
}

}  // namespace qv
