// Appearance refresh: per open document a record of its signature widgets' controllers
// (CDSSig), the XObjects its widgets share and who had the document opened; each controller
// decides when and in which form its widget is redrawn (after signing, after every
// validation, when cleared or restored, when a handler reports a new status), and every redraw
// leaves the document's modification state as it was.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"
#include "CQelDoc.h"
#include "CQelObj.h"

#include <TarvPDModelHFT.h>
#include <TarvSecurityHandler.h>
#include <TarvSigAppearance.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CDSSig;

struct DSSigCabinets {
    TarvCab certificates = nullptr; // the signer's certificate under "0"
    TarvCab sigInfo = nullptr;      // the signature information
    TarvCab widgetState = nullptr;
    TarvCab layerState = nullptr;
    TarvCab apOptions = nullptr; // the field's appearance options (made when missing)
    TarvFixedRect rect{};        // the widget's rectangle
};

// What the controller asks of the signature field and widget wrappers of the signature layer.
class IDSSigWidget {
public:
    virtual ~IDSSigWidget() = default;
    // Re-reads the field (with its value when asked) and the widget (rectangle, visibility,
    // appearance resources).
    virtual void Reload(bool withValue) = 0;
    // The widget's normal appearance (a stream), or null.
    virtual CQelObj NormalAppearance() = 0;
    // Whether the signature information holds no validation yet: empty, or a "digest" of 0 or
    // outside 0 to 7, or one that cannot be read.
    virtual bool SigInfoUnvalidated() = 0;
    virtual int32_t Validity() = 0; // "ds"
    virtual void DrawUnsigned() = 0;
    virtual void DrawStatus(const TarvSecurityHandlerRec* handler) = 0;
    // Signature information to the signed state, with the signer's name.
    virtual void SetSigned() = 0;
    virtual void ResetSigInfo() = 0;
    virtual void RebuildStatusTexts() = 0;
    virtual void WriteWidgetState(const TarvSecurityHandlerRec* handler) = 0;
    virtual void SetUserAsked(bool userAsked) = 0;
    virtual void Validate(const TarvSecurityHandlerRec* handler, void* handlerData) = 0;
    // Asks the signature plug-in again whether the document changed after the signature.
    virtual void RecheckModified() = 0;
    virtual void ForgetCachedState() = 0; // signing times and cached layer objects
    virtual void ReleaseReferences() = 0;
    virtual void SetErrorText(const CHxText& text) = 0; // "ErrorText" of the widget state
    virtual void ClearErrorText() = 0;
    // The cabinets a handler's callbacks are handed, and the widget's rectangle.
    virtual DSSigCabinets Cabinets() = 0;
    virtual void ApplyFieldOption(int32_t option, const TarvSecurityHandlerRec* handler) = 0;
};

// The signature layer's own properties dialog and certificate viewer, which the controller
// shows when the handler has no properties callback; installed by the layer's dialogs.
class IDSSigDialogs {
public:
    virtual ~IDSSigDialogs() = default;
    // The signature properties dialog for the signature; its result.
    virtual int32_t ShowSigProperties(CDSSig& sig) = 0;
    virtual void ShowCertificate(const HxUtil::CMemBlob& certificate, TarvCab certificates,
                                 int32_t index, uint32_t flags, int32_t a, int32_t b,
                                 int32_t c) = 0;
    // The result of a validation the user asked for, for a handler without a result display
    // of its own: 0 nothing more, 1 the signature's properties, 2 the signer's certificate.
    virtual int32_t ShowValidateAlert(CDSSig& sig) {
        (void)sig;
        return 0;
    }
    // The properties of a signature of the signature layer whose handler has no properties
    // dialog: the request code (2 the signer's certificate) in, the exit action out.
    virtual void ShowDataSigProperties(class CQelSigData& sig, int32_t& code) {
        (void)sig;
        (void)code;
    }
};
IDSSigDialogs* SetDSSigDialogs(IDSSigDialogs* dialogs); // answers the earlier one
IDSSigDialogs* DSSigDialogs();                          // the installed ones, or null

// Makes the wrappers for a field and widget of a document; installed by the signature layer
// (tests install doubles).
using DSSigWidgetFactory =
    std::function<std::unique_ptr<IDSSigWidget>(TarvPDDoc doc, CQelObj field, CQelObj widget)>;
DSSigWidgetFactory SetDSSigWidgetFactory(DSSigWidgetFactory factory);

class CDSSig {
public:
    CDSSig(TarvPDDoc doc, CQelObj field, CQelObj widget, const TarvSecurityHandlerRec* handler,
           void* handlerData);
    // With the wrappers given instead of made by the installed factory.
    CDSSig(TarvPDDoc doc, CQelObj field, CQelObj widget, const TarvSecurityHandlerRec* handler,
           void* handlerData, std::unique_ptr<IDSSigWidget> wrappers);

    const TarvSecurityHandlerRec* GetHandler(bool required) const;
    void SetHandler(const TarvSecurityHandlerRec* handler, void* data);
    void Reload(bool reloadField);
    bool UpdateAppearance();
    void AfterSign();
    // The validation; the result of a validation-result callback when the user asked.
    void Validate(bool userAsked, int32_t* result);
    void Clear();
    void Restore();
    void SetStatus(int32_t kind, int32_t argument);
    void SetErrorText(const CHxText& text);
    void ClearErrorText();
    // The handler's properties callback, else the properties dialog, or for value 2 the
    // signer's certificate (value then 1).  value may be null.
    void ShowProperties(int32_t* value, int32_t mode);
    // The validation alert for a validation the user asked for: the user's choice (0 without
    // the layer's dialogs).
    int32_t ShowValidationResult();
    // The signer's certificate in the certificate viewer.
    void ShowSignerCertificate();
    void* HandlerData() const { return handlerData_; }
    const CQelObj& Field() const { return field_; }
    TarvPDDoc Document() const { return doc_; }
    // The handler's status text (number 2, line 0); empty without a callback.
    CHxText GetHandlerStatus();
    void ApplyFieldOption(int32_t option) { widget_->ApplyFieldOption(option, handler_); }
    bool Matches(const CQelObj& field, const CQelObj& widget) const;
    int32_t GetValidity() { return widget_->Validity(); }
    void ReleaseReferences() { widget_->ReleaseReferences(); }
    bool IsCleared() const { return cleared_; }
    const CHxText& ErrorText() const { return errorText_; }
    IDSSigWidget& Widget() { return *widget_; }
    // After a validation's redraw: every document flag not among flagsBefore is cleared again
    // and the signature plug-in is told.
    void FinishValidation(uint32_t flagsBefore);
    // The summary and request blocks a handler's callback is handed; withCabinets adds the
    // widget-state and layer cabinets (the properties request).
    void FillRequest(TarvSigSummaryRec& summary, PropertiesRequest& request, bool withCabinets);

private:
    TarvPDDoc doc_;
    CQelDoc cosDoc_;
    CQelObj field_, widget_obj_;
    std::unique_ptr<IDSSigWidget> widget_;
    const TarvSecurityHandlerRec* handler_;
    void* handlerData_;
    bool cleared_ = false;
    CHxText errorText_;
};

struct CDSSharedXObj {
    TarvAtom key;
    CQelObj object;
    int32_t uses;
};

struct CDSSigDoc {
    TarvPDDoc doc = nullptr;
    void* opener = nullptr;
    uint32_t openerKey = 0;
    std::vector<std::unique_ptr<CDSSig>> sigs;
    std::vector<std::shared_ptr<CDSSharedXObj>> sharedXObjects;

    // The shared XObject of the key: the cached one (a use more), else the given one kept
    // under the key; null for the null atom or without an object.
    CQelObj AcquireSharedXObject(TarvAtom key, const CQelObj* object);
    // A use less; at none the object is destroyed and the key's entries go.  Whether it is
    // still in use.
    bool ReleaseSharedXObject(const CQelObj& object);
};

// The process-wide registry.
class CDSSigRegistry {
public:
    std::vector<std::unique_ptr<CDSSigDoc>> docs;
};
CDSSigRegistry& DSSigRegistry();

CDSSigDoc* RefreshSigAppearance(TarvPDDoc doc, bool create);
CDSSig* RefreshSigAppearanceForStatus(TarvPDDoc doc, CQelObj field, CQelObj widget,
                                      const TarvSecurityHandlerRec* handler, void* handlerData,
                                      bool create);
bool RefreshSigAppearanceAfterSign(TarvPDDoc doc, CQelObj field, CQelObj widget, uint16_t force);
bool DSDropClearedSigs(TarvPDDoc doc);
bool DSRemoveDoc(TarvPDDoc doc);
// The key of a client that has documents opened on its behalf: the same for the client until
// it is forgotten (a client made later at the same address gets a new key).
uint32_t DSOpenerKey(void* client);
void DSForgetOpener(void* client);
// The client's key, 0 for a client that has none (no document is opened under 0).
uint32_t DSKnownOpenerKey(void* client);
// Marks doc (its record made when missing) as opened on behalf of client, under its key.
void DSNoteOpenedDoc(TarvPDDoc doc, void* client);
void DSCountOpenedDocs(uint32_t openerKey, int32_t* modified, int32_t* unchanged);
// Closes the windows of the documents opened for the key, the last first (the host may ask
// about unsaved changes).
void DSCloseOpenedDocs(uint32_t openerKey);

// The built-in logo drawn behind standard appearances: its content stream and box.
const char* GetBuiltInLogoStream();
TarvFixedRect GetBuiltInLogoBBox();
