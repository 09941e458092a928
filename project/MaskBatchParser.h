#pragma once
// Turns the vertex texts of mask rows into polygons on worker threads while the caller
// goes on reading rows from the file: a long project's masks are parsed, and packed
// (PackedPoints), in parallel with the one pass over the table. The caller hands rows
// over in table order and gets the polygons back in that same order, always on its own
// thread, which alone touches the layer model and the file.

#include "geometry/PackedPoints.h"
#include "geometry/VertexList.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class LayerBuffer;

namespace ombrelix {

// Reads the vertex text of a polygon of `count` points as ParseVertexText does and, when
// MaskPolygonWithinBounds accepts the polygon within a width x height frame, appends its
// packing (as PackedPoints::Pack writes it) to `out`; false, with `out` as it was,
// otherwise. The usual texts are read, checked and packed in one pass.
bool PackVertexText(std::string_view text, int count, int width, int height, std::vector<std::uint8_t>& out);

class MaskBatchParser {
public:
    // What the caller knows of a row before its text is read.
    struct Row {
        int layerId = 0;
        int frame = 0;
        int vertexCount = 0;
        bool leftKeyFrame = false;
        LayerBuffer* buffer = nullptr;  // the layer's work bitmaps, for the new polygon
    };
    // A row with its polygon (of layerId, on buffer, its vertices packed), or null when
    // the text is not a vertex text of vertexCount points within the frame's bounds.
    using Handler = std::function<void(const Row& row, std::unique_ptr<VertexList> polygon)>;

    // Points lie within one frame size around a frameWidth x frameHeight frame. At most
    // `threads` workers are started, and only once a first batch of rows is full, so a
    // small project is parsed on the caller's thread alone.
    MaskBatchParser(int frameWidth, int frameHeight, int threads, Handler handler);
    // Stops and joins the workers (rows not yet handed back are dropped).
    ~MaskBatchParser();
    MaskBatchParser(const MaskBatchParser&) = delete;
    MaskBatchParser& operator=(const MaskBatchParser&) = delete;

    // Takes a copy of the row's text. May first hand back earlier rows. Throws what the
    // handler or a worker threw (a worker's failure comes back with its batch).
    void Add(const Row& row, std::string_view vertexText);
    // Hands back every row added, then returns.
    void Finish();

private:
    struct Batch {
        std::uint64_t sequence = 0;
        std::vector<Row> rows;
        std::vector<std::size_t> textEnds;  // where each row's text ends in `text`
        std::string text;
        std::vector<std::unique_ptr<VertexList>> polygons;
        std::vector<std::uint8_t> packed;      // the batch's packed points, then copied out
        std::vector<std::size_t> packedEnds;   // where each row's packing ends
        std::exception_ptr failure;
        void Clear();
    };

    void Parse(Batch& batch);
    void Dispatch();
    // Hands back the finished batches that are next in order; with `wait`, waits for one.
    void HandBack(bool wait);
    void Deliver(Batch& batch);
    void Work();

    const int width_;
    const int height_;
    const int maxThreads_;
    Handler handler_;

    std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable doneReady_;
    std::vector<std::unique_ptr<Batch>> batches_;  // every batch made, owned here
    std::vector<Batch*> free_;
    std::vector<Batch*> todo_;                      // in dispatch order
    std::map<std::uint64_t, Batch*> done_;          // by sequence
    PackedArena arena_;                             // where the packed vertices go
    Batch* filling_ = nullptr;
    std::uint64_t dispatched_ = 0;
    std::uint64_t handedBack_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}
