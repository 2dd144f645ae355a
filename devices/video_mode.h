// The video mode layer: the table of modes the display offers, page surfaces over video memory,
// page flipping and the palette of 8-bit modes, on top of the host display backend.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/surface.h"

struct VideoModeInfo {
    int32_t width;
    int32_t height;
    uint32_t physBase;    // no physical frame buffer on the host: always 0
    uint16_t mode;        // standard mode number, or one of ours (from 0x180) for the wide sizes
    uint16_t attributes;  // supported, colour, graphics, linear frame buffer; never VGA compatible
    uint8_t bitsPerPixel;
    uint8_t refresh;      // always 60
};

extern VideoModeInfo* VideoModeList;
extern int VideoModeCount;

// Video memory is one host buffer; the page surfaces are windows into it.
extern uint8_t* VideoBase;
extern uint32_t VideoMemSize;
// VideoPageCount page surfaces followed by the free-memory record (origin: the first byte after
// the pages, width: the bytes left, height: 1).
extern Surface* VideoPages;
extern int VideoPageCount;
extern int CurrentPage;
extern int Dac6Bit;

// Builds the mode table from what the host display offers and reserves video memory.
// 1 on success; 0 when the backend cannot start (the player prints "VORN init error").
int ProbeVideoModes();
// Opens the display at a size of the table (first entry with that width, height and depth) with
// `pages` page surfaces; page 0 becomes the current surface. 0 when the size is not in the table
// or the pages do not fit in video memory; then the previous mode stays in place.
int SetVideoMode(int width, int height, signed char bitsPerPixel, int pages);
// Releases the table, the pages and video memory, and closes the display.
void CloseVideoLayer();
// Closes the display (the window) only.
void RestoreTextMode();

// Shows a page on the host: the loop calls ShowPage(0) after copying a finished image into page 0.
// WaitVerticalRetrace before it makes that present wait for the display's vertical sync.
// Pages at or beyond VideoPageCount are ignored.
void ShowPage(int page);
// Copies a finished image (same size and depth) onto a page, noting which rows differ from what
// the page held, so that the next ShowPage of that page puts only those on the host display and
// shows nothing new when none differs. A page written any other way (straight into its buffer)
// counts as wholly changed at its next ShowPage. 0 when the sizes or depths differ.
int UpdatePage(int page, const Surface* image);
void ShowPageAtRetrace(int page);
void SchedulePage(int page);

// count entries of 4 bytes (blue, green, red, unused) from index first; count outside 1..256
// does nothing. With a 6-bit DAC each component is sent shifted right by 2.
void SetPalette(int first, int count, const unsigned char* entries);
void SetDacWidth8();
// The palette as last sent to the DAC, 256 entries of 4 bytes.
const uint8_t* VideoPalette();

// How the host window scales a page to its size: 0 (the default) fills the window as far as the
// aspect allows, sharply (whole multiples of each pixel, softened only at their edges); 1 keeps
// whole multiples only, with black borders. Set before SetVideoMode.
void SetVideoIntegerScale(int on);
int VideoIntegerScale();

// No memory-type control on the host: always 0.
int EnableWriteCombining();
// 1 when the SIMD kernels can run on this processor (and are not switched off).
int HasMMX();

// Apply the surface operation of the same name to every page surface, in order.
void SetPageOrigins(int orgX, int orgY);
void SetPageViews(const View* v);
void SetPageAbsViews(const View* v);
void ClipPageViews(const View* v);
void ClipPageAbsViews(const View* v);

// Helpers for the backends' mode lists.
constexpr uint16_t kVideoModeAttributes = 0x99;
// 640x400, 640x480, 800x600, 1024x768, 1280x1024 at 8 bpp, then 320x200, 640x480, 800x600,
// 1024x768, 1280x1024 at 16 bpp, with their standard mode numbers.
void AddStandardVideoModes(std::vector<VideoModeInfo>* modes);
// Appends a mode with the next free number of our own range.
void AddVideoMode(std::vector<VideoModeInfo>* modes, int width, int height, int bitsPerPixel);
