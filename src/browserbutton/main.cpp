// The browser button from the command line: registering and unregistering
// it, pressing it for an address, and serving as the browsers'
// native-messaging host (the mode a browser starts it in).
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "browserbutton/ButtonCommand.h"
#include "browserbutton/NativeHost.h"
#include "browserbutton/QVButton.h"
#include "platform/RegistryStore.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "Usage: quorvane-button register\n"
                 "       quorvane-button unregister\n"
                 "       quorvane-button exec <page address>\n"
                 "Started by a browser with its extension's origin or id, it is the\n"
                 "native-messaging host \"%s\".\n",
                 button::kNativeHostName);
    return 2;
}

// The browser's pipes are kept for the messages; what the host starts gets
// /dev/null in their place, so nothing it prints reaches the browser.
int ServeBrowser() {
    std::signal(SIGPIPE, SIG_IGN);
    const int in = fcntl(0, F_DUPFD_CLOEXEC, 3);
    const int out = fcntl(1, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (in < 0 || out < 0 || null < 0)
        return 1;
    dup2(null, 0);
    dup2(null, 1);
    return button::RunNativeHost(in, out, [](const std::string& url, std::string* error) {
        qv::RegistryStore store;
        return button::RunButtonCommand(store, url, error);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "register") == 0)
        return DllRegisterServer();
    if (argc == 2 && std::strcmp(argv[1], "unregister") == 0)
        return DllUnregisterServer();
    if (argc == 3 && std::strcmp(argv[1], "exec") == 0)
        return QVButtonExec(argv[2]);
    if (button::IsNativeHostStart(argc, argv))
        return ServeBrowser();
    return Usage();
}
