// The appearance a new visible signature gets: saved appearance N of the appearance file (or
// the standard one for -1) with the signer's items, the built-in logo behind, drawn into the
// widget as its normal appearance.
#pragma once
#include "RizOre/Appearances/APData.h"
#include "RizOre/Appearances/APIconFile.h"

#include "CHxCab.h"

#include <optional>
#include <string>

// The item values of the signature being made, in the item order.
struct APSignerItems {
    std::string values[kAPItems]; // UTF-8
};

// Draws the appearance into the widget (its /AP /N) and answers it; a saved appearance that
// does not load throws file_error IDS_ErrSizeLimit for the file.
CQelObj DrawSignatureAppearance(CAPIconFile& file, int32_t index, TarvPDDoc doc, CQelObj field,
                                CQelObj widget, const APSignerItems& items,
                                IAPFieldAccess* access = nullptr);

// The signature layer's saved-appearance file (the one its global state holds), else, without
// the global state, one on the profile's "appearances.tarvdata" for as long as this lives.
class SigLayerAppearanceFileRef {
public:
    SigLayerAppearanceFileRef();
    CAPIconFile& operator*() { return *file_; }

private:
    std::optional<CAPIconFile> own_;
    CAPIconFile* file_;
};

// The position of the first saved appearance of the file named name, opening the file for the
// search when it is not open (and closing it again); -1 for an empty name, a file that does
// not exist or cannot be opened, and no such name.
int32_t FindSavedAppearance(CAPIconFile& file, const std::string& name);

// The signing step that turns the appearance asked for by name (the sign options' "text") into
// its position ("index"); without "text" nothing happens.  An empty name, no appearance file or
// no appearance of the name raises general_error IDS_ErrAPNotFound.
void ResolveAppearanceIndex(CHxCab& signOptions, CAPIconFile& file);

// The appearance of a visible signature being made (installed for the signing of fields):
// saved appearance "index" of the sign options, the default one (kind "Name") for none, a
// negative one, one past the file's appearances or a file that is missing or does not open;
// with the signer's name, reason and location, the signing date, the handler's name lines and
// its logo.  A saved appearance that does not load makes no appearance.
void InstallSigAppearanceBuilder();
