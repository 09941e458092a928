/*
 * Implements the test journal: each Record call packs its arguments into a JournalRecord, logs a
 * readable line and appends the record to the current undo step through Add. NewUndoStep only
 * flags that the next record starts a step, so an opened step that gets no records never becomes
 * an entry. Undo and Redo move the applied cursor over the step list and hand each record to
 * Replay, which calls the model's setters with false flags. MarkPosition and TakeBackToMark save
 * and restore the step list around an action, while Snapshot and PolygonFromText turn the model
 * into text and vertex text back into polygons.
 */
#include "RecordingJournal.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "geometry/LayerBuffer.h"

namespace ombrelix::test {

void RecordingJournal::MarkPosition()
{
    // Copies the whole step list together with the cursor, the pending flag and the record count,
    // so a mark costs as much as the full history.
    mark_ = Mark{true, steps, applied, pending_, records_};
}

void RecordingJournal::TakeBackToMark()
{
    // The mark is used up: it is moved out and cleared first, so a second call without a new
    // MarkPosition does nothing.
    Mark mark = std::move(mark_);
    mark_ = Mark{};
    // Comparing record counts detects any write since the mark, even one that left the number of
    // steps the same.
    if (!mark.set || records_ == mark.records)
        return;
    // Only the journal's own state is put back; the model is not touched here, and the log just
    // notes the take-back.
    steps = std::move(mark.steps);
    applied = mark.applied;
    pending_ = mark.pending;
    log.push_back("take back");
}

void RecordingJournal::NewUndoStep()
{
    // Opening a step drops any mark, so TakeBackToMark does nothing until MarkPosition is called
    // again.
    mark_.set = false;
    log.push_back("step");
    pending_ = true;
}

void RecordingJournal::Add(JournalRecord r, const std::string& line)
{
    log.push_back(line);
    // The first record of a step cuts off what was undone and starts the step.
    steps.resize(applied);
    // A new entry is made for the very first record or for the first one after NewUndoStep; any
    // other record joins the last step. For example, step, mask+, mask~ gives one step of two
    // records, and a following span+ with no step before it joins that step too.
    if (steps.empty() || pending_)
        steps.emplace_back();
    pending_ = false;
    steps.back().push_back(std::move(r));
    // After the cut, applied equals the step count, so nothing is left to redo.
    applied = steps.size();
    ++records_;
}

void RecordingJournal::RecordLayerCreated(int id, const std::string& name, int colourRgb, int depth)
{
    JournalRecord r;
    r.kind = JournalRecord::LayerCreated;
    r.id = id;
    r.text = name;
    // The colour is stored as given; Replay passes it through Bgr before setting it.
    r.a = colourRgb;
    r.b = depth;
    Add(r, "layer+ " + std::to_string(id) + " " + std::to_string(depth));
}

void RecordingJournal::RecordLayerDeleted(int id, int depth)
{
    JournalRecord r;
    r.kind = JournalRecord::LayerDeleted;
    r.id = id;
    r.b = depth;
    Add(r, "layer- " + std::to_string(id) + " " + std::to_string(depth));
}

void RecordingJournal::RecordMaskCreated(int id, int frame)
{
    JournalRecord r;
    r.kind = JournalRecord::MaskCreated;
    r.id = id;
    r.frame = frame;
    Add(r, "mask+ " + std::to_string(id) + " " + std::to_string(frame));
}

void RecordingJournal::RecordMaskDeleted(int id, int frame, int count, const std::string& text, bool, bool)
{
    JournalRecord r;
    r.kind = JournalRecord::MaskDeleted;
    r.id = id;
    r.frame = frame;
    // The two grouping flags are ignored; the count and vertex text are kept so that undo can
    // rebuild the polygon with PolygonFromText.
    r.a = count;
    r.text = text;
    Add(r, "mask- " + std::to_string(id) + " " + std::to_string(frame) + " " + std::to_string(count) + " " + text);
}

void RecordingJournal::RecordMaskChanged(int id, int frame, int oldCount, const std::string& oldText, int newCount,
                                         const std::string& newText, bool, bool)
{
    JournalRecord r;
    r.kind = JournalRecord::MaskChanged;
    r.id = id;
    r.frame = frame;
    r.a = oldCount;
    r.oldText = oldText;
    r.b = newCount;
    r.newText = newText;
    Add(r, "mask~ " + std::to_string(id) + " " + std::to_string(frame) + " " + std::to_string(oldCount) + " " +
               oldText + " -> " + std::to_string(newCount) + " " + newText);
}

void RecordingJournal::RecordInterpolation(int id, int frame, int first, int last, bool created, bool, bool)
{
    JournalRecord r;
    r.kind = JournalRecord::Interpolation;
    r.id = id;
    r.frame = frame;
    r.a = first;
    r.b = last;
    // created tells Replay which direction rebuilds the span; frame is kept as the frame argument
    // for Interpolate.
    r.created = created;
    Add(r, std::string(created ? "span+ " : "span- ") + std::to_string(id) + " " + std::to_string(first) + " " +
               std::to_string(last));
}

void RecordingJournal::RecordName(int id, const std::string& o, const std::string& n)
{
    JournalRecord r;
    r.kind = JournalRecord::Name;
    r.id = id;
    r.oldText = o;
    r.newText = n;
    Add(r, "name " + std::to_string(id) + " " + o + " -> " + n);
}

void RecordingJournal::RecordDescription(int id, const std::string& o, const std::string& n)
{
    JournalRecord r;
    r.kind = JournalRecord::Description;
    r.id = id;
    r.oldText = o;
    r.newText = n;
    // The description and url lines leave out the texts, unlike the name and effects lines, but
    // the records still keep both.
    Add(r, "description " + std::to_string(id));
}

void RecordingJournal::RecordUrl(int id, const std::string& o, const std::string& n)
{
    JournalRecord r;
    r.kind = JournalRecord::Url;
    r.id = id;
    r.oldText = o;
    r.newText = n;
    Add(r, "url " + std::to_string(id));
}

void RecordingJournal::RecordEffects(int id, const std::string& o, const std::string& n)
{
    JournalRecord r;
    r.kind = JournalRecord::Effects;
    r.id = id;
    r.oldText = o;
    r.newText = n;
    Add(r, "effects " + std::to_string(id) + " " + o + " -> " + n);
}

void RecordingJournal::RecordThumbnail(int id, const std::uint8_t* o, const std::uint8_t* n)
{
    JournalRecord r;
    r.kind = JournalRecord::Thumbnail;
    r.id = id;
    // A null pointer leaves the vector empty, which Replay turns back into a null thumbnail;
    // otherwise exactly kThumbnailBytes bytes are read from the pointer.
    if (o)
        r.oldThumb.assign(o, o + kThumbnailBytes);
    if (n)
        r.newThumb.assign(n, n + kThumbnailBytes);
    Add(r, "thumbnail " + std::to_string(id) + (o ? " old" : " none") + (n ? " new" : " none"));
}

void RecordingJournal::RecordFlags(int id, bool oh, bool ol, bool nh, bool nl)
{
    JournalRecord r;
    r.kind = JournalRecord::Flags;
    r.id = id;
    r.oldHidden = oh;
    r.oldLocked = ol;
    r.newHidden = nh;
    r.newLocked = nl;
    Add(r, "flags " + std::to_string(id) + " " + (oh ? "1" : "0") + (ol ? "1" : "0") + " -> " + (nh ? "1" : "0") +
               (nl ? "1" : "0"));
}

void RecordingJournal::RecordColour(int id, int o, int n)
{
    JournalRecord r;
    r.kind = JournalRecord::Colour;
    r.id = id;
    r.a = o;
    r.b = n;
    Add(r, "colour " + std::to_string(id) + " " + std::to_string(o) + " -> " + std::to_string(n));
}

void RecordingJournal::RecordDepthSwap(int id, int depth, int otherId, int otherDepth)
{
    JournalRecord r;
    r.kind = JournalRecord::DepthSwap;
    r.id = id;
    // The other layer's id is stored in frame; Replay looks up both layers by id and swaps their
    // current depths rather than the depths recorded here.
    r.frame = otherId;
    r.a = depth;
    r.b = otherDepth;
    Add(r, "swap " + std::to_string(id) + " " + std::to_string(depth) + " " + std::to_string(otherId) + " " +
               std::to_string(otherDepth));
}

VertexList* PolygonFromText(VOManager& model, int id, int count, const std::string& text)
{
    // With no buffer set, the polygon gets a null buffer.
    auto* polygon = new VertexList(id, model.buffers ? model.buffers->Find(id) : nullptr);
    std::vector<int> numbers;
    std::stringstream in(text);
    std::string item;
    // Splits the text on commas and reads each item with atoi, so an item that is not a number
    // reads as 0.
    while (std::getline(in, item, ','))
        numbers.push_back(std::atoi(item.c_str()));
    // Stops after count vertices or when no full x,y pair is left, so a trailing odd number is
    // dropped; count 2 and "10,20,30,40" give (10,20) and (30,40).
    for (int i = 0; i < count && 2 * i + 1 < static_cast<int>(numbers.size()); ++i)
        polygon->Append(static_cast<float>(numbers[2 * i]), static_cast<float>(numbers[2 * i + 1]));
    return polygon;
}

namespace {
int Bgr(int rgb)
{
    // Swaps the lowest and highest bytes and keeps the middle one, so 0x102030 becomes 0x302010.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}
}

void RecordingJournal::Replay(VOManager& model, const JournalRecord& r, bool redo)
{
    switch (r.kind) {
    case JournalRecord::LayerCreated:
        if (redo) {
            // AddLayer takes no colour, so redo re-adds the layer at its recorded depth and then
            // sets the colour separately.
            model.AddLayer(r.id, r.b, false);
            model.SetLayerColour(r.id, Bgr(r.a), false);
        } else {
            model.DeleteLayer(r.id, false);
        }
        break;
    case JournalRecord::LayerDeleted:
        if (redo)
            model.DeleteLayer(r.id, false);
        else
            model.AddLayer(r.id, r.b, false);
        break;
    case JournalRecord::MaskCreated:
        if (redo)
            model.AddKeyMask(r.id, r.frame, new VertexList(r.id, model.buffers->Find(r.id)), false);
        else
            model.DeleteMask(r.id, r.frame, false, false, false);
        break;
    case JournalRecord::MaskDeleted:
        if (redo)
            model.DeleteMask(r.id, r.frame, false, false, false);
        else
            model.AddKeyMask(r.id, r.frame, PolygonFromText(model, r.id, r.a, r.text), false);
        break;
    case JournalRecord::MaskChanged: {
        // Picks the new or the old vertex list; a count under two or a missing mask leaves the
        // mask unchanged.
        const int count = redo ? r.b : r.a;
        VOP* mask = model.GetMask(r.id, r.frame);
        if (count >= 2 && mask)
            mask->SetPolygon(PolygonFromText(model, r.id, count, redo ? r.newText : r.oldText));
        break;
    }
    case JournalRecord::Interpolation:
        // A created span is rebuilt on redo and a removed one on undo; the other direction removes
        // the span through the frame just after its first key, so span 10-20 is removed through
        // frame 11.
        if (r.created == redo)
            model.Interpolate(r.id, r.frame, r.a, r.b, false);
        else
            model.RemoveInterpolation(r.id, r.a + 1, false);
        break;
    case JournalRecord::Name:
        model.SetLayerName(r.id, false, redo ? r.newText : r.oldText);
        break;
    case JournalRecord::Description:
        model.SetLayerDescription(r.id, false, redo ? r.newText : r.oldText);
        break;
    case JournalRecord::Url:
        model.SetLayerUrl(r.id, false, redo ? r.newText : r.oldText);
        break;
    case JournalRecord::Effects: {
        const std::string& text = redo ? r.newText : r.oldText;
        model.SetLayerEffectSettings(r.id, false, text);
        // The same text is also parsed into the layer's effect slots, so the slots that Snapshot
        // lists follow the restored text.
        if (VO* layer = model.FindLayer(r.id))
            layer->ParseEffectSettingsText(text);
        break;
    }
    case JournalRecord::Thumbnail: {
        const auto& bytes = redo ? r.newThumb : r.oldThumb;
        std::unique_ptr<std::uint8_t[]> copy;
        // An empty vector gives a null pointer, which clears the thumbnail; otherwise the model
        // receives its own fresh copy.
        if (!bytes.empty()) {
            copy.reset(new std::uint8_t[bytes.size()]);
            std::copy(bytes.begin(), bytes.end(), copy.get());
        }
        model.SetLayerThumbnail(r.id, std::move(copy), false);
        break;
    }
    case JournalRecord::Flags:
        model.SetLayerFlags(r.id, redo ? r.newHidden : r.oldHidden, redo ? r.newLocked : r.oldLocked, false);
        break;
    case JournalRecord::Colour:
        model.SetLayerColour(r.id, Bgr(redo ? r.b : r.a), false);
        break;
    case JournalRecord::DepthSwap: {
        VO* a = model.FindLayer(r.id);
        VO* b = model.FindLayer(r.frame);
        // Nothing happens when either layer no longer exists.
        if (a && b)
            model.SwapDepths(a->id, a->depth, b->id, b->depth, false, false);
        break;
    }
    }
}

bool RecordingJournal::Undo(VOManager& model)
{
    mark_.set = false;
    // Undo also drops the mark; empty steps below the cursor are skipped before checking whether
    // anything is left.
    while (applied > 0 && steps[applied - 1].empty())
        --applied;
    if (applied == 0)
        return false;
    const auto& step = steps[applied - 1];
    // Records are replayed last to first, so a mask's later change is undone before the mask's
    // creation.
    for (auto it = step.rbegin(); it != step.rend(); ++it)
        Replay(model, *it, false);
    --applied;
    return true;
}

bool RecordingJournal::Redo(VOManager& model)
{
    mark_.set = false;
    while (applied < steps.size() && steps[applied].empty())
        ++applied;
    if (applied >= steps.size())
        return false;
    // Records are replayed in their original order, the reverse of Undo.
    for (const auto& r : steps[applied])
        Replay(model, r, true);
    ++applied;
    return true;
}

std::string Snapshot(const VOManager& model)
{
    std::vector<VO*> layers = model.GetLayers();
    // Sorting by id makes the text independent of the order the model keeps layers in.
    std::sort(layers.begin(), layers.end(), [](const VO* a, const VO* b) { return a->id < b->id; });
    std::ostringstream out;
    for (VO* l : layers) {
        out << "layer " << l->id << " '" << l->name << "' '" << l->description << "' '" << l->url << "' rgb "
            << int(l->red) << "," << int(l->green) << "," << int(l->blue) << " depth " << l->depth << " hidden "
            << l->hidden << " locked " << l->locked << " settings '" << l->effectSettings << "'";
        if (l->thumbnail) {
            unsigned sum = 0;
            for (int i = 0; i < kThumbnailBytes; ++i)
                sum = sum * 31 + l->thumbnail[i];
            out << " thumb " << sum;
        }
        out << "\n  effects";
        for (const EffectSlot& s : l->slots) {
            // Only enabled slots are listed, each with the value and text of every parameter.
            if (!s.enabled)
                continue;
            out << " " << s.id << ":";
            for (int j = 0; j < s.paramCount; ++j)
                out << s.params[j].value << "/" << s.params[j].text << ";";
        }
        out << "\n";
        for (int f = 0; f < l->frameCount; ++f) {
            VOP* m = l->GetMask(f);
            if (!m)
                continue;
            out << "  " << f << (m->interpolated ? " I" : " K") << (m->spanStart ? "s" : "") << (m->spanEnd ? "e" : "");
            if (m->interpolated) {
                out << " [" << m->span->firstFrame << "-" << m->span->secondFrame << "]";
                // Evaluate runs after the span ends are printed and before the vertices, so an
                // in-between mask shows the polygon evaluated for frame f.
                m->span->Evaluate(f);
            }
            out << ":";
            if (m->polygon)
                for (const Vertex& v : *m->polygon)
                    out << " " << v.x << "," << v.y;
            out << "\n";
        }
        // The spans are listed a second time from the layer's own map, as first frame and second
        // frame.
        for (const auto& entry : l->spans)
            out << "  span " << entry.first << "-" << entry.second->secondFrame << "\n";
    }
    return out.str();
}

}
