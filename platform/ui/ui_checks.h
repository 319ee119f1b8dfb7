// Check boxes and radio buttons: their checked state, kept in the window's record.
#pragma once

#include <cstdint>

#include "core/types.h"

// 0 for a null or closed window or an unknown item.
int UICheckItem(UIWindow window, int32_t itemId, int checked);
int UIIsItemChecked(UIWindow window, int32_t itemId);
