// The alert sounds that ship with the program: every sound the alert table
// names is found where the alerts look for it (the program's folder) and is a
// short PCM WAV file of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "../core/TempHome.h"
#include "core/MainWindowServices.h"
#include "engine/ManagerAlerts.h"

namespace {

// error stays empty while the file checks out; seconds is whole frames divided by the sample rate,
// and samples holds the raw bytes of the data chunk.
struct WavFacts {
    std::string error;  // empty when the file is a PCM WAV file
    int channels = 0;
    int bits = 0;
    uint32_t rate = 0;
    double seconds = 0;
    std::string samples;
};

// Both readers assemble little-endian values byte by byte, and the caller must make sure the bytes
// up to at + 3 (or at + 1) exist.
uint32_t U32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t U16(const std::string& s, size_t at) {
    return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

// Reads the RIFF header, the format chunk and the data chunk.
WavFacts ReadWav(const std::string& path) {
    WavFacts w;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        w.error = "cannot be read";
        return w;
    }
    const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) {
        w.error = "no RIFF WAVE header";
        return w;
    }
    // The RIFF size field must equal the file length less its first 8 bytes, so a file with extra
    // or missing bytes is refused.
    if (U32(s, 4) != s.size() - 8) {
        w.error = "RIFF size " + std::to_string(U32(s, 4)) + " for a file of " + std::to_string(s.size());
        return w;
    }
    bool haveFormat = false;
    uint16_t blockAlign = 0;
    // Chunks are walked after the 12-byte header, and the walk stops when fewer than 8 bytes
    // remain for a chunk header.
    for (size_t at = 12; at + 8 <= s.size();) {
        const std::string id = s.substr(at, 4);
        const uint32_t size = U32(s, at + 4);
        // The check subtracts from the remaining length instead of adding size to at, so a huge
        // size cannot wrap around.
        if (size > s.size() - at - 8) {
            w.error = "chunk " + id + " runs past the end";
            return w;
        }
        if (id == "fmt " && size >= 16) {
            if (U16(s, at + 8) != 1) {
                w.error = "not PCM";
                return w;
            }
            w.channels = U16(s, at + 10);
            w.rate = U32(s, at + 12);
            blockAlign = U16(s, at + 20);
            w.bits = U16(s, at + 22);
            // For mono 16-bit at 22050 Hz, blockAlign must be 1 * 16 / 8 = 2 and the byte rate
            // must be 22050 * 2 = 44100.
            if (U32(s, at + 16) != w.rate * blockAlign || blockAlign != w.channels * w.bits / 8) {
                w.error = "inconsistent format chunk";
                return w;
            }
            haveFormat = true;
        } else if (id == "data") {
            // Requiring the format chunk first also keeps blockAlign and rate nonzero for the
            // division below.
            if (!haveFormat || blockAlign == 0 || w.rate == 0) {
                w.error = "data before the format";
                return w;
            }
            w.samples = s.substr(at + 8, size);
            // For example, 44100 data bytes with blockAlign 2 give 22050 frames, which at 22050 Hz
            // is 1.0 second.
            w.seconds = double(size / blockAlign) / w.rate;
            return w;
        }
        // Odd-sized chunks are followed by a pad byte, so a chunk of size 5 advances the walk by
        // 14 bytes.
        at += 8 + size + (size & 1);
    }
    w.error = "no data chunk";
    return w;
}

TEST(AlertSoundFiles, EveryAlertFindsAShortPcmWaveOfItsOwn) {
    TempHome home;
    // The alerts look for sound files next to the program path, and the path is cleared again
    // after the check.
    ProgramValues::SetProgramPath(QV_BIN_DIR "/Quorvane");
    // Kinds 13 and 11 reuse the files of kinds 5 and 6, so ten rows name only eight distinct
    // files.
    const struct {
        int kind;
        const char* file;
    } table[] = {
        {1, "Won.wav"},          {2, "Lost.wav"},         {3, "OutBid.wav"},  {5, "ChangedWatch.wav"},
        {4, "ChangedBid.wav"},   {7, "EndSoonWatch.wav"}, {6, "EndSoon.wav"}, {8, "EndSoonNoBid.wav"},
        {13, "ChangedWatch.wav"}, {11, "EndSoon.wav"},
    };
    std::map<std::string, std::string> samplesByFile;
    {
        // The inner block ends the alerts object's life before the program path is cleared.
        CManagerAlerts alerts;
        for (const auto& row : table) {
            SCOPED_TRACE(row.file);
            const AlertRow* found = alerts.FindAlertRow(row.kind);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->soundFile, std::string(QV_BIN_DIR) + "/" + row.file);
            const WavFacts wav = ReadWav(found->soundFile);
            ASSERT_EQ(wav.error, "");
            EXPECT_EQ(wav.channels, 1);
            EXPECT_EQ(wav.bits, 16);
            EXPECT_EQ(wav.rate, 22050u);
            EXPECT_GE(wav.seconds, 0.2);
            EXPECT_LE(wav.seconds, 2.0);
            samplesByFile[row.file] = wav.samples;
        }
        // Every other row of the table names one of these files too.
        for (int i = 0; i < kAlertRowCount; ++i) {
            const AlertRow& row = alerts.Row(i);
            // defaultSound is compared as a bare file name against the files the table found, so
            // every row's default must be one of the eight.
            EXPECT_TRUE(samplesByFile.count(row.defaultSound)) << row.name << ": " << row.defaultSound;
        }
    }
    ProgramValues::SetProgramPath({});
    // Eight files, eight different tunes.
    ASSERT_EQ(samplesByFile.size(), 8u);
    // The sample bytes are compared pairwise, so two files with the same audio fail even if their
    // names differ.
    for (auto a = samplesByFile.begin(); a != samplesByFile.end(); ++a)
        for (auto b = std::next(a); b != samplesByFile.end(); ++b)
            EXPECT_NE(a->second, b->second) << a->first << " sounds like " << b->first;
}

}  // namespace
