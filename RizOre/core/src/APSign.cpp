#include "RizOre/APSign.h"

#include "RizOre/DSSig.h"
#include "RizOre/SigErrors.h"

#include "CPDDoc.h"
#include "ErrorsFile.h"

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
    widget.DictPut(QelAtom("AP"), apDict);
    return ap;
}
