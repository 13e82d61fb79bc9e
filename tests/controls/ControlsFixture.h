/*
 * Gives each test its own temporary folder as XDG_CONFIG_HOME, so stored settings land there, then
 * restores the earlier value and deletes the folder.
 */
#pragma once
// A private configuration folder (the registry store lives there) for one test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/QtTestSupport.h"

class ControlsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qv::test::EnsureQApplication();
        char templ[] = "/tmp/qvctl-XXXXXX";
        folder_ = mkdtemp(templ);
        const char* old = getenv("XDG_CONFIG_HOME");
        // An unset variable is told apart from an empty one, so TearDown unsets it rather than
        // setting it to an empty string.
        hadOld_ = old != nullptr;
        old_ = old ? old : "";
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_)
            setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path folder_;

private:
    bool hadOld_ = false;
    std::string old_;
};
