// The cells, key codes and frames of the screen live with the platform layer, which
// presents and reads them; the screen's code reaches them under this name as well.
#pragma once

#include "platform/cell.h"
