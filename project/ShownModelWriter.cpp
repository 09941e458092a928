// Project::WriteShownModel: a project file made from the layer model alone, for when the
// open file can no longer be trusted to hold what the window shows (another program
// wrote it). It holds what a save of the same work would: the media row, the settings,
// every layer with its properties, and every key mask with the flags of the spans that
// start or end on it, so the loader reads back the same layers, masks and spans.

#include "project/Project.h"

#include "model/VOManager.h"
#include "resources/EmbeddedResource.h"

namespace ombrelix {

void Project::WriteShownModel(BDD_Connexion& target, const ProjectSettings& settings)
{
    Tables tables(target);
    Transaction tx(target);
    target.ExecuteScript(FindResource("data/sql/structure.sql").str());
    tables.video.Insert(videoRow_);
    tables.misc.Insert(kVersionKey, kProjectFileVersion);
    for (const SettingKey& k : SettingKeys())
        tables.misc.Insert(k.key, SettingValue(settings, k));
    for (const VO* layer : shownModel_->GetLayers()) {
        const int id = layer->id;
        tables.vo.Insert(id, layer->name, layer->description, layer->url, layer->effectSettings, layer->hidden,
                         layer->locked, PackRgb(layer->red, layer->green, layer->blue), layer->depth);
        if (layer->thumbnail)
            tables.vo.SetThumbnail(id, ThumbnailText(layer->thumbnail.get()));
        // Interpolated masks are made again from their spans' keys when the file is read.
        for (int f = layer->masks.Next(-1); f >= 0; f = layer->masks.Next(f)) {
            const VOP* mask = layer->masks.Get(f);
            if (!mask || mask->interpolated || !mask->polygon)
                continue;
            tables.vop.SetPolygon(id, f, mask->polygon->GetCount(), VertexText(*mask->polygon));
            if (mask->spanStart)
                tables.vop.SetKeyFlags(id, '1', f, -1);
            if (mask->spanEnd)
                tables.vop.SetKeyFlags(id, '1', -1, f);
        }
    }
    tx.Commit();
}

}
