#pragma once
// A request dump for tests that keeps everything written to it, across the
// clearing at the start of each request.
#include <string>

#include "engine/Exec.h"

class RecordingExecDump : public ExecDump {
public:
    void Clear() override { ++clears; }
    void AddTrace(const std::string& trace) override { text += trace; }
    void AppendHeader(const std::string& header) override { text += header; }
    void SetError(int code) override { error = code; }

    std::string text;
    int clears = 0;
    int error = 0;
};
