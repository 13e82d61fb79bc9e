/*
 * Collects one worker's request dump and masks secrets before the dump is written. DumpingExecutor
 * owns a RequestDump and a CExec built to write into it. It marks that dump as the calling
 * thread's current one when it is made and again before each command, so CurrentRequestDump finds
 * it from code the command runs. Write passes the dump's header text and every item's header and
 * stream through MaskDumpSecrets, then writes the archive.
 */
#include "engine/RequestDump.h"

#include <cctype>
#include <cstring>

#include "core/Utilities.h"
#include "ebay/Http.h"
#include "ebay/TextUtil.h"

namespace {

thread_local RequestDump* t_current = nullptr;

constexpr const char* kMask = "mypassword";

void ReplaceAll(std::string& text, const std::string& from) {
    if (from.empty())
        return;
    // The search resumes after the inserted replacement, so the replacement is never searched
    // again. An empty pattern returns early because it would match at every position.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + std::strlen(kMask)))
        text.replace(at, from.size(), kMask);
}

std::string FormEncoded(const std::string& secret) {
    std::string encoded = ebay::UrlEncoded(secret);
    std::string out;
    for (size_t i = 0; i < encoded.size(); ++i) {
        // Where the URL-encoding has "%20", the form encoding has '+': a secret "a b" is searched
        // as "a+b".
        if (encoded.compare(i, 3, "%20") == 0) {
            out += '+';
            i += 2;
        } else {
            out += encoded[i];
        }
    }
    return out;
}

std::string JsonEscaped(const std::string& secret) {
    std::string out;
    for (char c : secret) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string MaskDumpSecrets(std::string text, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        if (secret.empty())
            continue;
        text = MaskPassword(std::move(text), secret);
        ReplaceAll(text, FormEncoded(secret));
        ReplaceAll(text, JsonEscaped(secret));
        ReplaceAll(text, EscapeHtmlText(secret));
        // Lower-case hexadecimal digits in a percent-encoded form.
        std::string encoded = ebay::UrlEncoded(secret);
        // Lower-cases the two characters after each '%', so "%2F" becomes "%2f". The loop stops
        // where fewer than two characters follow.
        for (size_t i = 0; i + 2 < encoded.size(); ++i)
            if (encoded[i] == '%') {
                encoded[i + 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(encoded[i + 1])));
                encoded[i + 2] = static_cast<char>(std::tolower(static_cast<unsigned char>(encoded[i + 2])));
            }
        ReplaceAll(text, encoded);
    }
    return text;
}

void RequestDump::AddTrace(const std::string& trace, const std::string& page) {
    CDumpItem* item = dump_.AddItem(nullptr);
    item->header = trace;
    item->stream = page;
}

void RequestDump::AppendHeader(const std::string& text) {
    if (CDumpItem* last = dump_.GetLastItem())
        last->header += text;
    else
        dump_.headerText += text;
}

bool RequestDump::Write(const char* name) {
    dump_.headerText = MaskDumpSecrets(dump_.headerText, secrets_);
    for (int i = 0; i < dump_.ItemCount(); ++i) {
        CDumpItem* item = dump_.ItemAt(i);
        item->header = MaskDumpSecrets(item->header, secrets_);
        item->stream = MaskDumpSecrets(item->stream, secrets_);
    }
    return dump_.WriteZip(name);
}

DumpingExecutor::DumpingExecutor(int workerIndex) : exec_(std::make_unique<CExec>(workerIndex, &dump_)) {
    t_current = &dump_;
}

DumpingExecutor::~DumpingExecutor() {
    // Clears the thread's pointer only when it still names this dump, so a dump made later on the
    // same thread stays current.
    if (t_current == &dump_)
        t_current = nullptr;
}

int DumpingExecutor::ExecuteCommand(qv::MessageTarget* window, int type, void* object, int source,
                                    int argument1, int argument2) {
    t_current = &dump_;
    return exec_->ExecuteCommand(window, type, object, source, argument1, argument2);
}

RequestDump* CurrentRequestDump() {
    return t_current;
}
