#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/RegistryStore.h"

namespace fs = std::filesystem;

namespace {

fs::path FreshStore(const char* name) {
    auto dir = fs::temp_directory_path() / ("qv-reg-" + std::to_string(getpid())) / name;
    fs::remove_all(dir);
    return dir / "registry";
}

constexpr char kRun[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST(RegistryStore, ValuesKeepTheirTypeAndCaseInsensitiveNames) {
    qv::RegistryStore store(FreshStore("values"));
    EXPECT_FALSE(store.GetString(kRun, "Quorvane"));
    ASSERT_TRUE(store.SetString(kRun, "Quorvane", "\"/opt/q/Quorvane\" -autorun"));
    ASSERT_TRUE(store.SetDword("HKEY_CURRENT_USER\\Software\\Q", "ProxyEnable", 4294967295u));
    EXPECT_EQ(
        store.GetString("hkey_current_user\\software\\microsoft\\windows\\currentversion\\run\\", "QUORVANE"),
        "\"/opt/q/Quorvane\" -autorun");
    EXPECT_EQ(store.GetDword("HKEY_CURRENT_USER\\Software\\Q", "proxyenable"), 4294967295u);
    EXPECT_FALSE(store.GetString("HKEY_CURRENT_USER\\Software\\Q", "ProxyEnable"));  // a number, not a text

    // Awkward characters survive a reload from disk.
    const std::string awkward = "tab\there\nline\\back\rslash";
    ASSERT_TRUE(store.SetString(kRun, "", awkward));
    qv::RegistryStore again(store.File());
    EXPECT_EQ(again.GetString(kRun, ""), awkward);
    ASSERT_TRUE(again.SetString(kRun, "quorvane", "replaced"));
    EXPECT_EQ(store.ValueNames(kRun).size(), 2u);

    struct stat st {};
    ASSERT_EQ(stat(store.File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RegistryStore, KeysAndTheirRemoval) {
    qv::RegistryStore store(FreshStore("keys"));
    ASSERT_TRUE(store.CreateKey("HKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command"));
    ASSERT_TRUE(store.SetString("HKEY_CLASSES_ROOT\\.htm", "", "htmlfile"));
    EXPECT_TRUE(store.KeyExists("HKEY_CLASSES_ROOT\\htmlfile"));
    EXPECT_EQ(store.SubKeys("HKEY_CLASSES_ROOT"), (std::vector<std::string>{"htmlfile", ".htm"}));

    EXPECT_TRUE(store.DeleteValue("HKEY_CLASSES_ROOT\\.htm", ""));
    EXPECT_TRUE(store.KeyExists("HKEY_CLASSES_ROOT\\.htm"));  // the key outlives its last value
    EXPECT_FALSE(store.DeleteValue("HKEY_CLASSES_ROOT\\.htm", ""));

    EXPECT_TRUE(store.DeleteKey("HKEY_CLASSES_ROOT\\htmlfile"));
    EXPECT_FALSE(store.KeyExists("HKEY_CLASSES_ROOT\\htmlfile\\shell"));
    EXPECT_TRUE(store.KeyExists("HKEY_CLASSES_ROOT\\.htm"));
    EXPECT_FALSE(store.DeleteKey("HKEY_CLASSES_ROOT\\htmlfile"));
    EXPECT_FALSE(store.KeyExists("HKEY_CLASSES_ROOT\\.ht"));  // not a prefix match
}

TEST(RegistryStore, ConcurrentWritersLoseNothing) {
    const auto file = FreshStore("concurrent");
    auto writer = [&](int id) {
        qv::RegistryStore store(file);
        for (int i = 0; i < 25; ++i)
            ASSERT_TRUE(store.SetDword("HKEY_CURRENT_USER\\T",
                                       "w" + std::to_string(id) + "_" + std::to_string(i),
                                       static_cast<uint32_t>(i)));
    };
    std::thread a(writer, 1), b(writer, 2), c(writer, 3);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(qv::RegistryStore(file).ValueNames("HKEY_CURRENT_USER\\T").size(), 75u);
}

}  // namespace
