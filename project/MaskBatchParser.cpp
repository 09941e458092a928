#include "project/MaskBatchParser.h"

#include "project/ProjectFormat.h"

#include <algorithm>

namespace ombrelix {

namespace {

// A batch is handed to a worker once it holds this much text or this many rows: large
// enough that the hand-over costs nothing next to the parsing, small enough that the
// batches in flight stay a few megabytes.
constexpr std::size_t kBatchText = std::size_t{1} << 20;
constexpr std::size_t kBatchRows = 1024;

// The general way: the text read, the polygon checked, then packed.
bool PackInSteps(std::string_view text, int count, int width, int height, std::vector<std::uint8_t>& out)
{
    // Two floats per vertex.
    std::vector<float> xy(2 * static_cast<std::size_t>(count));
    if (!ParseVertexText(text, count, xy.data()) || !MaskPolygonWithinBounds(xy.data(), count, width, height))
        return false;
    PackedPoints::Pack(xy.data(), count, out);
    return true;
}

}

bool PackVertexText(std::string_view text, int count, int width, int height, std::vector<std::uint8_t>& out)
{
    // On rejection out is left as it was.
    if (count <= 0 || count > kMaxMaskVertices || width <= 0 || height <= 0)
        return false;
    // Remembered so that a rejected row can be cut back off out, leaving the packing of earlier
    // rows in place.
    const std::size_t start = out.size();
    const std::size_t wanted = 2 * static_cast<std::size_t>(count);
    const std::int64_t w = width, h = height;
    // Points are packed a run at a time into a buffer, then appended.
    constexpr int kRun = 128;
    std::uint8_t buffer[kRun * 20];
    std::uint8_t* packed = buffer;
    std::int64_t x = 0, lastX = 0, lastY = 0;
    std::size_t numbers = 0;
    // Takes the next number; false when the polygon is not to be kept.
    auto take = [&](std::int64_t v) {
        if (numbers < wanted) {
            if (numbers % 2 == 0) {
                // A coordinate may lie up to one frame outside on either side: with width 1920, x
                // from -1920 to 3840 is kept.
                if (v < -w || v > 2 * w)
                    return false;
                x = v;
            } else {
                if (v < -h || v > 2 * h)
                    return false;
                // Points are stored as differences from the previous point, and the first one from
                // (0, 0).
                packed = PackedPoints::PutPoint(x - lastX, v - lastY, packed);
                lastX = x;
                lastY = v;
                // The run is flushed to out when fewer than 20 bytes of room remain, before the
                // next point is put.
                if (packed - buffer > static_cast<std::ptrdiff_t>(sizeof buffer) - 20) {
                    out.insert(out.end(), buffer, packed);
                    packed = buffer;
                }
            }
        }
        // Numbers past the 2 * count wanted are counted but not packed, so extra numbers do not
        // reject the row.
        ++numbers;
        return true;
    };
    const PlainNumbers reading = ReadPlainNumbers(text, take);
    // The partial packing is removed and the row is rejected.
    if (reading == PlainNumbers::Stopped) {
        out.resize(start);
        return false;
    }
    // Text the fast reader does not take goes the general way, from a clean start.
    if (reading == PlainNumbers::NotPlain) {
        out.resize(start);
        return PackInSteps(text, count, width, height, out);
    }
    // Fewer numbers than two per vertex reject the row.
    if (numbers < wanted) {
        out.resize(start);
        return false;
    }
    out.insert(out.end(), buffer, packed);
    return true;
}

void MaskBatchParser::Batch::Clear()
{
    rows.clear();
    textEnds.clear();
    text.clear();
    polygons.clear();
    packed.clear();
    packedEnds.clear();
    // Reset so that a reused batch does not rethrow an old failure.
    failure = nullptr;
}

// A negative thread count becomes 0, which means every batch is parsed on the calling thread.
MaskBatchParser::MaskBatchParser(int frameWidth, int frameHeight, int threads, Handler handler)
    : width_(frameWidth), height_(frameHeight), maxThreads_(std::max(threads, 0)), handler_(std::move(handler))
{
}

MaskBatchParser::~MaskBatchParser()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

void MaskBatchParser::Parse(Batch& batch)
{
    try {
        // Every row's points are packed one after the other into the batch's buffer, then
        // the whole packing is copied into one block that the batch's polygons share.
        batch.packed.clear();
        // packedEnds[i] is the end offset of row i, rejected rows included since they add nothing;
        // row i's bytes run from packedEnds[i-1] to packedEnds[i].
        batch.packedEnds.assign(batch.rows.size(), 0);
        std::vector<bool> valid(batch.rows.size(), false);
        std::size_t start = 0;
        for (std::size_t i = 0; i < batch.rows.size(); ++i) {
            const Row& row = batch.rows[i];
            const std::string_view text(batch.text.data() + start, batch.textEnds[i] - start);
            start = batch.textEnds[i];
            valid[i] = PackVertexText(text, row.vertexCount, width_, height_, batch.packed);
            batch.packedEnds[i] = batch.packed.size();
        }
        // One copy per batch. Each polygon holds an aliasing shared_ptr at its own offset into
        // this block, so the block lives as long as any of them.
        std::shared_ptr<std::uint8_t> block = arena_.Take(batch.packed.size());
        std::copy(batch.packed.begin(), batch.packed.end(), block.get());
        batch.polygons.resize(batch.rows.size());
        std::size_t from = 0;
        for (std::size_t i = 0; i < batch.rows.size(); ++i) {
            const Row& row = batch.rows[i];
            // A rejected row keeps a null polygon, which the handler receives as such.
            if (valid[i]) {
                PackedPoints points(std::shared_ptr<const std::uint8_t>(block, block.get() + from), row.vertexCount);
                auto polygon = std::make_unique<VertexList>(row.buffer, std::move(points));
                polygon->SetObjectId(row.layerId);
                batch.polygons[i] = std::move(polygon);
            }
            from = batch.packedEnds[i];
        }
    } catch (...) {
        // Any exception is kept and rethrown by Deliver on the thread that hands batches back.
        batch.failure = std::current_exception();
    }
}

void MaskBatchParser::Work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [this] { return stopping_ || !todo_.empty(); });
        if (stopping_)
            return;
        Batch* batch = todo_.front();
        todo_.erase(todo_.begin());
        // Parsing runs without the lock, so other workers and the caller are not held up.
        lock.unlock();
        Parse(*batch);
        lock.lock();
        // Keyed by sequence so that a batch finished early waits for the ones dispatched before
        // it.
        done_.emplace(batch->sequence, batch);
        doneReady_.notify_all();
    }
}

void MaskBatchParser::Add(const Row& row, std::string_view vertexText)
{
    if (!filling_) {
        std::unique_lock<std::mutex> lock(mutex_);
        // At most 2 * threads + 2 batches exist, e.g. 10 for 4 threads. When all are taken,
        // HandBack(true) blocks on the oldest, whose Deliver returns it to free_.
        if (free_.empty() && batches_.size() >= static_cast<std::size_t>(2 * maxThreads_ + 2)) {
            // Every batch is in flight: take back the oldest before reading on.
            lock.unlock();
            HandBack(true);
            lock.lock();
        }
        if (!free_.empty()) {
            filling_ = free_.back();
            free_.pop_back();
        } else {
            batches_.push_back(std::make_unique<Batch>());
            filling_ = batches_.back().get();
        }
    }
    filling_->rows.push_back(row);
    filling_->text.append(vertexText.data(), vertexText.size());
    filling_->textEnds.push_back(filling_->text.size());
    // Sent off at 1 MiB of text or 1024 rows, whichever comes first.
    if (filling_->text.size() >= kBatchText || filling_->rows.size() >= kBatchRows) {
        Dispatch();
        // Delivers whatever has already finished, without blocking.
        HandBack(false);
    }
}

void MaskBatchParser::Dispatch()
{
    Batch* batch = filling_;
    filling_ = nullptr;
    if (!batch)
        return;
    // Parsed inline, but still put through done_ so that delivery keeps its order.
    if (maxThreads_ == 0) {
        batch->sequence = dispatched_++;
        Parse(*batch);
        std::lock_guard<std::mutex> lock(mutex_);
        done_.emplace(batch->sequence, batch);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch->sequence = dispatched_++;
        todo_.push_back(batch);
    }
    // Workers start at the first dispatch, so small inputs never start threads.
    if (workers_.empty()) {
        for (int i = 0; i < maxThreads_; ++i)
            workers_.emplace_back([this] { Work(); });
    }
    workReady_.notify_one();
}

void MaskBatchParser::HandBack(bool wait)
{
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Only the first batch is waited for; after it, wait is false and the loop delivers
            // the run already finished, then returns.
            if (wait)
                doneReady_.wait(lock, [this] { return done_.count(handedBack_) > 0; });
            const auto next = done_.find(handedBack_);
            if (next == done_.end())
                return;
            batch = next->second;
            done_.erase(next);
            ++handedBack_;
        }
        // Delivered outside the lock, since the handler may take long.
        Deliver(*batch);
        wait = false;
    }
}

void MaskBatchParser::Deliver(Batch& batch)
{
    // The batch goes back to the free list however the handing back ends.
    struct Recycle {
        MaskBatchParser* parser;
        Batch* batch;
        ~Recycle()
        {
            batch->Clear();
            std::lock_guard<std::mutex> lock(parser->mutex_);
            parser->free_.push_back(batch);
        }
    } recycle{this, &batch};
    // The failure reaches the caller of Add or Finish, and none of the batch's rows are delivered.
    if (batch.failure)
        std::rethrow_exception(batch.failure);
    for (std::size_t i = 0; i < batch.rows.size(); ++i)
        handler_(batch.rows[i], std::move(batch.polygons[i]));
}

void MaskBatchParser::Finish()
{
    // No worker was ever started, so the rows are parsed here instead of starting threads.
    if (filling_ && workers_.empty()) {
        // Nothing went to a worker: the rows are few, parse them here.
        Batch* batch = filling_;
        filling_ = nullptr;
        batch->sequence = dispatched_++;
        Parse(*batch);
        std::lock_guard<std::mutex> lock(mutex_);
        done_.emplace(batch->sequence, batch);
    } else {
        Dispatch();
    }
    // Blocks until every dispatched batch has been delivered.
    while (handedBack_ < dispatched_)
        HandBack(true);
}

}
