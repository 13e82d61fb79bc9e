// Arbitrary bytes as a settings file: parsing, every read form and a rewrite
// must neither crash nor produce a file that parses differently.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/IniDocument.h"
#include "core/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    qv::IniDocument doc(text);
    for (const std::string& section : doc.Sections())
        for (const std::string& key : doc.Keys(section)) {
            auto value = doc.Get(section, key);
            if (value) {
                unsigned char block[64];
                DecodeSettingBlock(*value, block, value->size() / 2 > 0 ? (value->size() / 2 - 1) % 64 : 0);
            }
        }
    // A rewritten file reads back with the same values.
    qv::IniDocument again(doc.Serialize());
    for (const std::string& section : doc.Sections())
        for (const std::string& key : doc.Keys(section))
            if (doc.Get(section, key) != again.Get(section, key))
                __builtin_trap();
    doc.Set("Options\\General", "Key", "value");
    if (doc.Get("Options\\General", "Key") != std::optional<std::string>("value"))
        __builtin_trap();
    return 0;
}
