#pragma once
// Stands in for the running main program as far as a hand-over goes: the
// single-instance server in a runtime folder of the test's own, which the
// programs the test starts are given as XDG_RUNTIME_DIR.
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/InstanceSocket.h"

// The instance folder the programs find under runtimeDir.
inline std::filesystem::path InstanceFolderIn(const std::filesystem::path& runtimeDir) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    const std::filesystem::path folder = qv::InstanceFolder();
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    return folder;
}

// Every message the server is sent until a hand-over came or ms passed.
inline std::vector<qv::InstanceMessage> ReceiveUntilHandover(qv::InstanceServer& server, int ms) {
    std::vector<qv::InstanceMessage> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline &&
           (got.empty() || got.back().type != qv::INSTANCE_HANDOVER)) {
        pollfd p{server.WatchFd(), POLLIN, 0};
        poll(&p, 1, 20);  // the time-outs of silent peers run as well
        server.HandlePending([&](const qv::InstanceMessage& m) {
            got.push_back(m);
            return 1u;
        });
    }
    return got;
}
