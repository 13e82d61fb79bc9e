#pragma once
// A throw-away home for tests that touch the data folder: HOME, XDG_DATA_HOME
// and XDG_CONFIG_HOME point into a fresh temporary folder for the object's
// lifetime, and the settings store writes there.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "core/SettingsStore.h"

// Pins the process's time zone for a test. Declare it before any member that
// makes time values: the null time is a local calendar time.
struct PinnedZone {
    explicit PinnedZone(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
};

class TempHome {
public:
    TempHome() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qvtestXXXXXX").string();
        root_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
        Save("HOME", home_);
        Save("XDG_DATA_HOME", data_);
        Save("XDG_CONFIG_HOME", config_);
        ::setenv("HOME", root_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        SetSettingsFolder(Settings().string());
    }
    ~TempHome() {
        SetSettingsFolder({});
        Restore("HOME", home_);
        Restore("XDG_DATA_HOME", data_);
        Restore("XDG_CONFIG_HOME", config_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Settings() const { return root_ / "data" / "Quorvane 3" / "Settings"; }

private:
    struct Saved {
        bool set = false;
        std::string value;
    };
    static void Save(const char* name, Saved& s) {
        const char* v = std::getenv(name);
        s.set = v != nullptr;
        if (v)
            s.value = v;
    }
    static void Restore(const char* name, const Saved& s) {
        if (s.set)
            ::setenv(name, s.value.c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::filesystem::path root_;
    Saved home_, data_, config_;
};
