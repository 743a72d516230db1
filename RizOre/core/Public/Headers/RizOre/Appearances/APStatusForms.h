// The status forms of signature widgets drawn by the signature plug-in's appearance builders,
// with the document record's shared XObjects as the form cache: what the widget wrapper
// (CSigAnnot) asks for when it shows a validity state.
#pragma once
#include "RizOre/Fields/CSigAnnot.h"

class CAPStatusForms : public ISigStatusForms {
public:
    CQelObj BuiltInForm(TarvPDDoc doc, int32_t kind) override;
    CQelObj TextForm(TarvPDDoc doc, const CHxText (&lines)[3], int32_t count,
                     const double (&heights)[3], void* object) override;
    CQelObj IconForm(TarvPDDoc doc, const HxUtil::IConstMem& content,
                     const double (&rect)[4]) override;
    bool HasFormCache(TarvPDDoc doc) override;
    CQelObj CachedForm(TarvPDDoc doc, TarvAtom name) override;
    void CacheForm(TarvPDDoc doc, TarvAtom name, const CQelObj& form) override;
    void ReleaseForm(TarvPDDoc doc, const CQelObj& form) override;
    std::string FrameLayerName(const CQelObj& normal) override;
};

// Installs the process-wide status forms (once; later calls keep them).
void InstallAppearanceStatusForms();
