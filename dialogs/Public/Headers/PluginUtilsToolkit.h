// The plug-in's shared helpers that stand on the toolkit suites: icons for picture buttons and
// the width of a text.
#pragma once
#include <TarvDialogRtk.h>
#include <TarvTextHFT.h>

#include <string>

// The icon a picture button shows for the bundle's image of a name with its variants; *kind
// (when given) becomes the icon's kind for the picture, 2.  Host errors reach the caller's
// frame.
TarvRtkIcon LoadButtonIcon(const char* name, int32_t* kind);
// Shows that icon on a picture push button, in an off-screen image of width, height and depth.
void SetPictureButtonImage(TarvRtkItem item, const char* name, int32_t width, int32_t height,
                           int32_t depth);

// The width of a text on one line in a font, measured in an off-screen image of the screen's
// size (made and destroyed for the call).
int32_t MeasureTextWidth(const std::u16string& text, int32_t font);
int32_t MeasureTextWidth(TarvText text, int32_t font);
