#include "RizOre/Appearances/APSign.h"

#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/SigDict/CSigData.h"
#include "RizOre/Fields/CSigFieldAccess.h"
#include "RizOre/DSS/DSSig.h"
#include "RizOre/SigDict/SigErrors.h"

#include "CPDDoc.h"
#include "ErrorsFile.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "SigText.h"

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
        data.items.value[i] = CHxText(v.data(), static_cast<int32_t>(v.size()), TextEncoding::Utf8);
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

SigLayerAppearanceFileRef::SigLayerAppearanceFileRef() : file_(nullptr) {
    if (CRizOreGlobal* g = RizOreGlobalIfMade()) file_ = g->GetAppearanceFile();
    if (!file_) file_ = &own_.emplace(APIconFilePath());
}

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

void ResolveAppearanceIndex(CHxCab& signOptions, CAPIconFile& file) {
    if (signOptions.IsEmpty() || !signOptions.HasKey("text")) return;
    int32_t index = FindSavedAppearance(file, sig::Utf8Of(CHxText(signOptions.GetTextRef("text"))));
    if (index < 0) throw general_error(SigIds("IDS_ErrAPNotFound"), "CAPIconFile", __LINE__);
    signOptions.PutInt("index", index);
}

namespace {

class SavedAppearanceBuilder : public ISigAppearanceBuilder {
public:
    CQelObj BuildAppearance(CSigData& s) override {
        CSigField& f = s.fieldWrapper;
        const int32_t index = f.signOptions.IsEmpty() ? -1 : f.signOptions.GetInt("index", -1);
        SigLayerAppearanceFileRef ref;
        CAPIconFile& file = *ref;
        bool opened = false;
        if (index >= 0 && !file.IsOpen()) {
            try {
                opened =
                    !file.Path().IsEmpty() && file.Path().IsFile() && file.Acquire(false, false);
            } catch (const HxUtil::CErr&) {
                opened = false;
            }
        }
        struct Held {
            CAPIconFile* f;
            ~Held() {
                if (f) f->Release();
            }
        } held{opened ? &file : nullptr};
        CAPIconData data;
        if (index >= 0 && file.IsOpen() && index < file.Count()) {
            if (!file.Load(data, index)) return CQelObj();
        } else {
            data.kind = HostAtom("Name");
        }
        data.doc = s.document;
        data.field = f.field;
        data.widget = f.widget;
        CSigFieldAccess access(s.document, f.field, f.widget);
        data.access = &access;
        const TarvSecurityHandlerRec* h = s.handler;
        if (h && h->getIDTexts) {
            auto lines = TarvCallbackProc<TarvHandlerStatusTextProc>(h->getIDTexts);
            std::vector<std::string> texts;
            for (int32_t i = 0; i < 3; ++i) {
                TarvText t = HX_HOST_CALL("CSigData", lines(f.sigInfo.Cab(), 7, i));
                if (!t) break;
                CHxText line = CHxText::Adopt(t);
                texts.push_back(sig::Utf8Of(line));
            }
            data.AddTexts(APTextList(texts).data());
        }
        auto item = [&](int i, const char* key) {
            if (f.properties.HasKey(key)) data.items.value[i] = f.properties.GetTextRef(key);
        };
        item(kAPName, "Name");
        item(kAPReason, "Reason");
        item(kAPLocation, "Location");
        if (f.signingDate.Handle()) data.SetDate(f.signingDate.Handle());
        const char* stream = nullptr;
        TarvFixedRect box{0, 0, 0, 0};
        if (s.HandlerLogo(stream, box)) {
            data.logoStream = stream;
            data.logoBBox = box;
        }
        return data.BuildAppearance(s.noField ? 0 : 1);
    }
};

} // namespace

void InstallSigAppearanceBuilder() {
    static SavedAppearanceBuilder builder;
    SetSigAppearanceBuilder(&builder);
}
