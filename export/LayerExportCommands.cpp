/*
 * Two commands that export every layer of the model. Each asks for a file, builds an SwfExporter
 * or XmlExporter, and runs it through an ExportJob over all frames. If the run fails, each shows a
 * translated message. The SWF export writes several files derived from the chosen name, so it asks
 * before replacing any that exist.
 */
#include "export/LayerExportCommands.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "export/ExportJob.h"
#include "export/ExportMessages.h"
#include "export/ExportRules.h"
#include "export/SwfExporter.h"
#include "export/XmlExporter.h"
#include "model/VOManager.h"
#include "project/Prompter.h"

namespace ombrelix {

namespace {

ExportRange WholeMedia(const VOManager& model) { return {0, model.GetFrameCount() - 1, false}; }

}  // namespace

unsigned char FillAlphaByte(float surfaceAlpha)
{
    // Zero, negative and NaN alphas give 0, and alphas above 1 give 255; 0.5 gives lround(127.5) =
    // 128.
    if (!(surfaceAlpha > 0.0f))
        return 0;
    return static_cast<unsigned char>(std::lround(std::min(surfaceAlpha, 1.0f) * 255.0f));
}

void ExportLayersAsSwf(Prompter& prompter, const VOManager& model, const std::string& defaultName,
                       float surfaceAlpha)
{
    // The file dialog is seeded with the default name plus its extension, or left empty.
    std::string path = defaultName.empty() ? std::string() : defaultName + ".swf";
    if (!prompter.ChooseFile(prompter.Translate("Export layers as"),
                             prompter.Translate("SWF files (*.swf)|*.swf|All files (*.*)|*.*"), true, path) ||
        path.empty())
        return;
    // The files are named from the chosen path without its extension: "/x/out.swf" gives "/x/out".
    SwfExporter exporter(model, OutputBaseName(path), FillAlphaByte(surfaceAlpha), prompter.Translate("-layer_"));
    // The files written are not the one chosen: ask once before replacing any of them.
    std::string existing;
    int count = 0;
    // Every existing file is counted, but at most five are named; any more add "...".
    for (const std::string& name : exporter.FileNames()) {
        std::error_code ec;
        if (std::filesystem::exists(name, ec)) {
            if (count++ < 5)
                existing += "\n" + name;
        }
    }
    if (count > 0) {
        std::string question = prompter.Translate("These files already exist. Replace them?") + "\n" + existing;
        if (count > 5)
            question += "\n...";
        // Any answer but Yes cancels the export.
        if (prompter.Question(question, "Confirmation", false) != Prompter::Answer::Yes)
            return;
    }
    ExportJob job(exporter, nullptr, nullptr);
    // Only a Failed outcome shows a message.
    if (job.Run(WholeMedia(model)) == ExportOutcome::Failed)
        prompter.Message(ExportFailureMessage(job.Error(), prompter.Translate("Cannot export the layers as SWF"),
                                              prompter),
                         "Message");
}

void ExportLayersAsXml(Prompter& prompter, const VOManager& model, const std::string& defaultName,
                       const std::string& mediaPath)
{
    std::string path = defaultName.empty() ? std::string() : defaultName + ".xml";
    if (!prompter.ChooseFile(prompter.Translate("Export layers as"),
                             prompter.Translate("XML files (*.xml)|*.xml|All files (*.*)|*.*"), true, path) ||
        path.empty())
        return;
    XmlExporter exporter(model, path, mediaPath);
    ExportJob job(exporter, nullptr, nullptr);
    if (job.Run(WholeMedia(model)) == ExportOutcome::Failed)
        prompter.Message(ExportFailureMessage(job.Error(), prompter.Translate("Cannot export the layers as XML"),
                                              prompter),
                         "Message");
}

}
