// CSigAnnot: the widget annotation of a signature field with the layered appearance signatures
// draw: a frame form (the normal appearance, or the form named in it) whose resources hold the
// layer forms "n1", "n3" and, when present, "n4".  A validity state is shown by installing
// forms drawn for it in place of those layers and put back by restoring the saved ones.
#pragma once
#include "RizOre/SigDict/SigInfo.h"
#include <TarvFormsHFT.h>

#include "CHxText.h"
#include "CQelObj.h"

#include <HxUtil/ConstMem.h>
#include <TarvPDModelHFT.h>
#include <TarvSecurityHandler.h>

#include <cstdint>
#include <string>

// The forms the signature plug-in draws and the saved-appearance store's form cache, as the
// widget wrapper uses them.  The appearance code installs them; without them a state cannot be
// shown (no store, no cache).
class ISigStatusForms {
public:
    virtual ~ISigStatusForms() = default;
    // The built-in forms: 0 unknown, 2 invalid, 3 valid, 4 valid and certified.
    virtual CQelObj BuiltInForm(TarvPDDoc doc, int32_t kind) = 0;
    virtual CQelObj TextForm(TarvPDDoc doc, const CHxText (&lines)[3], int32_t count,
                             const double (&heights)[3], void* object) = 0;
    virtual CQelObj IconForm(TarvPDDoc doc, const HxUtil::IConstMem& content,
                             const double (&rect)[4]) = 0;
    // The form cache of the document's saved-appearance store.
    virtual bool HasFormCache(TarvPDDoc doc) = 0;
    virtual CQelObj CachedForm(TarvPDDoc doc, TarvAtom name) = 0;
    virtual void CacheForm(TarvPDDoc doc, TarvAtom name, const CQelObj& form) = 0;
    // A state form handed back to the cache.
    virtual void ReleaseForm(TarvPDDoc doc, const CQelObj& form) = 0;
    // The name of the frame layer inside a normal appearance, "" when it has none.
    virtual std::string FrameLayerName(const CQelObj& normal) = 0;
};
ISigStatusForms* SigStatusForms();
ISigStatusForms* SetSigStatusForms(ISigStatusForms* forms); // answers the earlier ones

class CSigAnnot {
public:
    CSigAnnot() = default;
    // IDS_ErrParameter for a widget that is neither a dictionary nor the null object.
    CSigAnnot(TarvPDDoc document, const CQelObj& widget);
    ~CSigAnnot() { Reset(); }

    void Attach(TarvPDDoc document, const CQelObj& widget);
    void Reset();
    void ClearLayers();
    void GetRect(double (&rect)[4]) const;
    // Through the forms plug-in: 0, 90, 180 or 270; the border and background colours; the
    // border.  0, no colours and the default border for a widget that is no dictionary.
    int32_t GetRotation() const;
    void GetColors(TarvFormsColor& border, TarvFormsColor& background) const;
    TarvAPBorder GetBorder() const;
    void UpdateVisibility();
    double Width() const;
    double Height() const;
    bool NotifyAppearanceChanged();
    bool SetNormalAppearance(const CQelObj& stream);
    bool LocateLayers();
    bool LacksLayers() const;
    void ShowStatus(const TarvSecurityHandlerRec* handler, void* object, SigInfo& sigInfo);
    bool RestoreLayers();
    void ReleaseStateForms(const CQelObj& n1, const CQelObj& n3, const CQelObj& n4);

    TarvPDDoc document = nullptr;
    CQelObj widget;
    CQelObj frame;
    CQelObj layers;
    CQelObj newN1, newN3, newN4;
    CQelObj savedN1, savedN3, savedN4;
    double rect[4] = {0, 0, 0, 0};
    bool visible = false;

private:
    CQelObj StatusForm(int32_t state, const double (&in)[4], const TarvSecurityHandlerRec* handler,
                       void* object, SigInfo& info);
    CQelObj IconForm(TarvAtom name, const double (&in)[4], const TarvSecurityHandlerRec* handler);
    CQelObj TextForm(const TarvSecurityHandlerRec* handler, void* object, SigInfo& info);
    void InstallLayers();
    ISigStatusForms& Forms() const;
};

// The rectangle a form occupies: its /BBox through its /Matrix.
void FormRect(const CQelObj& form, double (&rect)[4]);
