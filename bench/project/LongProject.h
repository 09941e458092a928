#pragma once
// A long tracked project written the way any program following the file's schema writes
// it: the project's own schema, its media row and settings, then one VO row per layer and
// one VOP row per tracked frame of every layer (key masks only, as a tracking run leaves
// them), layer after layer in one transaction.

#include <cstdint>
#include <string>

namespace ombrelix::bench {

struct LongProjectShape {
    int frames = 15000;  // ten minutes at 25 frames a second
    int layers = 20;
    int width = 1920;
    int height = 1080;
    float frameRate = 25.0f;
};

// What was written, for checking a reader's result.
struct LongProjectTotals {
    std::int64_t masks = 0;
    std::int64_t vertices = 0;
    std::int64_t textBytes = 0;  // bytes of every VOP row's vertex text
};

// The vertex count of layer `layer` on `frame`: 40 to 300, changing slowly along a track.
int TrackedVertexCount(int layer, int frame);

// The vertex text of layer `layer`'s mask on `frame`, as it is written.
std::string TrackedOutlineText(const LongProjectShape& shape, int layer, int frame);

// Writes the project at `path` (which must not exist) for a media file at `mediaPath`.
// False when the file cannot be written.
bool WriteLongProject(const std::string& path, const std::string& mediaPath, const LongProjectShape& shape,
                      LongProjectTotals& totals);

}
