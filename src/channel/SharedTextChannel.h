#pragma once
// The private text channel between the main program and the sign-in browser:
// one shared block of 2,000,000 bytes holding one NUL-terminated text, and two
// auto-reset events (the server event, set by the main program after it wrote
// a command; the client event, set by the browser after it wrote a reply).
//
// Both are files mapped into memory, in the user's private run folder (the
// instance folder: "quorvane" in $XDG_RUNTIME_DIR, else "Run" in the data
// folder, mode 0700), where no other user can make or squat a name. Each file
// is mode 0600 with the user id in its name. The main program (role 1)
// creates them exclusively; the browser (role 0) finds them by the same rule
// and only opens existing ones that belong to the same user. The creator
// removes the names when it closes the channel.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qv::channel {

struct EventBlock;

}  // namespace qv::channel

class SharedTextChannel {
public:
    static constexpr size_t kBlockSize = 2'000'000;
    static constexpr size_t kMaxText = kBlockSize - 1;
    static constexpr int kRoleBrowser = 0;
    static constexpr int kRoleMain = 1;

    SharedTextChannel();
    ~SharedTextChannel();
    SharedTextChannel(const SharedTextChannel&) = delete;
    SharedTextChannel& operator=(const SharedTextChannel&) = delete;

    // 0 on success; 1 with ErrorText() set on failure.
    int Open(int role, const std::string& name);
    // Writes at most kMaxText bytes of text and a NUL, then sets the own event.
    // A reply of the other side that nobody read any more is dropped first, so
    // the next Receive answers this text and not an older one.
    int Send(std::string_view text);
    // Waits up to ms (0 polls) for the other side's event; out := the block's
    // text, or empty on time-out. Returns out's length. The browser side
    // wipes a command from the block once it has read it.
    int Receive(std::string& out, int64_t ms);
    // Unmaps and closes everything; the creator also removes the names.
    void Close();

    bool IsOpen() const { return view_ != nullptr && events_ != nullptr; }
    int Role() const { return role_; }
    const std::string& ErrorText() const { return errorText_; }

    // The folder of every channel of the user; empty with *error set when it
    // cannot be made private.
    static std::filesystem::path Folder(std::string* error = nullptr);
    // The files of a channel (for tests and diagnostics); empty without a folder.
    static std::filesystem::path MappingPath(const std::string& name);
    static std::filesystem::path EventsPath(const std::string& name);

private:
    int Fail(const char* format, int error);
    bool OpenEvents(const std::string& name);
    bool OpenMapping(const std::string& name);

    char* view_ = nullptr;
    qv::channel::EventBlock* events_ = nullptr;
    std::string errorText_;
    int role_ = 0;
    bool created_ = false;
    std::string mappingName_;
    std::string eventsName_;
};
