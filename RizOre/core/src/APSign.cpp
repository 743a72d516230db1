/*
 * Builds a signature's appearance and stores it in the widget, and finds saved appearances by name
 * in the appearance file. ResolveAppearanceIndex turns the name in the signing options into an
 * index, and DrawSignatureAppearance loads the appearance by such an index. The file must be
 * acquired before it is read, and each function here that acquires it releases it on the way out,
 * on failures too. The file in use is shared state: an installed one takes precedence over the
 * default.
 */
#include "RizOre/APSign.h"

#include "RizOre/DSSig.h"
#include "RizOre/SigErrors.h"

#include "CPDDoc.h"
#include "ErrorsFile.h"
#include "SigText.h"

#include <memory>

// A negative index skips the file and draws from a default CAPIconData; otherwise failing to
// acquire or load throws before the widget is touched.
CQelObj DrawSignatureAppearance(CAPIconFile& file, int32_t index, TarvPDDoc doc, CQelObj field,
                                CQelObj widget, const APSignerItems& items,
                                IAPFieldAccess* access) {
    CAPIconData data;
    if (index >= 0) {
        if (!file.Acquire(true, false))
            throw file_error(file.Path(), SigIds("IDS_ErrIconfileNotOpen"), "CAPIconFile",
                             __LINE__);
        bool loaded = false;
        try {
            loaded = file.Load(data, index);
        } catch (...) {
            file.Release();
            throw;
        }
        if (!loaded) {
            file.Release();
            throw file_error(file.Path(), SigIds("IDS_ErrSizeLimit"), "CAPIconFile", __LINE__);
        }
    }
    // Takes over the release from the explicit calls above, so the file stays acquired until the
    // appearance is built, even if building throws.
    struct Held {
        CAPIconFile* f;
        ~Held() {
            if (f) f->Release();
        }
    } held{index >= 0 ? &file : nullptr};
    for (int i = 0; i < kAPItems; ++i) {
        const std::string& v = items.values[i];
        data.items.value[i] = CHxText(v.data(), static_cast<int32_t>(v.size()), 5, 2);
    }
    data.logoStream = GetBuiltInLogoStream();
    data.logoBBox = GetBuiltInLogoBBox();
    data.doc = doc;
    data.field = field;
    data.widget = widget;
    data.access = access;
    CQelObj ap = data.BuildAppearance(1);
    CQelDoc qel(CPDDoc(doc).GetQelDoc());
    CQelObj apDict = qel.NewDict(1, false);
    apDict.DictPut(QelAtom("N"), ap);
    // Replaces the whole AP dictionary, so other appearances the widget had there, such as a
    // rollover one, go with it.
    widget.DictPut(QelAtom("AP"), apDict);
    return ap;
}

namespace {
CAPIconFile* gInstalled = nullptr;
}

// The default file object is created on first use and kept, so later calls get the same one
// whenever nothing is installed.
CAPIconFile& SigLayerAppearanceFile() {
    if (gInstalled) return *gInstalled;
    static std::unique_ptr<CAPIconFile> own;
    if (!own) own = std::make_unique<CAPIconFile>(APIconFilePath());
    return *own;
}

// Returns the previous pointer so a caller can put it back; null restores the default. Ownership
// stays with the caller, who must keep the file alive while installed.
CAPIconFile* SetSigLayerAppearanceFile(CAPIconFile* file) {
    CAPIconFile* old = gInstalled;
    gInstalled = file;
    return old;
}

// Gives the first match when names repeat, and -1 for an empty name or a file that cannot be
// opened. A file that was already open is left open.
int32_t FindSavedAppearance(CAPIconFile& file, const std::string& name) {
    if (name.empty()) return -1;
    const bool opened = !file.IsOpen();
    if (opened) {
        try {
            if (file.Path().IsEmpty() || !file.Path().IsFile() || !file.Acquire(false, false))
                return -1;
        } catch (const HxUtil::CErr&) {
            return -1;
        }
    }
    struct Held {
        CAPIconFile* f;
        ~Held() {
            if (f) f->Release();
        }
    } held{opened ? &file : nullptr};
    const int32_t n = file.Count();
    for (int32_t i = 0; i < n; ++i)
        if (sig::Utf8Of(file.GetName(i)) == name) return i;
    return -1;
}

// Does nothing without a "text" key. A "text" that is present but empty finds nothing and throws,
// like an unknown name.
void ResolveAppearanceIndex(CHxCab& signOptions, CAPIconFile& file) {
    if (signOptions.IsEmpty() || !signOptions.HasKey("text")) return;
    int32_t index = FindSavedAppearance(file, sig::Utf8Of(signOptions.GetText("text")));
    if (index < 0) throw general_error(SigIds("IDS_ErrAPNotFound"), "CAPIconFile", __LINE__);
    signOptions.PutInt("index", index);
}
