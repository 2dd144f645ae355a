// The program's name and version as the user sees them.
#pragma once

inline constexpr const char* kBaseTitle = "VORN Video Player 0.51";
inline constexpr const char* kProgramBanner = "VORN Player 0.51 - DOS Video Player";
