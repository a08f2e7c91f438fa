#pragma once

#include "engine/utils/Colour.h"

// The look the e-mail and cargo lists share: their rows and the colours of
// the focused and the selected row.
inline constexpr int list_row_width = 550;
inline constexpr int list_row_height = 10;
inline const KcColour list_focused_colour(0.0f, 0.0f, 0.0f);
inline const KcColour list_selected_colour(1.0f, 0.859f, 0.278f);
