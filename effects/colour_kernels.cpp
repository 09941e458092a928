#include "effects/kernels.h"
