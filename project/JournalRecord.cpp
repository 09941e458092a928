/*
 * Holds the pieces the record kinds share: building a row, the default check that a row's one
 * layer is present, and reading a row's polygon.
 */
#include "project/JournalRecord.h"

#include "project/ReplayModelTarget.h"

namespace ombrelix {

HistoryRow JournalRow(int type, int layerId)
{
    HistoryRow r;
    r.type = type;
    r.vo = layerId;
    return r;
}

bool JournalRecord::LayersPresent(const HistoryRow& row, bool /*redo*/, const ReplayModelTarget& target) const
{
    return target.HasLayer(row.vo);
}

bool ReadRowPolygon(const HistoryRow& row, int width, int height, std::vector<cv::Point2f>& points)
{
    // Bounds are checked only after the vertex text parses.
    return ParseVertexText(row.blobField, row.integerField, points) && MaskPolygonWithinBounds(points, width, height);
}

}
