// The toolkit's two-pixel 3D frame worked out from its corners, for the test models: fill(x1, y1,
// x2, y2, colour) paints one inclusive row or column of the frame.
#pragma once

#include <cstdint>

namespace model {

// Colours of outer bottom/right, inner bottom/right, inner left/top, outer left/top.
template <class Fill>
void FrameRuns(Fill fill, int x1, int y1, int x2, int y2, uint32_t outerBR, uint32_t innerBR, uint32_t innerTL,
               uint32_t outerTL) {
    fill(x1, y1, x2, y1, outerBR);
    fill(x2, y1, x2, y2, outerBR);
    fill(x1 + 1, y1 + 1, x2 - 1, y1 + 1, innerBR);
    fill(x2 - 1, y1 + 1, x2 - 1, y2 - 1, innerBR);
    fill(x1 + 1, y1 + 2, x1 + 1, y2 - 1, innerTL);
    fill(x1 + 1, y2 - 1, x2 - 2, y2 - 1, innerTL);
    fill(x1, y1 + 1, x1, y2, outerTL);
    fill(x1, y2, x2 - 1, y2, outerTL);
}

}  // namespace model
