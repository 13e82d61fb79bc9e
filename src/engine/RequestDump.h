#pragma once
// A worker's request dump: the executor's traces and steps collected in a
// CDump and written as the diagnostic archive. Before an archive is written,
// every known password is masked in every text, in each form a page or a
// request body may carry it.
#include <memory>
#include <string>
#include <vector>

#include "core/Dump.h"
#include "engine/EngineEnvironment.h"
#include "engine/Exec.h"

class RequestDump : public ExecDump {
public:
    void Clear() override { dump_.Clear(false); }
    void AddTrace(const std::string& trace) override { AddTrace(trace, std::string()); }
    void AddTrace(const std::string& trace, const std::string& page) override;
    void AppendHeader(const std::string& text) override;
    void SetError(int code) override { dump_.SetError(code); }
    void WriteZip() override { Write(nullptr); }

    // Masks the secrets, then writes the archive; false when it could not be written.
    bool Write(const char* name);
    CDump& Dump() { return dump_; }
    // The texts to mask (passwords); empty ones are ignored.
    void SetSecrets(std::vector<std::string> secrets) { secrets_ = std::move(secrets); }

private:
    CDump dump_;
    std::vector<std::string> secrets_;
};

// The text with each secret replaced by "mypassword" in its plain, URL-encoded,
// form-encoded, JSON and HTML forms.
std::string MaskDumpSecrets(std::string text, const std::vector<std::string>& secrets);

// The executor of one worker with its own request dump. The dump of the
// worker running on the calling thread is found with CurrentRequestDump.
class DumpingExecutor : public IRequestExecutor {
public:
    explicit DumpingExecutor(int workerIndex);
    ~DumpingExecutor() override;
    int ExecuteCommand(qv::MessageTarget* window, int type, void* object, int source, int argument1,
                       int argument2) override;
    RequestDump& Dump() { return dump_; }

private:
    RequestDump dump_;
    std::unique_ptr<CExec> exec_;
};

// The dump of the executor made on this thread, or null.
RequestDump* CurrentRequestDump();
