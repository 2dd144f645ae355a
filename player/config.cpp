// The player's settings and the reader of "VORNPLAY.CFG": pairs of a [Key] line and a value line.
#include "player/config.h"

#include "player/datafile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text_images/file_bytes.h"

PlayerSettings PlayerConfig;

namespace {

// fgets with this buffer reads at most 1023 bytes; the rest of a longer line comes next.
constexpr int kLineBuffer = 1024;
// A settings file is a few hundred bytes; a larger one than this is not read.
constexpr uint64_t kConfigMaxBytes = 1u << 20;

// Cuts the comment and then the trailing line ends. Blanks are kept.
void StripLine(char* line) {
    if (char* semi = std::strchr(line, ';')) *semi = '\0';
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n')) line[--n] = '\0';
}

// The text between the first '[' and the ']' that balances it; empty without a full pair.
std::string ExtractKey(const char* line) {
    const char* open = std::strchr(line, '[');
    if (!open) return std::string();
    int depth = 0;
    for (const char* p = open; *p; ++p) {
        if (*p == '[') {
            ++depth;
        } else if (*p == ']' && --depth == 0) {
            return std::string(open + 1, p);
        }
    }
    return std::string();
}

std::vector<std::string> SplitValues(const char* line) {
    std::vector<std::string> values;
    const char* start = line;
    for (const char* p = line;; ++p) {
        if (*p == ',' || *p == '\0') {
            values.emplace_back(start, p);
            if (*p == '\0') break;
            start = p + 1;
        }
    }
    return values;
}

// An optional sign and the digits that follow it; anything else reads as 0. Values beyond
// 32 bits stop at the nearest limit rather than wrapping.
int32_t ReadInteger(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT64_C(0x80000000)) value = INT64_C(0x80000000);
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

float ReadFraction(const std::string& text) {
    const double v = std::strtod(text.c_str(), nullptr);
    if (std::isnan(v) || v < 0.0 || v > 1.0) return 0.5f;
    return static_cast<float>(v);
}

void ApplyPair(const std::string& key, const std::vector<std::string>& values) {
    struct Toggle {
        const char* key;
        bool PlayerSettings::*field;
    };
    static const Toggle kToggles[] = {
        {"VerticalSynch", &PlayerSettings::VerticalSynch},     {"DropFrames", &PlayerSettings::DropFrames},
        {"InterpolateUV", &PlayerSettings::InterpolateUV},     {"FitScreen", &PlayerSettings::FitScreen},
        {"FullScrSmooth", &PlayerSettings::FullScrSmooth},     {"FullScrShowTime", &PlayerSettings::FullScrShowTime},
        {"FullScrShowFps", &PlayerSettings::FullScrShowFps},
    };
    if (key == "VideoMode") {
        if (values.size() < 2) return;
        PlayerConfig.VideoMode.width = ReadInteger(values[0]);
        PlayerConfig.VideoMode.height = ReadInteger(values[1]);
    } else if (key == "MousePosition") {
        if (values.size() < 2) return;
        PlayerConfig.MousePosition.x = ReadFraction(values[0]);
        PlayerConfig.MousePosition.y = ReadFraction(values[1]);
    } else if (key == "KeyMap") {
        if (values.empty()) return;
        PlayerConfig.KeyMap = values[0];
    } else {
        for (const Toggle& t : kToggles) {
            if (key == t.key) {
                if (!values.empty()) PlayerConfig.*t.field = ReadInteger(values[0]) != 0;
                return;
            }
        }
    }
}

// $XDG_CONFIG_HOME/vornplay/VORNPLAY.CFG, or ~/.config/vornplay/VORNPLAY.CFG; empty when neither
// variable gives an absolute base.
std::string UserConfigPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/vornplay/VORNPLAY.CFG";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/vornplay/VORNPLAY.CFG";
    return std::string();
}

// Only a regular file of a sensible size: a FIFO would block start-up, and a huge file would
// hold it up for as long as it takes to read.
FILE* OpenSettingsFile(const char* path) {
    uint64_t size = 0;
    FILE* f = OpenRegularFile(path, &size);
    if (f && size > kConfigMaxBytes) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

}  // namespace

void LoadConfig() { LoadConfigFrom(DataDirectory()); }

void LoadConfigFrom(const std::string& dataDir) {
    FILE* f = OpenSettingsFile("VORNPLAY.CFG");
    if (!f) {
        const std::string user = UserConfigPath();
        if (!user.empty()) f = OpenSettingsFile(user.c_str());
    }
    if (!f && !dataDir.empty()) f = OpenSettingsFile((dataDir + "VORNPLAY.CFG").c_str());
    if (!f) return;

    char keyLine[kLineBuffer];
    char valueLine[kLineBuffer];
    while (std::fgets(keyLine, sizeof keyLine, f) && std::fgets(valueLine, sizeof valueLine, f)) {
        StripLine(keyLine);
        StripLine(valueLine);
        // A blank or comment-only line ends the whole file, not just this pair.
        if (keyLine[0] == '\0' || valueLine[0] == '\0') break;
        ApplyPair(ExtractKey(keyLine), SplitValues(valueLine));
    }
    std::fclose(f);
}
