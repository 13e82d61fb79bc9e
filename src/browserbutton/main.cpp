// The browser button from the command line: registering and unregistering
// it, and pressing it for an address (which is what a browser extension's
// host does).
#include <cstdio>
#include <cstring>

#include "browserbutton/QVButton.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "Usage: quorvane-button register\n"
                 "       quorvane-button unregister\n"
                 "       quorvane-button exec <page address>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "register") == 0)
        return DllRegisterServer();
    if (argc == 2 && std::strcmp(argv[1], "unregister") == 0)
        return DllUnregisterServer();
    if (argc == 3 && std::strcmp(argv[1], "exec") == 0)
        return QVButtonExec(argv[2]);
    return Usage();
}
