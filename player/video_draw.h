// Drawing the video surface into the current surface: centred at its own size, or stretched
// over a rectangle through the fit quad. The window's video box and full screen both use it.
#pragma once

// The rectangle is given by inclusive limits in the current surface's coordinates. fit != 0
// stretches the picture region over it; 0 blits the whole coded frame centred, clipped to the
// current view. Draws nothing while no video surface exists.
void DrawVideo(int minX, int minY, int maxX, int maxY, int fit);

// FillSurface16(colour) then DrawVideo(minX, minY, maxX, maxY, 0), writing each pixel once.
void DrawVideoCentredOn(int colour, int minX, int minY, int maxX, int maxY);

// The fit quad's screen corners P1..P4: (minX, minY), (maxX, minY), (maxX, maxY), (minX, maxY).
void SetFitQuadCorners(int minX, int minY, int maxX, int maxY);
