// The preview of a saved appearance: a scratch one-page document with one signature field, in
// which the dialogs draw an appearance as it would look in a widget of the given size.
#pragma once
#include "RizOre/Appearances/APData.h"

#include "CPDDoc.h"
#include "CQelObj.h"

#include <memory>

// The scripting layer's part: the document's "addField" with the field's "textFont",
// "fillColor" and "textColor" (the scripting bindings stand behind it).
class IAPPreviewScript {
public:
    virtual ~IAPPreviewScript() = default;
    virtual void AddField(CPDDoc doc, const char* name, const char* type, int32_t page,
                          const int32_t rect[4]) = 0;
};

class CAPPreviewSig {
public:
    CAPPreviewSig() = default;
    ~CAPPreviewSig();
    CAPPreviewSig(const CAPPreviewSig&) = delete;
    CAPPreviewSig& operator=(const CAPPreviewSig&) = delete;

    // Draws the data (mode 2) into the scratch widget as its normal appearance; answers the
    // appearance built last (null without data).
    CQelObj SetAppearance(CAPData* data);

    CPDDoc doc;
    CQelObj field{TarvQelObj{0, 0}}, widget{TarvQelObj{0, 0}};
    std::unique_ptr<CAPWidgetAccess> access;
    CQelObj last{TarvQelObj{0, 0}};
};

struct APPreviewTriple {
    CPDDoc doc;
    CQelObj field, widget;
};

class CAPIconDraw {
public:
    // A new scratch document of the size for the preview (a previous one is closed).
    static void CreatePreviewDocument(IAPPreviewScript& script, CAPPreviewSig& preview,
                                      APPreviewTriple* out, int32_t width, int32_t height,
                                      const TarvSigTextParams* params, CPDDoc source);
    // The field's font from the source document's default resources into the scratch
    // document, else Helvetica ("Helv"); the parameters become the field's default appearance.
    static void CopyFieldFont(CPDDoc scratch, CQelObj field, TarvSigTextParams* params,
                              CPDDoc source);
};

// The appearance editor dialog (the dialogs stand behind it).
class IAPEditorDialog {
public:
    virtual ~IAPEditorDialog() = default;
    virtual void SetAttached(bool attached) = 0;
    virtual void SetPreviewSize(int32_t width, int32_t height) = 0;
    virtual void SetTextParams(const TarvSigTextParams& params, TarvPDDoc doc) = 0;
    virtual int32_t Run(TarvPDDoc doc) = 0;
};

// Runs the editor on the data: told whether the data belongs to the appearance file, the
// preview size when both sizes are positive, a copy of the text parameters with the document
// when they are given; answers the dialog's result.
int32_t EditAppearance(IAPEditorDialog& dialog, CAPData& data, int32_t width, int32_t height,
                       TarvPDDoc doc, const TarvSigTextParams* params);
