#pragma once
// Which system the program runs on: the kernel from uname(2) and the
// distribution from os-release. The version code keeps the scale the
// settings and the problem report use; every current system is 24, so the
// features meant for current systems are on.
#include <string>
#include <string_view>

class SystemInfo {
public:
    static constexpr int kCurrentSystemCode = 24;

    // Detection from the running system.
    SystemInfo();
    // Detection from given values (tests): uname's sysname, release and
    // machine, and the text of an os-release file.
    SystemInfo(std::string_view sysname, std::string_view release, std::string_view machine,
               std::string_view osRelease);
    virtual ~SystemInfo();

    int GetVersionCode() const { return versionCode_; }
    // True on a 64-bit machine (the kernel's, whatever this program was built for).
    bool Is64Bit() const;
    // The distribution's name (os-release PRETTY_NAME, else NAME), at most 127 bytes; empty when unknown.
    const std::string& ProductName() const { return productName_; }
    int MajorVersion() const { return major_; }
    int MinorVersion() const { return minor_; }
    int BuildNumber() const { return build_; }

    // "<name> (64-bit) Build:<patch> <major>.<minor> [1]": the system's name
    // for problem reports, the kernel's version numbers behind it.
    std::string VersionName() const;

private:
    void Classify(std::string_view sysname, std::string_view release, std::string_view machine,
                  std::string_view osRelease);

    int versionCode_ = kCurrentSystemCode;
    std::string sysname_;
    std::string machine_;
    std::string productName_;
    int major_ = 0;
    int minor_ = 0;
    int build_ = 0;
};

// The value of one os-release key (quotes and escapes removed); empty when absent.
std::string OsReleaseValue(std::string_view text, std::string_view key);

// The system's name into out (at most outLen - 1 bytes); returns the build number.
int GetWindowsVersionName(char* out, int outLen);
// The program-wide instance's code above 23.
bool IsWindows10OrLater();
// A fresh instance's code above 15, and its 64-bit test in is64Bit (when given).
bool IsWindowsVistaOrLater(bool* is64Bit);
// The instance built with the program's global objects.
const SystemInfo& TheSystemInfo();
