#include "signin/SignInCommands.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "channel/BrowserProtocol.h"
#include "platform/Sync.h"

ParsedCommand ParseSignInCommand(std::string_view text) {
    ParsedCommand p;
    p.fields = SplitString(text, '\t');
    size_t n = p.fields.size();
    if (n == 0 || n > 3) return p;
    const std::string& word = p.fields[0];
    struct Entry {
        const char* word;
        SignInCommand command;
        size_t fields;  // 0: any count of 1 to 3
    };
    static const Entry kTable[] = {
        {"URL", SignInCommand::Url, 2},       {"JS", SignInCommand::Js, 2},
        {"FULLINPUT", SignInCommand::FullInput, 3}, {"EXIT", SignInCommand::Exit, 0},
        {"SHOW", SignInCommand::Show, 0},     {"RELOAD", SignInCommand::Reload, 0},
        {"WAIT", SignInCommand::Wait, 0},
    };
    for (const Entry& e : kTable) {
        if (word != e.word) continue;
        p.command = (e.fields == 0 || e.fields == n) ? e.command : SignInCommand::Fail;
        return p;
    }
    p.command = SignInCommand::Unknown;
    return p;
}

bool NeedsShift(char32_t ch) {
    if (ch >= 'A' && ch <= 'Z') return true;
    static const std::u32string kShifted = U"!\"#$%&()*+:<>?@^_{|}~";
    return kShifted.find(ch) != std::u32string::npos;
}

namespace {

// Decodes UTF-8; a byte that does not start a valid sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc >> 6) == 2;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

}  // namespace

std::vector<KeyStroke> PlanKeystrokes(std::string_view utf8Text) {
    std::vector<KeyStroke> plan;
    for (char32_t ch : DecodeUtf8(utf8Text)) plan.push_back({ch, NeedsShift(ch)});
    return plan;
}

std::string JsStringLiteral(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '<': out += "\\x3c"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    // U+2028/U+2029 end a line in older JavaScript; keep them escaped.
    for (std::string seq : {std::string("\xE2\x80\xA8"), std::string("\xE2\x80\xA9")}) {
        for (size_t pos; (pos = out.find(seq)) != std::string::npos;)
            out.replace(pos, 3, seq[2] == '\xA8' ? "\\u2028" : "\\u2029");
    }
    out += '"';
    return out;
}

std::string BuildFocusScript(std::string_view elementId) {
    return "var el = document.getElementById(" + JsStringLiteral(elementId) + ");if(el) el.focus();";
}

namespace {

// Ids of live (not zombie) processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> out;
    DIR* d = opendir("/proc");
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        std::ifstream f("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        if (!std::getline(f, line)) continue;
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && state != 'Z') out.push_back(static_cast<pid_t>(pid));
    }
    closedir(d);
    return out;
}

bool Alive(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(f, line)) return false;
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace

void KillOwnHelperProcesses(pid_t parent) {
    for (int round = 0; round < 3; ++round) {
        std::vector<pid_t> children = ChildrenOf(parent);
        if (children.empty()) return;
        pid_t pid = children.back();
        kill(pid, SIGTERM);
        for (int i = 0; i < 50 && Alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Alive(pid)) kill(pid, SIGKILL);
    }
}

std::function<void()> StartExitWatchdog(int64_t graceMs, int64_t hangMs, std::function<void()> end) {
    auto engineEnded = std::make_shared<qv::Event>(true, false);
    std::thread([graceMs, hangMs, engineEnded, end = std::move(end)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(graceMs));
        engineEnded->Wait(hangMs);
        end();
    }).detach();
    return [engineEnded] { engineEnded->Set(); };
}

bool ParseSignInCommandLine(const std::vector<std::string>& args, std::string& cacheWord,
                            std::string& channelWord) {
    std::string joined;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) joined += ' ';
        joined += args[i];
    }
    std::vector<std::string> words = SplitString(joined, ' ');
    if (words.size() != 2) return false;
    for (const std::string& w : words) {
        // The cache word names a folder: it must stay one plain name.
        if (w.empty() || w == "." || w == ".." || w.find('/') != std::string::npos) return false;
    }
    cacheWord = words[0];
    channelWord = words[1];
    return true;
}
