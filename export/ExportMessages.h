#pragma once
// The words the user reads after an export that did not end well.

#include <string>
#include <vector>

#include "export/Exporter.h"

namespace ombrelix {

class Prompter;

// headline: what failed, already translated ("Cannot export the video, sorry"); the
// reason follows on the next lines with the file concerned, then the files the export
// leaves behind (left), if any.
std::string ExportFailureMessage(const ExportError& error, const std::string& headline, Prompter& prompter,
                                 const std::vector<std::string>& left = {});

}
