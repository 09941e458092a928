#pragma once
// Shared pieces of the layer list tests: a host that records the commands, a journal that
// records the model's history, a prompter with fixed answers and a small project.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layers/LayerListModel.h"
#include "model/ModelJournal.h"
#include "model/VOManager.h"
#include "project/Prompter.h"

namespace layertest {

struct SentCommand {
    int code;
    ombrelix::FrameCommandData data;
};

class RecordingHost : public ombrelix::LayerPanelHost {
public:
    void DispatchCommand(int code, ombrelix::FrameCommandData& data) override
    {
        sent.push_back({code, data});
        if (onCommand)
            onCommand(code, data);
    }
    bool IsWorkerRunning() const override { return worker; }
    void ShowNote(const std::string& text) override { notes.push_back(text); }

    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const auto& s : sent)
            codes.push_back(s.code);
        return codes;
    }

    std::vector<SentCommand> sent;
    std::vector<std::string> notes;  // what the panel asked the window to tell the user
    bool worker = false;
    // Acts like the main window on some commands.
    std::function<void(int, ombrelix::FrameCommandData&)> onCommand;
};

// Counts undo steps and keeps the records that the layer list can cause.
class RecordingJournal : public ombrelix::ModelJournal {
public:
    void NewUndoStep() override { ++steps; }
    void RecordLayerCreated(int, const std::string&, int, int) override { ++other; }
    void RecordLayerDeleted(int, int) override { ++other; }
    void RecordMaskCreated(int, int) override { ++other; }
    void RecordMaskDeleted(int, int, int, const std::string&, bool, bool) override { ++other; }
    void RecordMaskChanged(int, int, int, const std::string&, int, const std::string&, bool, bool) override { ++other; }
    void RecordInterpolation(int, int, int, int, bool, bool, bool) override { ++other; }
    void RecordName(int, const std::string&, const std::string&) override { ++other; }
    void RecordDescription(int, const std::string&, const std::string&) override { ++other; }
    void RecordUrl(int, const std::string&, const std::string&) override { ++other; }
    void RecordEffects(int id, const std::string& oldText, const std::string& newText) override
    {
        effects.push_back({id, oldText, newText});
    }
    void RecordThumbnail(int, const std::uint8_t*, const std::uint8_t*) override { ++other; }
    void RecordFlags(int, bool, bool, bool, bool) override { ++other; }
    void RecordColour(int id, int oldRgb, int newRgb) override { colours.push_back({id, oldRgb, newRgb}); }
    void RecordDepthSwap(int, int, int, int) override { ++other; }

    struct Effects {
        int id;
        std::string oldText, newText;
    };
    struct Colour {
        int id, oldRgb, newRgb;
    };
    int steps = 0;
    int other = 0;
    std::vector<Effects> effects;
    std::vector<Colour> colours;
};

class FixedPrompter : public ombrelix::Prompter {
public:
    void Message(const std::string& text, const std::string&) override { messages.push_back(text); }
    Answer Question(const std::string& text, const std::string& caption, bool, const std::string&,
                    const std::string&) override
    {
        questions.push_back(text);
        captions.push_back(caption);
        return answer;
    }
    bool ChooseFile(const std::string&, const std::string&, bool, std::string&) override { return false; }
    bool EnterText(const std::string& title, const std::string&, std::string& text) override
    {
        entryTitles.push_back(title);
        entryPresets.push_back(text);
        if (!acceptEntry)
            return false;
        text = entryText;
        return true;
    }

    Answer answer = Answer::No;
    bool acceptEntry = false;
    std::string entryText;
    std::vector<std::string> messages, questions, captions, entryTitles, entryPresets;
};

// A model of `layers` layers (ids 1..n, depth = id - 1) over a 100-frame video, loaded
// into the list the way the project loader does it (insert, then select each row).
struct Project {
    explicit Project(ombrelix::LayerListModel& list, int layers, int frames = 100)
        : model(25.0f, frames, 64, 48, nullptr)
    {
        model.SetJournal(&journal);
        list.layerModel = &model;
        list.frameCount = frames;
        for (int id = 1; id <= layers; ++id) {
            ombrelix::VO* layer = model.AddLayer(id, id - 1, false);
            list.InsertLayer(layer, id);
            list.SelectLayer(id);
        }
    }

    RecordingJournal journal;
    ombrelix::VOManager model;
};

// Object ids of the rows, top row first.
inline std::vector<int> RowIds(const ombrelix::LayerListModel& list)
{
    std::vector<int> ids;
    for (const auto& row : list.layerList)
        ids.push_back(row->objectId);
    return ids;
}

// True when every row's depth equals its position and the model agrees.
inline bool DepthsConsistent(const ombrelix::LayerListModel& list)
{
    for (int i = 0; i < static_cast<int>(list.layerList.size()); ++i) {
        if (list.layerList[i]->depth != i)
            return false;
    }
    return list.rowCount == static_cast<int>(list.layerList.size());
}

}
