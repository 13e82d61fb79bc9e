#pragma once
// Where things live on disk, following the XDG base-directory rules.
#include <filesystem>
#include <string>

namespace qv {

std::filesystem::path HomeFolder();
std::filesystem::path XdgDataHome();     // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path XdgConfigHome();   // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path XdgRuntimeDir();   // $XDG_RUNTIME_DIR or the temp folder
std::filesystem::path TempFolder();      // $TMPDIR or /tmp
std::filesystem::path DocumentsFolder(); // XDG documents folder, else ~/Documents

// The program's data folder, "$XDG_DATA_HOME/Quorvane 3"; created with mode 0700
// when create is set.
std::filesystem::path DataFolder(bool create = true);
// The folder of the file-backed registry store, "$XDG_CONFIG_HOME/Quorvane".
std::filesystem::path ConfigFolder(bool create = true);

// The running program's own executable and the folder it sits in.
std::filesystem::path ProgramPath();
std::filesystem::path ProgramFolder();

}  // namespace qv
