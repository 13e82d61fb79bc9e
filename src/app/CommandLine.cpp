#include "app/CommandLine.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/Paths.h"

namespace {

// A value longer than this counts as absent.
constexpr size_t kLongestTagValue = 2047;
// At most this much of a value is kept.
constexpr size_t kKeptTagValue = 2046;

// The text between the first opening tag and the first closing tag after it.
std::optional<std::string_view> TagValue(std::string_view line, std::string_view open,
                                         std::string_view close) {
    size_t start = line.find(open);
    if (start == std::string_view::npos)
        return std::nullopt;
    start += open.size();
    size_t end = line.find(close, start);
    if (end == std::string_view::npos)
        return std::nullopt;
    if (end - start > kLongestTagValue)
        return std::nullopt;
    return line.substr(start, end - start);
}

// atol of the value, kept within 32 bits.
int32_t TagNumber(std::string_view line, std::string_view open, std::string_view close) {
    auto value = TagValue(line, open, close);
    if (!value)
        return 0;
    std::string text(value->substr(0, kKeptTagValue));
    errno = 0;
    long long n = std::strtoll(text.c_str(), nullptr, 10);
    if (n > INT32_MAX)
        return INT32_MAX;
    if (n < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(n);
}

bool ContainsMinimize(std::string_view line) {
    std::string upper(line);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper.find("/MINIMIZE") != std::string::npos;
}

void PutI32(uint8_t* out, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t GetI32(const uint8_t* in) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(in[i]) << (8 * i);
    return static_cast<int32_t>(v);
}

}  // namespace

void ParseCommandLine(std::string* programFolder, std::string* programPath, std::string_view line,
                      bool* startMinimized, ExternalCommandRecord* record) {
    std::memset(record, 0, sizeof *record);
    if (ContainsMinimize(line))
        *startMinimized = true;
    int32_t kind = EXTERNAL_KIND_NONE;
    if (TagValue(line, "<ADD_QV_ATEM>", "</ADD_QV_END>"))
        kind = EXTERNAL_KIND_ITEM;
    if (TagValue(line, "<ADD_QV_AAL_ITEM>", "</ADD_QV_END>"))
        kind = EXTERNAL_KIND_ITEM_OR_LIST;
    if (kind != EXTERNAL_KIND_NONE) {
        record->count = TagNumber(line, "<COUNT>", "</COUNT>");
        if (auto url = TagValue(line, "<URL>", "</URL>")) {
            std::string_view kept = url->substr(0, kKeptTagValue);
            std::memcpy(record->url, kept.data(), kept.size());
        }
    }
    if (TagValue(line, "<SYNHRO_TIME>", "</SYNHRO_TIME>")) {
        kind = EXTERNAL_KIND_CLOCK;
        record->ebayTime = TagNumber(line, "<EBAY_TIME>", "</EBAY_TIME>");
        record->localTime = TagNumber(line, "<LOCAL_TIME>", "</LOCAL_TIME>");
    }
    record->kind = kind;
    std::string path = qv::ProgramPath().string();
    *programPath = path;
    size_t slash = path.rfind('/');
    *programFolder = (slash != std::string::npos && slash >= 1) ? path.substr(0, slash) : std::string();
}

CommandLineRequest ParseCommandLine(std::string_view commandLine) {
    CommandLineRequest request;
    ParseCommandLine(&request.programFolder, &request.programPath, commandLine, &request.startMinimized,
                     &request.record);
    return request;
}

std::string JoinArguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

bool IsBrowserSubprocessCommandLine(std::string_view line) {
    return line.find("--no-sandbox") != std::string_view::npos ||
           line.find("--type=") != std::string_view::npos;
}

std::vector<uint8_t> SerializeExternalRecord(const ExternalCommandRecord& r) {
    std::vector<uint8_t> out(kExternalRecordSize, 0);
    std::memcpy(out.data(), r.url, sizeof r.url);
    PutI32(&out[2048], r.count);
    PutI32(&out[2052], r.kind);
    PutI32(&out[2056], r.reserved0[0]);
    PutI32(&out[2060], r.reserved0[1]);
    PutI32(&out[2064], r.bidGroup);
    PutI32(&out[2068], r.reserved1);
    PutI32(&out[2072], r.ebayTime);
    PutI32(&out[2076], r.localTime);
    PutI32(&out[2080], r.number);
    PutI32(&out[2084], r.fromOtherInstance);
    return out;
}

bool DeserializeExternalRecord(const uint8_t* data, size_t size, ExternalCommandRecord* record) {
    if (!data || size != kExternalRecordSize)
        return false;
    ExternalCommandRecord r{};
    std::memcpy(r.url, data, sizeof r.url);
    r.url[sizeof r.url - 1] = '\0';
    r.count = GetI32(data + 2048);
    r.kind = GetI32(data + 2052);
    r.reserved0[0] = GetI32(data + 2056);
    r.reserved0[1] = GetI32(data + 2060);
    r.bidGroup = 0;
    r.reserved1 = GetI32(data + 2068);
    r.ebayTime = GetI32(data + 2072);
    r.localTime = GetI32(data + 2076);
    r.number = GetI32(data + 2080);
    r.fromOtherInstance = 1;
    *record = r;
    return true;
}
