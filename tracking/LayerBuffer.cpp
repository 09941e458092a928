#include "tracking/LayerBuffer.h"
