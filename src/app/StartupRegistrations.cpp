#include "app/StartupRegistrations.h"

#include <system_error>

#include "core/MainWindowServices.h"
#include "platform/AtomicFile.h"
#include "platform/RegistryStore.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramKey = "HKEY_CURRENT_USER\\Software\\Quorvane";
constexpr const char* kHostName = "com.quorvane.application";

struct HostList {
    const char* key;
    const char* browser;  // folder of the manifest in the install path
};

const HostList kHostLists[] = {
    {"HKEY_CURRENT_USER\\Software\\Google\\Chrome\\NativeMessagingHosts", "chrome"},
    {"HKEY_CURRENT_USER\\Software\\Wow6432Node\\Google\\Chrome\\NativeMessagingHosts", "chrome"},
    {"HKEY_CURRENT_USER\\Software\\Mozilla\\NativeMessagingHosts", "firefox"},
    {"HKEY_CURRENT_USER\\Software\\Wow6432Node\\Mozilla\\NativeMessagingHosts", "firefox"},
};

// Where the browsers of this desktop look for per-user hosts: the browser's
// own folder (only browsers that are there get a host) and its host folder.
struct HostFolder {
    const char* browserFolder;
    const char* hostFolder;
    const char* browser;
};

const HostFolder kHostFolders[] = {
    {".config/google-chrome", ".config/google-chrome/NativeMessagingHosts", "chrome"},
    {".config/chromium", ".config/chromium/NativeMessagingHosts", "chrome"},
    {".mozilla", ".mozilla/native-messaging-hosts", "firefox"},
};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The path without a last component naming the program file: "Quorvane"
// (unless that is a folder) or, as stored by older installations,
// "quorvane.exe" in any case.
bool CutProgramName(std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return false;
    const std::string last = path.substr(slash + 1);
    std::error_code ec;
    const bool program = (last == "Quorvane" && !fs::is_directory(path, ec)) || Lower(last) == "quorvane.exe";
    if (!program)
        return false;
    path.resize(slash);
    return true;
}

void LinkManifest(const fs::path& home, const HostFolder& folder, const std::string& installPath) {
    std::error_code ec;
    const fs::path manifest = fs::path(installPath) / folder.browser / "manifest.json";
    if (!fs::is_directory(home / folder.browserFolder, ec) || !fs::is_regular_file(manifest, ec))
        return;
    const fs::path hostFolder = home / folder.hostFolder;
    // The browser reads the folder: 0755 whatever the umask, never open for writing.
    qv::MakeFolders(hostFolder, 0755);
    const fs::path link = hostFolder / (std::string(kHostName) + ".json");
    // Only our own link is ever replaced; a file the user put there stays.
    if (fs::exists(fs::symlink_status(link, ec))) {
        if (!fs::is_symlink(fs::symlink_status(link, ec)))
            return;
        if (fs::read_symlink(link, ec) == manifest)
            return;
        fs::remove(link, ec);
    }
    fs::create_symlink(manifest, link, ec);
}

// The recorded folder still holds the running program's file: the program
// was not moved away from it.
bool HoldsProgram(const std::string& folder, const std::string& programPath) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(folder) / fs::path(programPath).filename(), ec);
}

}  // namespace

std::string FixInstallPath(qv::RegistryStore& store, const std::string& programPath) {
    const bool keyExists = store.KeyExists(kProgramKey);
    std::string path;
    if (keyExists)
        path = store.GetString(kProgramKey, "InstallPath").value_or("");
    while (!path.empty() && path.back() == ' ') path.pop_back();
    const bool fromRegistry = !path.empty();
    if (!fromRegistry)
        path = programPath;
    const bool cut = CutProgramName(path);
    // A program moved or installed elsewhere follows itself: the sounds, the
    // browsers' host manifests and the companions live beside it.
    const bool moved = fromRegistry && !programPath.empty() && !HoldsProgram(path, programPath);
    if (moved)
        path = fs::path(programPath).parent_path().string();
    // Nothing installs this program for the user: its first start records
    // where it lives, so that the browser button and the companions find it.
    if (moved || (cut && (keyExists || !fromRegistry)))
        store.SetString(kProgramKey, "InstallPath", path);
    return path;
}

std::string RegisterProgramFolder(qv::RegistryStore& store, const std::string& programPath,
                                  const fs::path& home) {
    ProgramValues::SetProgramPath(programPath);
    const std::string installPath = FixInstallPath(store, programPath);
    ProgramValues::SetInstallFolder(installPath);
    RegisterNativeMessagingHosts(store, installPath, home);
    return installPath;
}

void RegisterNativeMessagingHosts(qv::RegistryStore& store, const std::string& installPath,
                                  const fs::path& home) {
    for (const HostList& list : kHostLists) {
        const std::string key = std::string(list.key) + "\\" + kHostName;
        const std::string value = installPath + "/" + list.browser + "/manifest.json";
        store.SetString(key, "", value);
    }
    if (home.empty())
        return;
    for (const HostFolder& folder : kHostFolders) LinkManifest(home, folder, installPath);
}
