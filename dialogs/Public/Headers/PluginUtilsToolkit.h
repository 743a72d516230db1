// The plug-in's shared helpers that stand on the toolkit suites: icons for picture buttons and
// the width of a text.
#pragma once
#include <TarvDialogRtk.h>
#include <TarvTextHFT.h>

#include <string>

// The width of a text on one line in a font, measured in an off-screen image of the screen's
// size (made and destroyed for the call).
int32_t MeasureTextWidth(const std::u16string& text, int32_t font);
int32_t MeasureTextWidth(TarvText text, int32_t font);
