#pragma once
// The menu commands that export the layers: one SWF animation per layer, or the XML
// description. Each asks for the file, writes, and tells the user of any failure.

#include <string>

namespace ombrelix {

class Prompter;
class VOManager;

// defaultName: proposed file name without extension; surfaceAlpha: the canvas's surface
// opacity (0 .. 1), which becomes the opacity of every layer's fill.
void ExportLayersAsSwf(Prompter& prompter, const VOManager& model, const std::string& defaultName,
                       float surfaceAlpha);
// mediaPath: written into the description.
void ExportLayersAsXml(Prompter& prompter, const VOManager& model, const std::string& defaultName,
                       const std::string& mediaPath);

// The fill opacity byte for a surface opacity from 0 to 1.
unsigned char FillAlphaByte(float surfaceAlpha);

}
