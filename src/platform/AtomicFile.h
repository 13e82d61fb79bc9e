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

// Replaces `path` with `data`. The file gets `mode` (an existing file keeps its
// own mode unless forceMode). On failure the old file is untouched and *error
// says why.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data, mode_t mode = 0600,
                     std::string* error = nullptr, bool forceMode = false);

// Reads a whole file; false when it cannot be opened or is larger than maxBytes.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out, size_t maxBytes = 256u << 20,
                   std::string* error = nullptr);

// Creates the folder and its parents with the given mode for new folders.
bool MakeFolders(const std::filesystem::path& path, mode_t mode = 0700, std::string* error = nullptr);

}  // namespace qv
