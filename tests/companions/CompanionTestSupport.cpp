/*
 * Gives tests that run the companion programs as real child processes a place to work and a way to
 * start them. TempFolderTest gives each test its own folder under /tmp. SetUp makes it, TearDown
 * deletes it with everything in it, and Write fills files inside it. StartProgram spawns a program
 * with a bare environment rooted at a chosen home. InstanceFolderIn works out the instance folder
 * a child would use for a given runtime folder. AwaitFile and ReadText let a test wait for what
 * the child leaves behind and then read it.
 */
#include "CompanionTestSupport.h"

#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/InstanceSocket.h"

namespace fs = std::filesystem;

namespace qv::test {

void TempFolderTest::SetUp() {
    char templ[] = "/tmp/qvcompanion-XXXXXX";
    // mkdtemp rewrites the X's in templ and creates the folder, so tests running side by side each
    // get a distinct path.
    base_ = mkdtemp(templ);
}

void TempFolderTest::TearDown() {
    std::error_code ec;
    // Permissions are restored first so that a folder a test left read-only cannot stop
    // remove_all. The error_code overloads keep TearDown from throwing.
    fs::permissions(base_, fs::perms::owner_all, ec);
    fs::remove_all(base_, ec);
}

fs::path TempFolderTest::Write(const std::string& relative, const std::string& text) {
    const fs::path path = base_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

pid_t StartProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& home,
                   const std::vector<std::string>& extraEnv) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The char pointers point into the strings held by all, so all must outlive the spawn. argv[0]
    // is the program path itself.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Only these variables reach the child, so its settings and data land under home and not under
    // the real user's folders.
    std::vector<std::string> env{"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                 "XDG_CONFIG_HOME=" + (home / ".config").string(), "PATH=/usr/bin:/bin"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so program must be a path. A nonzero result means no child
    // was made, and that is reported as -1.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

fs::path InstanceFolderIn(const fs::path& run) {
    const char* old = getenv("XDG_RUNTIME_DIR");
    // The value is copied before setenv runs, because setenv may replace the storage old points
    // into.
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    const fs::path folder = qv::InstanceFolder();
    // Restoring separately from unsetting keeps an unset variable unset rather than turning it
    // into an empty one.
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    return folder;
}

bool AwaitFile(const fs::path& file, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(file))
            return true;
        // Polls every 20 ms. The check after the loop gives one last look at the deadline, so even
        // ms = 0 checks once.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fs::exists(file);
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    // Copies the whole file byte for byte. A file that cannot be opened gives an empty string.
    text << in.rdbuf();
    return text.str();
}

}  // namespace qv::test
