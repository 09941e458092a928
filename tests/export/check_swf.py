#!/usr/bin/python3
"""Reads an SWF file with an independent parser (yaswfp) and prints, one item a line,
what the export tests compare:
  size W H           the frame size in pixels
  rate N             the frame rate field (8.8 fixed point)
  problem TEXT       a tag the parser does not know or could not read, a file length or
                     frame count that does not match the file, a malformed display list
  frame P|P|...      for every shown frame, the polygons on the display list in depth
                     order, each as x,y,x,y,... in pixels rebuilt from the shape records
"""
import os
import sys

from yaswfp import swfparser


def polygon_of(shape, problems):
    x = y = 0
    points = []
    for record in shape.Shapes.ShapeRecords:
        kind = type(record).__name__
        if kind == "StyleChangeRecord":
            if getattr(record, "StateMoveTo", 0):
                x, y = record.MoveDeltaX, record.MoveDeltaY
        elif kind == "StraightEdgeRecord":
            points.append((x, y))
            x += getattr(record, "DeltaX", 0)
            y += getattr(record, "DeltaY", 0)
        else:
            problems.append("unexpected shape record " + kind)
    if points and (x, y) != points[0]:
        problems.append("shape %d is not closed" % shape.ShapeId)
    if any(v % 20 for p in points for v in p):
        problems.append("shape %d has a vertex off the pixel grid" % shape.ShapeId)
    return [v // 20 for p in points for v in p]


def main(path):
    problems = []
    parsed = swfparser.parsefile(path)
    header = parsed.header
    if header.FileLength != os.path.getsize(path):
        problems.append("FileLength %d, file size %d" % (header.FileLength, os.path.getsize(path)))
    shapes, display, frames = {}, {}, []
    for tag in parsed.tags:
        kind = type(tag).__name__
        if kind in ("UnknownObject", "FailingObject"):
            problems.append("%s %s" % (kind, tag.name))
        elif kind == "DefineShape4":
            shapes[tag.ShapeId] = polygon_of(tag, problems)
        elif kind == "PlaceObject2":
            if tag.PlaceFlagMove != (tag.Depth in display):
                problems.append("move flag %d at an %s depth" % (tag.PlaceFlagMove, "occupied" if tag.Depth in display else "empty"))
            if tag.CharacterId not in shapes:
                problems.append("character %d placed before it is defined" % tag.CharacterId)
            display[tag.Depth] = tag.CharacterId
        elif kind == "RemoveObject2":
            if tag.Depth not in display:
                problems.append("depth %d removed while empty" % tag.Depth)
            display.pop(tag.Depth, None)
        elif kind == "ShowFrame":
            frames.append([shapes.get(display[d], []) for d in sorted(display)])
    if len(frames) != header.FrameCount:
        problems.append("%d ShowFrame tags, FrameCount %d" % (len(frames), header.FrameCount))
    xmin, xmax, ymin, ymax = header.FrameSize
    print("size %d %d" % ((xmax - xmin) // 20, (ymax - ymin) // 20))
    print("rate %d" % header.FrameRate)
    for problem in problems:
        print("problem " + problem)
    for polygons in frames:
        print(("frame " + "|".join(",".join(str(v) for v in p) for p in polygons)).rstrip())


if __name__ == "__main__":
    main(sys.argv[1])
