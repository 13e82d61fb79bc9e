#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/SharedMemory.h"

namespace {

TEST(SharedMemory, CreatedExclusivelyPrivateAndRemovedByItsCreator) {
    const std::string name = "/qv-test-shm-" + std::to_string(getpid());
    std::string error;
    qv::SharedMemory creator;
    ASSERT_TRUE(creator.Create(name, 4096, &error)) << error;
    EXPECT_EQ(static_cast<const char*>(creator.Data())[100], 0);

    qv::SharedMemory second;
    EXPECT_FALSE(second.Create(name, 4096, &error));  // exists already

    struct stat st {};
    ASSERT_EQ(stat(("/dev/shm" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::strcpy(static_cast<char*>(creator.Data()), "hello");
    qv::SharedMemory reader;
    ASSERT_TRUE(reader.Open(name, 4096, &error)) << error;
    EXPECT_STREQ(static_cast<const char*>(reader.Data()), "hello");
    EXPECT_FALSE(qv::SharedMemory().Open(name, 8192, &error));  // larger than the object

    creator.Close();
    EXPECT_STREQ(static_cast<const char*>(reader.Data()), "hello");  // the mapping outlives the name
    EXPECT_FALSE(qv::SharedMemory().Open(name, 4096, &error));
    EXPECT_FALSE(qv::SharedMemory().Create("no-slash", 16, &error));
    EXPECT_FALSE(qv::SharedMemory().Create("/a/b", 16, &error));
}

}  // namespace
