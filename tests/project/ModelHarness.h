#pragma once
// A layer model wired to a project file the way the main window wires them: the model
// journals into the project, the replay changes the model and sends its commands to the
// model-level applier. Snapshot() describes the model as text so that two models can be
// compared whole.

#include <gtest/gtest.h>

#include "ProjectTestSupport.h"
#include "model/VOManager.h"
#include "project/ModelReplay.h"
#include "geometry/LayerBuffer.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace ombrelix::test {

inline constexpr int kFrames = 60;
inline constexpr int kWidth = 64;
inline constexpr int kHeight = 48;

struct ModelHarness {
    RecordingPrompter prompter;
    std::unique_ptr<LayerBufferSet> buffers;
    std::unique_ptr<VOManager> model;
    std::unique_ptr<Project> project;
    std::unique_ptr<ModelReplayTarget> target;
    std::unique_ptr<ModelCommandApplier> applier;

    // A new project file at path (with no layer yet).
    void Create(const std::string& path)
    {
        Wire(std::make_unique<Project>(prompter, kFrames, kWidth, kHeight, MEDIAKIND_VIDEO, 25.0f, ProjectSettings{},
                                       path, "/m/clip.avi", "clip.avi"));
    }

    // Opens and loads a project file; returns the loader's result.
    int Open(const std::string& path, ProjectSettings* settings = nullptr,
             const Project::LoadGoingOnFn& goingOn = {})
    {
        ProjectSettings s;
        Wire(std::make_unique<Project>(prompter, settings ? *settings : s, path));
        return project->Load(model.get(), buffers.get(), {}, goingOn);
    }

    void Wire(std::unique_ptr<Project> p)
    {
        applier.reset();
        target.reset();
        model.reset();
        project = std::move(p);
        buffers = std::make_unique<LayerBufferSet>(kWidth, kHeight);
        model = std::make_unique<VOManager>(25.0f, std::max(project->nbFrames, 1), project->width, project->height,
                                            buffers.get());
        model->SeedColourGenerator(1);
        model->SetJournal(project.get());
        target = std::make_unique<ModelReplayTarget>(*model, *buffers);
        applier = std::make_unique<ModelCommandApplier>(*model, *buffers);
        project->SetReplayTarget(target.get());
        project->SetCommandSink(applier.get());
        project->SetModel(model.get());
    }

    VertexList* Polygon(int id, std::initializer_list<float> xy)
    {
        LayerBuffer* b = buffers->Find(id);
        if (!b)
            b = buffers->Add(id);
        std::vector<float> v(xy);
        auto* p = new VertexList(b, v.data(), static_cast<int>(v.size() / 2));
        p->SetObjectId(id);
        return p;
    }

    // A layer as the add-layer command makes it (journaled, with its work buffer).
    void AddLayer(int id, int depth)
    {
        buffers->Add(id);
        model->AddLayer(id, depth, true);
    }

    // A new key mask as the canvas commits one: new-mask then mask-changed records.
    void DrawMask(int id, int f, std::initializer_list<float> xy)
    {
        project->NewUndoStep();
        model->AddKeyMask(id, f, Polygon(id, xy), true);
        model->CommitMaskEdit(id, f, false, false);
    }

    // Moves every vertex of the key mask on f, as a tool would, and commits the edit.
    void MoveMask(int id, int f, float dx, float dy)
    {
        project->NewUndoStep();
        VertexList* p = model->GetMaskPolygon(id, f);
        ASSERT_NE(p, nullptr) << "no key mask on " << f;
        model->RememberPolygon(p);
        p->Translate(dx, dy);
        model->CommitMaskEdit(id, f, false, false);
    }

    std::string Snapshot() const
    {
        std::ostringstream out;
        std::vector<VO*> layers = model->GetLayers();
        std::sort(layers.begin(), layers.end(), [](VO* a, VO* b) { return a->id < b->id; });
        for (VO* l : layers) {
            out << "layer " << l->id << " '" << l->name << "' '" << l->description << "' '" << l->url << "' fx '"
                << l->effectSettings << "' rgb " << int(l->red) << "," << int(l->green) << "," << int(l->blue)
                << " depth " << l->depth << " h" << l->hidden << " l" << l->locked << " thumb "
                << (l->thumbnail ? std::to_string(int(l->thumbnail[0])) + "/" + std::to_string(int(l->thumbnail[777]))
                                 : std::string("none"))
                << "\n";
            for (int f = 0; f < l->frameCount; ++f) {
                const VOP* m = l->GetMask(f);
                if (!m)
                    continue;
                out << "  " << f << (m->interpolated ? " interp" : " key") << (m->spanStart ? " L" : "")
                    << (m->spanEnd ? " R" : "");
                if (!m->interpolated && m->polygon)
                    out << " " << VertexText(*m->polygon);
                out << "\n";
            }
        }
        return out.str();
    }
};

// A saved project of two layers whose masks fill many pages: the masks table has
// interior pages, its index several leaves; the settings index is one page.
inline void ProjectOfManyMasks(const std::string& path)
{
    {
        ModelHarness h;
        h.Create(path);
        h.AddLayer(1, 0);
        h.AddLayer(2, 1);
        ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
    }
    ASSERT_TRUE(Exec(path, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 119) "
                           "INSERT INTO VOP (timeCode, id_VO, vertexCount, vertices, leftKeyFrame, rightKeyFrame) "
                           "SELECT i % 60, 1 + i / 60, 3, '1,1,9,1,9,9' || replace(printf('%.150c', 'x'), 'x', ',0'), "
                           "'0', '0' FROM n;"));
}

}
