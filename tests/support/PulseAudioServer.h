#pragma once
// A private PulseAudio server with a null sink for one test: it plays into
// nothing, at the pace of a real output, and is reached through PULSE_SERVER
// while the object lives. Every wait has a time-out.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class PulseAudioServer {
public:
    // Starts the server; Problem() says why when it did not come up.
    PulseAudioServer() {
        const std::string program = FindProgram("pulseaudio");
        if (program.empty()) {
            problem_ = "the pulseaudio program is not installed (scripts/install-deps.sh installs it)";
            return;
        }
        char folder[] = "/tmp/qvpulse-XXXXXX";
        if (!mkdtemp(folder)) {
            problem_ = "no temporary folder";
            return;
        }
        folder_ = folder;
        std::filesystem::create_directories(folder_ / "run");
        std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);
        socket_ = (folder_ / "run" / "native").string();
        std::vector<std::string> args = {program,
                                         "-n",
                                         "--daemonize=no",
                                         "--exit-idle-time=-1",
                                         "--use-pid-file=no",
                                         "--log-target=stderr",
                                         "-L",
                                         "module-null-sink sink_name=quorvane_test",
                                         "-L",
                                         "module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
        std::vector<std::string> env = {"HOME=" + folder_.string(), "XDG_RUNTIME_DIR=" + (folder_ / "run").string(),
                                        "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                                        "PATH=/usr/bin:/bin"};
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string log = (folder_ / "server.log").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (pid_ < 0) {
            problem_ = "pulseaudio could not be started";
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!Answers()) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                problem_ = "pulseaudio ended at start: " + Log();
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                problem_ = "pulseaudio did not answer within 15 s: " + Log();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const char* old = std::getenv("PULSE_SERVER");
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
        running_ = true;
    }

    ~PulseAudioServer() {
        if (running_) {
            if (hadOld_)
                setenv("PULSE_SERVER", old_.c_str(), 1);
            else
                unsetenv("PULSE_SERVER");
        }
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            bool ended = false;
            for (int i = 0; i < 100 && !ended; ++i) {
                ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
                if (!ended)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!ended) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        if (!folder_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(folder_, ec);
        }
    }

    PulseAudioServer(const PulseAudioServer&) = delete;
    PulseAudioServer& operator=(const PulseAudioServer&) = delete;

    bool Running() const { return running_; }
    const std::string& Problem() const { return problem_; }
    std::string Log() const {
        std::ifstream in(folder_ / "server.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    static std::string FindProgram(const std::string& name) {
        const char* path = std::getenv("PATH");
        std::stringstream dirs(std::string(path ? path : "") + ":/usr/bin:/bin");
        std::string dir;
        while (std::getline(dirs, dir, ':')) {
            if (dir.empty())
                continue;
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        return {};
    }

    // True once the server accepts a connection on its socket.
    bool Answers() const {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socket_.copy(address.sun_path, sizeof address.sun_path - 1);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return ok;
    }

    std::filesystem::path folder_;
    std::string socket_;
    pid_t pid_ = -1;
    bool running_ = false;
    std::string problem_;
    std::string old_;
    bool hadOld_ = false;
};
