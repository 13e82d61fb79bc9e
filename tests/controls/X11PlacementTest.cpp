// The placement a window manager leaves: under an X server (Xvfb) the dialog's
// frame is moved the way a window manager moves it, without telling the
// window; the place saved at the end is where the window really stood.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "ControlsFixture.h"
#include "controls/AppProfile.h"
#include "controls/BaseDialog.h"

// The parent's environment, which the Xvfb spawn passes on unchanged.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The dialog saves and restores its placement under Views\Test, Size; the parent writes a
// placement there before the child starts.
class PlacedDialog : public CResDialog {
public:
    PlacedDialog() { resize(400, 300); }

protected:
    void OnInitDialog() override {
        CResDialog::OnInitDialog();
        EnableSaveRestore("Views\\Test", "Size");
    }
};

// Runs in a child process on the X server the parent started.
TEST(X11PlacementChild, MovedByItsFrame) {
    // The variable is set only by the parent test's spawn, so an ordinary run skips this test.
    if (!std::getenv("QV_X11_PLACEMENT_CHILD"))
        GTEST_SKIP() << "run by X11Placement.TheSavedPlaceIsWhereTheWindowManagerPutTheWindow";
    qv::test::EnsureQApplication();
    // The native X11 interface is null under any other platform plugin; the parent sets
    // QT_QPA_PLATFORM=xcb for the child.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr) << "not on X11";
    xcb_connection_t* c = x11->connection();
    PlacedDialog dialog;
    dialog.show();
    QV_WAIT_UNTIL(dialog.isVisible() && dialog.windowHandle()->isExposed(), 5000);
    // 340,180 is the left and top of the placement the parent stored, so the restore has run.
    ASSERT_EQ(dialog.pos(), QPoint(340, 180));
    // A frame as a reparenting window manager makes one, then the frame moved.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t frame = xcb_generate_id(c);
    // The frame is created at the dialog's own place and size, so reparenting alone does not move
    // it on screen.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, root, 340, 180, 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, frame);
    // Reparenting at offset 0,0 puts the dialog's top-left at the frame's top-left; Qt is never
    // asked to move the window.
    xcb_reparent_window(c, static_cast<xcb_window_t>(dialog.winId()), frame, 0, 0);
    const uint32_t corner[] = {0, 0};
    // Only the frame moves to 0,0. The dialog moves on screen with it while its position inside
    // the frame stays the same, and that is the move the saved placement must reflect.
    xcb_configure_window(c, frame, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, corner);
    xcb_flush(c);
    // A round trip: the server has done all that and Qt has the events it caused.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // Lets Qt handle the events caused by the reparent and the move before the dialog closes.
    QCoreApplication::processEvents();
    // Accepting closes the dialog and ends the child, and the parent then reads back the placement
    // the dialog saved.
    dialog.accept();
}

// Starts Xvfb on a display it chooses; -1 when there is none to start.
pid_t StartXvfb(std::string& display) {
    // Xvfb inherits fds[1] and writes its display number there because of -displayfd.
    int fds[2];
    if (::access("/usr/bin/Xvfb", X_OK) != 0 || ::pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The spawned process closes the read end, and its stderr goes to /dev/null.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                          nullptr};
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, "/usr/bin/Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The read asks for one byte less than the buffer holds, so the last byte stays zero.
    char number[16] = {};
    // Written once it listens.
    pollfd ready{fds[0], POLLIN, 0};
    // Waits up to 20 seconds for the number; a failed spawn, a timeout or an empty read leaves n
    // at -1 or 0.
    ssize_t n = spawned == 0 && ::poll(&ready, 1, 20000) == 1 ? ::read(fds[0], number, sizeof number - 1) : -1;
    ::close(fds[0]);
    if (n <= 0) {
        // Xvfb is killed and reaped only when it was actually spawned.
        if (spawned == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        return -1;
    }
    // The number arrives followed by a newline; for example "1\n" becomes ":1".
    display = ":" + std::string(number, static_cast<size_t>(n));
    while (!display.empty() && display.back() == '\n') display.pop_back();
    // The server answers a client before the test hands it on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 20 ms for up to 20 seconds until a connection succeeds, and closes each trial
    // connection at once.
    for (;;) {
        xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
        const bool up = xcb_connection_has_error(c) == 0;
        xcb_disconnect(c);
        if (up)
            return pid;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

class X11Placement : public ControlsFixture {};

// Starts a private X server and spawns this same executable, filtered to the child test, with a
// reduced environment. It waits up to 60 seconds, stops both processes, then reads the placement
// the child saved.
TEST_F(X11Placement, TheSavedPlaceIsWhereTheWindowManagerPutTheWindow) {
    std::string display;
    const pid_t server = StartXvfb(display);
    if (server < 0)
        GTEST_SKIP() << "no X server to start";
    // Left 340, top 180, right 740, bottom 480 make a 400×300 window at 340,180, which matches the
    // frame the child builds.
    qv::AppProfile::WriteString("Views\\Test", "Size", "340,180,740,480,1,0");
    // /proc/self/exe resolves to this test binary, so the child runs the same code.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=X11PlacementChild.MovedByItsFrame";
    const char* argv[] = {self.c_str(), filter.c_str(), nullptr};
    // The child gets only these variables, plus PATH and XDG_RUNTIME_DIR when they are set; HOME
    // and XDG_CONFIG_HOME both point at the fixture's folder_.
    std::vector<std::string> env = {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "QV_X11_PLACEMENT_CHILD=1",
                                    "XDG_CONFIG_HOME=" + folder_.string(), "HOME=" + folder_.string()};
    for (const char* name : {"PATH", "XDG_RUNTIME_DIR"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    // envp points into env's strings, so env must stay unchanged until posix_spawn has run.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The child's output, shown when it fails.
    const std::string output = (folder_ / "child.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout opens onto child.txt first and stderr is then duplicated onto it, so both streams end
    // up in one file.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, const_cast<char**>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // WNOHANG checks every 20 ms; the loop ends when the child exits or 60 seconds pass.
    while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    // status stays -1 when the child never exited, and that fails the check; the child's captured
    // output is attached to the message.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child test failed:\n" << [&] {
        std::ifstream in(output);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    WindowPlacementText stored;
    ASSERT_TRUE(ParsePlacementText(qv::AppProfile::GetString("Views\\Test", "Size"), &stored));
    // The saved left and top are the frame's 0,0, not the 340,180 Qt last set, while the size
    // stays 400×300.
    EXPECT_EQ(QPoint(stored.left, stored.top), QPoint(0, 0));
    EXPECT_EQ(QSize(stored.right - stored.left, stored.bottom - stored.top), QSize(400, 300));
}

}  // namespace
