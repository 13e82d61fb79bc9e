#pragma once
// A private folder per test, and starting the companion programs in it with
// an environment of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes text to base_/relative (folders made as needed).
    std::filesystem::path Write(const std::string& relative, const std::string& text);
    std::filesystem::path base_;
};

// Starts program with args and a bare environment (HOME, the XDG folders
// below home, PATH) plus extra "NAME=value" entries; the child's id or -1.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& home, const std::vector<std::string>& extraEnv = {});

// The instance folder the programs find with XDG_RUNTIME_DIR set to run
// (this process's own setting is left as it was).
std::filesystem::path InstanceFolderIn(const std::filesystem::path& run);

// Waits (bounded by ms of real time) until a file exists.
bool AwaitFile(const std::filesystem::path& file, int ms = 10000);

std::string ReadText(const std::filesystem::path& file);

}  // namespace qv::test
