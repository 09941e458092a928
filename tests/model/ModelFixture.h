/*
 * Gives model tests a layer model attached to a recording journal and to a set of per-layer work
 * buffers, plus helpers that build polygons from integer points. SetUp fixes the static frame
 * size, adds a buffer for each id from 1 to 30 and attaches the journal, so Poly only finds a
 * buffer for ids in that range. Log hands back just the journal lines written since its previous
 * call.
 */
#pragma once
#include <gtest/gtest.h>

#include "RecordingJournal.h"
#include "model/VOManager.h"
#include "geometry/LayerBuffer.h"

namespace ombrelix::test {

using Points = std::vector<std::pair<int, int>>;

// A 200 x 150 media of 60 frames with work buffers for layers 1 to 30 and a recording
// journal.
class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Frame width and height are static members of VertexList, so they are set here before any
        // polygon is built and they stay set for later tests in the same process.
        VertexList::frameWidth = 200;
        VertexList::frameHeight = 150;
        for (int id = 1; id <= 30; ++id)
            buffers.Add(id);
        model.SetJournal(&journal);
        // A fixed seed keeps generated colours the same from run to run, so snapshots taken in
        // separate runs compare equal.
        model.SeedColourGenerator(7);
    }

    VertexList* Poly(int id, const Points& pts)
    {
        // Each point is converted to float; the polygon is allocated with new, and every helper
        // here hands it straight to the model.
        auto* v = new VertexList(id, buffers.Find(id));
        for (const auto& p : pts)
            v->Append(static_cast<float>(p.first), static_cast<float>(p.second));
        return v;
    }

    // A regular polygon with integer vertices.
    static Points Ring(int n, int cx, int cy, int r)
    {
        Points out;
        for (int i = 0; i < n; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / n;
            // Each point is rounded to the nearest integer; for example, Ring(4, 50, 50, 10) gives
            // (60,50), (50,60), (40,50) and (50,40).
            out.emplace_back(static_cast<int>(std::lround(cx + r * std::cos(a))),
                             static_cast<int>(std::lround(cy + r * std::sin(a))));
        }
        return out;
    }

    // ASSERT_NE returns only from Key itself, so a failed add stops this helper but lets the
    // calling test go on.
    void Key(int id, int f, const Points& pts) { ASSERT_NE(model.AddKeyMask(id, f, Poly(id, pts), false), nullptr); }

    // The records written since the last call, one line each.
    std::vector<std::string> Log()
    {
        // Copies the entries from index seen to the end and then moves seen forward, so a second
        // call with no new records returns an empty list.
        std::vector<std::string> out(journal.log.begin() + static_cast<long>(seen), journal.log.end());
        seen = journal.log.size();
        return out;
    }

    // Declared before model, so it already exists when model is constructed with its address.
    LayerBufferSet buffers{200, 150};
    RecordingJournal journal;
    VOManager model{25.0f, 60, 200, 150, &buffers};
    std::size_t seen = 0;
};

}
