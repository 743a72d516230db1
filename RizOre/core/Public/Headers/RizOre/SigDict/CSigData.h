// The signature data objects: one signing carried from call to call of the signature plug-in
// (begin, prepare the dictionary, sign, free).  CSigData signs a signature form field; it holds
// the handler and engine, the operation the handler took up, the placeholder record of the new
// signature dictionary (its address is what the signature plug-in is handed) and the error
// text of the last failure.
#pragma once
#include "ByteRange.h"
#include "RizOre/Fields/CSigAnnot.h"
#include "RizOre/Fields/CSigField.h"

#include "CHxCab.h"
#include "CHxText.h"

#include <TarvSecurityHandler.h>
#include <TarvSigRecords.h>
#include <TarvTelvorCallbacks.h>

#include <cstdint>

// Converts a script value holding signing options into a cabinet.  The scripting bindings
// install one; without it a script value gives an empty cabinet.
using ScriptValueToCabProc = void (*)(void* scriptValue, CHxCab& out);
ScriptValueToCabProc SetScriptValueToCab(ScriptValueToCabProc proc); // answers the earlier one
void ScriptValueToCab(void* scriptValue, CHxCab& out);

class CSigData;

// Draws the appearance stream of a signature being made; the appearance code installs it.
class ISigAppearanceBuilder {
public:
    virtual ~ISigAppearanceBuilder() = default;
    // The new stream (its document the signed one), or the null object when none was made.
    virtual CQelObj BuildAppearance(CSigData& data) = 0;
};
ISigAppearanceBuilder* SetSigAppearanceBuilder(ISigAppearanceBuilder* builder); // the earlier one

class CBaseSigData {
public:
    static constexpr int32_t kOperationSignField = 1;

    CBaseSigData();
    virtual ~CBaseSigData();
    CBaseSigData(const CBaseSigData&) = delete;
    CBaseSigData& operator=(const CBaseSigData&) = delete;

    virtual void Bind(TarvPDDoc document, const CQelObj& field, const CQelObj& widget) = 0;
    virtual void SetInteractive(int32_t count) = 0;
    virtual bool IsInteractive() const = 0;
    // The handler's record is long enough to carry endSignSession, and it is set.
    virtual bool HasEndSignCallback() const;
    virtual void EndSignSession() {}
    virtual void Reset(bool full);
    virtual bool BeginSign(TarvSecurityHandlerRec* handler, void* engine, void* scriptValue,
                           TarvQelObj callerObject, const TarvTelvorSignParams* params) = 0;
    virtual int32_t BuildSigDict() = 0;
    virtual int32_t SignDigest() = 0;
    virtual uint32_t GetPreparationResult() const = 0;
    virtual bool HasNoWidget() const = 0;

    TarvSecurityHandlerRec* handler = nullptr;
    void* engine = nullptr;
    PlaceholderRecord placeholders{};
    HandlerCallRecord operation;
    CHxText errorText;
};

class CSigData : public CBaseSigData {
public:
    CSigData(TarvPDDoc document, const CQelObj& field, const CQelObj& widget);
    ~CSigData() override;

    void Bind(TarvPDDoc document, const CQelObj& field, const CQelObj& widget) override;
    void SetInteractive(int32_t count) override;
    bool IsInteractive() const override;
    void EndSignSession() override;
    void Reset(bool full) override;
    bool BeginSign(TarvSecurityHandlerRec* handler, void* engine, void* scriptValue,
                   TarvQelObj callerObject, const TarvTelvorSignParams* params) override;
    // Writes the new signature dictionary; a field with a caller object also gets an
    // appearance as its widget's normal appearance (a result that is no stream:
    // IDS_ErrParameter): the handler's own when HandlerAppearance, else the one the appearance
    // code draws.
    int32_t BuildSigDict() override;
    // The handler draws the appearance: it has the callback and the sign options name a "type"
    // other than "apIcon".
    bool HandlerAppearance() const;
    // The handler's appearance stream; a negative answer raises its "exception" text.
    CQelObj CustomAppearance();
    // The logo the appearance of the signature shows: the handler's own (its logo callback
    // asked for the null atom) when it answers with a content stream; false otherwise.  The
    // stream stays the handler's.
    bool HandlerLogo(const char*& stream, TarvFixedRect& box) const;
    int32_t SignDigest() override;
    uint32_t GetPreparationResult() const override { return fieldWrapper.preparationResult; }
    bool HasNoWidget() const override { return false; }

    // The document kind handed to the signing preparation: 2 shown inside another viewer, 4
    // locked, else 1.
    int32_t DocumentKind() const;

    CSigField fieldWrapper;
    CSigAnnot annot;
    // What the new dictionary replaces, put back when the signing does not end signed (the
    // document must not keep a dictionary with placeholders for a value never written).
    struct Snapshot {
        bool taken = false;
        TarvQelObj v{}, lock{}, perms{}, docMDP{};
        bool hadV = false, hadLock = false, hadPerms = false, hadDocMDP = false;
    } snapshot;
    bool signedOk = false;
    void TakeSnapshot();
    void Rollback();
    TarvPDDoc document;
    CQelObj widget;
    uint32_t noField = 0;
};
