#pragma once
// A block of memory shared between processes of the same user: a POSIX
// shared-memory object created exclusively with mode 0600 and mapped whole.
#include <cstddef>
#include <string>

namespace qv {

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates the object; fails when one of that name exists already. name
    // starts with "/" and holds no other "/". The block starts zeroed. The
    // creator removes the name again when it closes the block.
    bool Create(const std::string& name, size_t size, std::string* error = nullptr);
    // Maps an existing object of at least size bytes.
    bool Open(const std::string& name, size_t size, std::string* error = nullptr);
    void Close();

    void* Data() const { return data_; }
    size_t Size() const { return size_; }
    bool IsOpen() const { return data_ != nullptr; }
    const std::string& Name() const { return name_; }

private:
    bool Map(int fd, size_t size, std::string* error);

    std::string name_;
    void* data_ = nullptr;
    size_t size_ = 0;
    bool owner_ = false;
};

}  // namespace qv
