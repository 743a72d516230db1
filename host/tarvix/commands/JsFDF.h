// The FDF that `tarvix js --fdf` hands to the script as the global `fdf`: opened from a file
// (a new empty FDF when there is none), written whole to another file after the script, closed
// however the command ends.
#pragma once
#include <TarvQelHFT.h>

#include <string>

namespace tarvix {

struct ScriptFDF {
    TarvQelDoc doc = nullptr;
    ~ScriptFDF(); // marks its script object dead and closes the document
};

// Opens path as an FDF (header "%FDF-"), or makes a new empty one when no file is there; host
// raises on failure.
TarvQelDoc OpenScriptFDF(const std::string& path);
// Writes the whole FDF to path with the header "%FDF-1.2" (through a temporary file that
// replaces path once complete); host raises on failure.
void SaveScriptFDF(TarvQelDoc doc, const std::string& path);

} // namespace tarvix
