#pragma once
// The current theme as the base library sees it (style colours, stored slot
// values, the dark test), for SetThemeColorProvider. Every answer is read
// from the current theme when it is asked; nothing is kept.
#include "base/streams/RThemeColors.h"

const RThemeColorProvider &CurrentThemeProvider();
