#pragma once
// Where things live on disk, following the XDG base-directory rules.
#include <filesystem>
#include <string>
#include <vector>

namespace qv {

// What HomeFolder gives when neither HOME nor the user's passwd entry names a
// home: a folder that does not exist, so nothing is written anywhere shared.
inline constexpr const char kNoHome[] = "/nonexistent";

std::filesystem::path HomeFolder();
std::filesystem::path XdgDataHome();      // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path XdgConfigHome();    // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path XdgRuntimeDir();    // $XDG_RUNTIME_DIR or the temp folder
std::filesystem::path TempFolder();       // $TMPDIR or /tmp
std::filesystem::path DocumentsFolder();  // XDG documents folder, else ~/Documents

// The program's data folder, "$XDG_DATA_HOME/Quorvane 3"; created with mode 0700
// (and checked to be private, see MakePrivateFolder) when create is set.
std::filesystem::path DataFolder(bool create = true);
// Makes the data folder and the given folders in it private to this user
// (MakePrivateFolder); false with *error saying which folder is refused and
// why, or that no home folder is known. The programs do not start without it.
bool PrepareDataFolder(const std::vector<std::string>& subfolders, std::string* error);
// The folder of the file-backed registry store, "$XDG_CONFIG_HOME/Quorvane".
std::filesystem::path ConfigFolder(bool create = true);

// The running program's own executable and the folder it sits in.
std::filesystem::path ProgramPath();
std::filesystem::path ProgramFolder();

}  // namespace qv
