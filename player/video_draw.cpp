// Video drawing: the centred blit and the fitted quad.
#include "player/video_draw.h"

#include <cstdint>

#include "graphics/blit.h"
#include "graphics/polygon.h"
#include "player/frame_convert.h"

namespace {

// Both divisions truncate toward zero; the sum is taken wide so that extreme limits cannot wrap.
int CentredStart(int low, int high, int size) {
    // Limits 0 and 639 with a width of 320 give 319 / 2 = 159. A width of 720 gives -81 / 2 = -40,
    // a start outside the area.
    return static_cast<int>((static_cast<int64_t>(low) + high - size) / 2);
}

}  // namespace

void DrawVideo(int minX, int minY, int maxX, int maxY, int fit) {
    if (VideoSurface.buffer == nullptr) return;
    if (!fit) {
        Blit16(&VideoSurface, CentredStart(minX, maxX, VideoSurface.width),
               CentredStart(minY, maxY, VideoSurface.height), 0);
        return;
    }
    // The quad is shared, so its corners are set right before each fill.
    SetFitQuadCorners(minX, minY, maxX, maxY);
    FillPolygon16(&FitQuad, &VideoSurface, 1, 0);
}

void DrawVideoCentredOn(int colour, int minX, int minY, int maxX, int maxY) {
    if (VideoSurface.buffer == nullptr) {
        FillSurface16(colour);
        return;
    }
    // Uses the same start as DrawVideo without fit, so for equal limits the border meets the
    // picture exactly.
    FillSurfaceAround16(colour, &VideoSurface, CentredStart(minX, maxX, VideoSurface.width),
                        CentredStart(minY, maxY, VideoSurface.height));
}

// Corners run around the rectangle, from minX, minY through maxX, maxY to minX, maxY; only x and y
// are written.
void SetFitQuadCorners(int minX, int minY, int maxX, int maxY) {
    FitQuadVertex[0].x = minX;
    FitQuadVertex[0].y = minY;
    FitQuadVertex[1].x = maxX;
    FitQuadVertex[1].y = minY;
    FitQuadVertex[2].x = maxX;
    FitQuadVertex[2].y = maxY;
    FitQuadVertex[3].x = minX;
    FitQuadVertex[3].y = maxY;
}
