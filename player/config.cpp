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

// Text that ReadInteger reads as written: an optional sign, then a digit.
bool StartsWithInteger(const std::string& text) {
    size_t i = text.size() > 0 && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

float ReadFraction(const std::string& text) {
    const double v = std::strtod(text.c_str(), nullptr);
    if (std::isnan(v) || v < 0.0 || v > 1.0) return 0.5f;
    return static_cast<float>(v);
}

// What the reader tells about values it cannot use as written, each with "FILE:LINE: " before it.
struct Warnings {
    std::vector<std::string>* out = nullptr;
    std::string where;

    void Add(const std::string& text) const {
        if (out != nullptr) out->push_back(where + text);
    }
    // An integer field given text that does not start with one.
    void Integer(const std::string& key, const std::string& value, const char* fallback) const {
        if (!StartsWithInteger(value)) Add(key + " \"" + value + "\" is not a number; using " + fallback);
    }
};

std::string FormatFraction(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

void ApplyPair(const std::string& key, const std::vector<std::string>& values, const Warnings& warn) {
    struct Toggle {
        const char* key;
        bool PlayerSettings::*field;
    };
    static const Toggle kToggles[] = {
        {"VerticalSynch", &PlayerSettings::VerticalSynch},     {"DropFrames", &PlayerSettings::DropFrames},
        {"InterpolateUV", &PlayerSettings::InterpolateUV},     {"FitScreen", &PlayerSettings::FitScreen},
        {"FullScrSmooth", &PlayerSettings::FullScrSmooth},     {"FullScrShowTime", &PlayerSettings::FullScrShowTime},
        {"FullScrShowFps", &PlayerSettings::FullScrShowFps},   {"IntegerScale", &PlayerSettings::IntegerScale},
    };
    if (key == "VideoMode") {
        VideoModeSetting& mode = PlayerConfig.VideoMode;
        if (values.size() < 2) {
            warn.Add("VideoMode needs a width and a height, got \"" + values[0] + "\"; keeping " +
                     std::to_string(mode.width) + "," + std::to_string(mode.height));
            return;
        }
        warn.Integer(key, values[0], "0");
        warn.Integer(key, values[1], "0");
        mode.width = ReadInteger(values[0]);
        mode.height = ReadInteger(values[1]);
    } else if (key == "MousePosition") {
        MousePositionSetting& mouse = PlayerConfig.MousePosition;
        if (values.size() < 2) {
            warn.Add("MousePosition needs two fractions, got \"" + values[0] + "\"; keeping " +
                     FormatFraction(mouse.x) + "," + FormatFraction(mouse.y));
            return;
        }
        float* fields[2] = {&mouse.x, &mouse.y};
        for (int i = 0; i < 2; ++i) {
            const char* text = values[i].c_str();
            char* end = nullptr;
            const double v = std::strtod(text, &end);
            *fields[i] = ReadFraction(values[i]);
            if (end == text) {
                warn.Add("MousePosition \"" + values[i] + "\" is not a number; using " + FormatFraction(*fields[i]));
            } else if (std::isnan(v) || v < 0.0 || v > 1.0) {
                warn.Add("MousePosition \"" + values[i] + "\" is not a fraction from 0 to 1; using " +
                         FormatFraction(*fields[i]));
            }
        }
    } else if (key == "KeyMap") {
        if (values.empty()) return;
        PlayerConfig.KeyMap = values[0];
    } else {
        for (const Toggle& t : kToggles) {
            if (key == t.key) {
                if (values.empty()) return;
                warn.Integer(key, values[0], "0 (off)");
                PlayerConfig.*t.field = ReadInteger(values[0]) != 0;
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

void LoadConfig(std::vector<std::string>* warnings) { LoadConfigFrom(DataDirectory(), warnings); }

void LoadConfigFrom(const std::string& dataDir, std::vector<std::string>* warnings) {
    std::string name = "VORNPLAY.CFG";
    FILE* f = OpenSettingsFile(name.c_str());
    if (!f) {
        name = UserConfigPath();
        if (!name.empty()) f = OpenSettingsFile(name.c_str());
    }
    if (!f && !dataDir.empty()) {
        name = dataDir + "VORNPLAY.CFG";
        f = OpenSettingsFile(name.c_str());
    }
    if (!f) return;

    char keyLine[kLineBuffer];
    char valueLine[kLineBuffer];
    // The file's own line numbers for the warnings: a line longer than the buffer is read in
    // pieces, and only a piece that ends a line moves on to the next number.
    int nextLine = 1;
    auto read = [&](char* line) {
        if (!std::fgets(line, kLineBuffer, f)) return false;
        const size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == '\n') ++nextLine;
        return true;
    };
    Warnings warn;
    warn.out = warnings;
    for (;;) {
        if (!read(keyLine)) break;
        const int valueLineNumber = nextLine;
        if (!read(valueLine)) break;
        StripLine(keyLine);
        StripLine(valueLine);
        // A blank or comment-only line ends the whole file, not just this pair.
        if (keyLine[0] == '\0' || valueLine[0] == '\0') break;
        warn.where = name + ":" + std::to_string(valueLineNumber) + ": ";
        ApplyPair(ExtractKey(keyLine), SplitValues(valueLine), warn);
    }
    std::fclose(f);
}
