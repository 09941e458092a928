#pragma once
// One numbered command on its way to its handler: the session it acts on, the code, its
// data and who sent it. Each family of commands has its own file in this folder; the
// command table (CommandTable.cpp) finds the handler of a code.

#include <memory>

#include "project/FrameCommand.h"

class VertexList;

namespace ombrelix {

class EditorSession;
enum class CommandSender;

struct CommandCall {
    EditorSession& session;
    int code;
    FrameCommandData& data;
    CommandSender sender;
    // The layer the command names, as it came (data.layerId before any handler ran).
    int id;
    // The new mask of a drawn mask: the handler that keeps it releases it; otherwise it
    // goes with the call.
    std::unique_ptr<VertexList>& unusedMask;
};

// What carries out a command.
using CommandHandler = void(CommandCall& call);

// The handler of code; null for the codes nothing is done for.
CommandHandler* FindCommand(int code);

}
