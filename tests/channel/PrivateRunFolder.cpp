// Every channel of this test program lives in a run folder of its own, made
// before the first test and removed at the end, instead of the user's real one.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

struct PrivateRunFolder {
    PrivateRunFolder() : owner(getpid()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qvchanrunXXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) return;
        folder = tmpl;
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~PrivateRunFolder() {
        // Forked peers end with _exit; only the test process itself cleans up.
        if (folder.empty() || getpid() != owner) return;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    pid_t owner;
    std::filesystem::path folder;
};

const PrivateRunFolder runFolder;

}  // namespace
