/*
 * Checks that SystemInfo builds its names from the kernel name, release, machine and os-release
 * text handed to its constructor, independent of the host. x86_64 and aarch64 count as 64-bit, and
 * i686 and armv7l as 32-bit. The release's third number is the build, and its first two give
 * major.minor.
 */
#include <gtest/gtest.h>

#include "core/SystemInfo.h"

TEST(SystemInfo, ReportsTheCurrentCodeAndALinuxName) {
    const char* osRelease =
        "NAME=\"Debian GNU/Linux\"\n"
        "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
        "ID=debian\n";
    // The release "6.1.0-18-amd64" gives Build:0 and 6.1.
    SystemInfo info("Linux", "6.1.0-18-amd64", "x86_64", osRelease);
    EXPECT_EQ(info.GetVersionCode(), 24);
    EXPECT_TRUE(info.Is64Bit());
    EXPECT_EQ(info.VersionName(), "Debian GNU/Linux 12 (bookworm) (64-bit) Build:0 6.1 [1]");
    EXPECT_EQ(info.BuildNumber(), 0);
}

TEST(SystemInfo, NamesFromOddInputs) {
    struct Case {
        const char* machine;
        const char* release;
        const char* osRelease;
        const char* name;
    };
    // NAME is used when PRETTY_NAME is absent, and "Linux" when no name exists. Quotes are
    // stripped, escaped quotes are unescaped, a control byte is dropped, and a longer key such as
    // PRETTY_NAMEX does not match.
    const Case cases[] = {
        {"i686", "5.10.7", "NAME=Alpine\n", "Alpine (32-bit) Build:7 5.10 [1]"},
        {"aarch64", "6.8.12-arch1", "PRETTY_NAME='Arch \"rolling\"'\r\n",
         "Arch \"rolling\" (64-bit) Build:12 6.8 [1]"},
        {"armv7l", "", "", "Linux (32-bit) Build:0 0.0 [1]"},
        {"x86_64", "6.1", "PRETTY_NAME=\"Esc \\\"quoted\\\"\"\n", "Esc \"quoted\" (64-bit) Build:0 6.1 [1]"},
        {"x86_64", "6.1",
         "PRETTY_NAMEX=nope\nPRETTY_NAME=\"A\x01"
         "B\"\n",
         "AB (64-bit) Build:0 6.1 [1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemInfo info("Linux", c.release, c.machine, c.osRelease);
        EXPECT_EQ(info.VersionName(), c.name);
        EXPECT_EQ(info.GetVersionCode(), 24);
    }
    // A product name is cut to 127 bytes.
    SystemInfo longName("Linux", "6.1", "x86_64", "PRETTY_NAME=" + std::string(300, 'n') + "\n");
    EXPECT_EQ(longName.ProductName().size(), 127u);
}

// The Windows-named queries report true here, and the name fits the 16-byte buffer with its
// terminator.
TEST(SystemInfo, CurrentSystemDefaultsHold) {
    bool is64 = false;
    EXPECT_TRUE(IsWindowsVistaOrLater(&is64));
    EXPECT_TRUE(IsWindows10OrLater());
    char name[16];
    GetWindowsVersionName(name, sizeof name);
    EXPECT_LT(std::string(name).size(), sizeof name);
}
