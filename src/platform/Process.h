#pragma once
// Starting and ending programs. Programs are started from an argument vector,
// never through a shell. Ending "by name" means ending the processes of this
// user whose executable is exactly the given program file, never a substring.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qv {

// Starts program (a path) with args (args[0] is the program name the child
// sees; when empty the program path is used). Returns the child's id, or -1
// with *error set.
pid_t SpawnProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                   std::string* error = nullptr);

// Waits up to ms for a child of ours to end and reaps it; true when it ended
// (*exitStatus gets the wait status).
bool WaitChildProcess(pid_t pid, int64_t ms, int* exitStatus = nullptr);

// Processes of the current user, other than this one, whose executable is
// the given file (compared after resolving links).
std::vector<pid_t> FindOwnProcesses(const std::filesystem::path& executable);

// Asks each of those processes to end (SIGTERM), waits up to graceMs for
// them, then kills what is left (SIGKILL). Returns how many were ended.
int EndOwnProcesses(const std::filesystem::path& executable, int64_t graceMs = 2000);

// Of those processes, only the ones that have a file of `folder` mapped (a
// program's channel to its own starter, say) are ended the same way.
int EndOwnProcessesUsing(const std::filesystem::path& executable, const std::filesystem::path& folder,
                         int64_t graceMs = 2000);

// True when the process has a file in `folder` (or below it) mapped into
// memory, that file removed since or not.
bool ProcessMapsFileIn(pid_t pid, const std::filesystem::path& folder);

// True when the process holds the file open (a descriptor naming it, compared
// after resolving links).
bool ProcessHasFileOpen(pid_t pid, const std::filesystem::path& file);

// Ends the given processes: SIGTERM to all, up to graceMs for all of them
// together, then SIGKILL. Returns how many were ended.
int EndProcesses(const std::vector<pid_t>& pids, int64_t graceMs = 2000);

// Ends one process the same way; true when it is gone.
bool EndProcess(pid_t pid, int64_t graceMs = 2000);

}  // namespace qv
