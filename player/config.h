// The player's settings: read once from "VORNPLAY.CFG" at start-up, changed at run time by the
// user's toggles, never written back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VideoModeSetting {
    int32_t width = 640;
    int32_t height = 480;
};

struct MousePositionSetting {
    float x = 0.5f;
    float y = 0.5f;
};

struct PlayerSettings {
    VideoModeSetting VideoMode;
    MousePositionSetting MousePosition;
    bool VerticalSynch = false;
    bool DropFrames = false;
    bool InterpolateUV = false;
    bool FitScreen = false;
    bool FullScrSmooth = true;
    bool FullScrShowTime = true;
    bool FullScrShowFps = false;
    // The host window scales the screen by whole multiples only, with black borders.
    bool IntegerScale = false;
    std::string KeyMap = "azertfr.map";  // key-map file, looked up like every data file
};

extern PlayerSettings PlayerConfig;

// Reads "VORNPLAY.CFG" from the current directory, else from $XDG_CONFIG_HOME/vornplay/
// (default ~/.config/vornplay/), else the program's data directory. A missing file leaves the
// defaults. Values the player cannot use as written (text where a number belongs, a fraction
// outside 0..1, a short value list) are added to warnings, if given, as
// "FILE:LINE: what, and the value used instead".
void LoadConfig(std::vector<std::string>* warnings = nullptr);
// The same with the data directory given ("" for none): the first of ./VORNPLAY.CFG, the user's
// file and dataDir's copy (a system-wide default) that opens is read.
void LoadConfigFrom(const std::string& dataDir, std::vector<std::string>* warnings = nullptr);
