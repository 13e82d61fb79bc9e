/*
 * Carries out the update once the wait is over. UpdaterWait decides from a clock and a "still
 * running" check when waiting ends. FinishUpdate then, in copy mode, replaces the destination with
 * the source, keeping a ".old" copy that is put back if the copy fails; in restart mode it starts
 * the program. Each failure message goes to the report callback.
 */
#include "companions/Updater.h"

#include <cstdlib>
#include <system_error>

#include "platform/Clock.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

const char kCopyHint[] =
    "Please try the update again, or download the current setup program from the Quorvane download page "
    "and run it.";

// Builds the message: the code, the source and the destination on separate CRLF lines, a blank
// line, then the hint.
std::string CopyFailureMessage(int code, const std::string& source, const std::string& destination) {
    return "Error copying files (" + std::to_string(code) + ")\r\n" + source + "\r\n" + destination +
           "\r\n\r\n" + kCopyHint;
}

}  // namespace

UpdaterWait::UpdaterWait(qv::Clock& clock, std::function<bool()> running)
    : clock_(clock), running_(std::move(running)), startMs_(clock.TickMs()) {}

// With a 6000 ms minimum and a 60000 ms longest wait: at 3000 ms the result is false whatever is
// running; at 7000 ms it is true once the program has ended; at 60000 ms it is true with *gaveUp
// set. *gaveUp is reset on each call.
bool UpdaterWait::Done(bool* gaveUp) const {
    const uint64_t elapsed = clock_.TickMs() - startMs_;
    if (gaveUp)
        *gaveUp = false;
    if (elapsed < static_cast<uint64_t>(kUpdaterMinimumWaitMs))
        return false;
    if (!running_())
        return true;
    if (elapsed < static_cast<uint64_t>(kUpdaterLongestWaitMs))
        return false;
    if (gaveUp)
        *gaveUp = true;
    return true;
}

bool CopyUpdateFile(const fs::path& from, const fs::path& to, std::string* error) {
    std::error_code ec;
    // On failure the error text is the numeric error code, which ReplaceWithBackup turns back into
    // a number with atoi.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        *error = std::to_string(ec.value());
        return false;
    }
    return true;
}

bool ReplaceWithBackup(const std::string& source, const std::string& destination, std::string* message,
                       const UpdaterCopier& copier) {
    // "/x/prog" gets the backup name "/x/prog.old". An earlier backup is removed first so the
    // rename can take the name; errors there are ignored through ec.
    const fs::path backup = destination + ".old";
    std::error_code ec;
    fs::remove(backup, ec);
    // symlink_status counts a dangling symbolic link as existing, so it is moved aside as well.
    const bool hadDestination = fs::exists(fs::symlink_status(destination, ec));
    if (hadDestination) {
        fs::rename(destination, backup, ec);
        if (ec) {
            *message = CopyFailureMessage(ec.value(), source, destination);
            return false;
        }
    }
    std::string error;
    if (copier(source, destination, &error)) {
        fs::remove(source, ec);
        return true;
    }
    // Whatever the failed copy left is dropped and the old file put back.
    if (hadDestination) {
        fs::remove(destination, ec);
        fs::rename(backup, destination, ec);
    }
    *message = CopyFailureMessage(std::atoi(error.c_str()), source, destination);
    return false;
}

bool RestartProgram(const std::string& program, std::string* message) {
    std::string error;
    if (qv::SpawnProcess(program, {program}, &error) > 0)
        return true;
    *message = "Error executing application (" + error + ")";
    return false;
}

void FinishUpdate(const BrindlemoorCommandLine& line, const std::function<void(const std::string&)>& report,
                  const UpdaterCopier& copier) {
    std::string message;
    // message is shared by both steps. A failed copy is reported and the restart is still
    // attempted.
    if (line.copy && !ReplaceWithBackup(line.source, line.destination, &message, copier))
        report(message);
    if (line.restart && !RestartProgram(line.Program(), &message))
        report(message);
}
