#pragma once
// The words the user reads after an export that did not end well.

#include <string>

#include "export/Exporter.h"

namespace ombrelix {

class Prompter;

// headline: what failed, already translated ("Cannot export the video, sorry"); the
// reason follows on the next lines with the file concerned.
std::string ExportFailureMessage(const ExportError& error, const std::string& headline, Prompter& prompter);

}
