#pragma once
// Files that hold user data are replaced whole: the new contents go to a
// temporary file beside the target, are flushed to disk, and are renamed over
// it, so a crash leaves either the old file or the new one, never a torn one.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

// Replaces `path` with `data`. The new file gets `mode` whatever mode an older
// copy had. On failure the old file is untouched and *error says why.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data, mode_t mode = 0600,
                     std::string* error = nullptr);

// Opens a file of the user's for writing (appending, or truncating), created
// 0600: a link in its place is not followed, anything but a regular file of
// this user is refused, and an existing file open to group or others is
// narrowed to 0600. The descriptor, or -1 with errno set.
int OpenPrivateFile(const std::filesystem::path& path, bool truncate);

// Writes all of data to fd, going on after short writes and interruptions.
bool WriteAll(int fd, std::string_view data);

// Reads a whole file; false when it cannot be opened or is larger than maxBytes.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out, size_t maxBytes = 256u << 20,
                   std::string* error = nullptr);

// Creates the folder and its parents; each folder made here gets exactly
// mode, whatever the umask.
bool MakeFolders(const std::filesystem::path& path, mode_t mode = 0700, std::string* error = nullptr);

// Takes every right of group and others from the folder and everything below
// it that belongs to this user (links are not followed). For folders another
// library fills with files it makes as the umask allows (a browser profile).
void MakeTreePrivate(const std::filesystem::path& folder);

// Creates the folder and its missing parents (0700) and makes sure that only
// this user can reach into it: the folder must be this user's (an existing one
// open to group or others is narrowed to 0700), each folder above it this
// user's or root's and not open to everyone for writing (unless sticky, as
// /tmp), and no link on the way may belong to another user. False with *error
// naming the folder and the reason otherwise.
bool MakePrivateFolder(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace qv
