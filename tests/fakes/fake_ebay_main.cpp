// The fake eBay site as a program: serves on 127.0.0.1 until stdin closes or
// it gets SIGINT/SIGTERM. Prints the port and the CA file, and with
// --curl-args the connect-to arguments for the curl command-line tool.
//   fake_ebay [--http] [--curl-args]
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "fakes/FakeEbay.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    fakes::FakeEbay::Options options;
    bool curlArgs = false;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--http") == 0) options.https = false;
        else if (strcmp(argv[i], "--curl-args") == 0) curlArgs = true;
        else {
            fprintf(stderr, "usage: %s [--http] [--curl-args]\n", argv[0]);
            return 2;
        }
    }
    fakes::FakeEbay site(options);
    if (!site.Start()) {
        fprintf(stderr, "fake_ebay: could not start\n");
        return 1;
    }
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    printf("port %d\nca %s\n", site.Port(), site.CaFile().c_str());
    if (curlArgs) {
        for (const std::string& entry : site.ConnectToEntries()) printf("--connect-to %s ", entry.c_str());
        printf("--cacert %s\n", site.CaFile().c_str());
    }
    fflush(stdout);
    char buf[256];
    while (!g_stop) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            if (read(STDIN_FILENO, buf, sizeof buf) <= 0) break;
        }
    }
    site.Stop();
    return 0;
}
