#pragma once
// Image types the export's own encoders do not write (GIF, XPM), saved by the toolkit's
// image handlers. Runs on the GUI thread.

#include "export/ImageExporter.h"

namespace ombrelix {

ImageEncoder ToolkitImageEncoder();

}
