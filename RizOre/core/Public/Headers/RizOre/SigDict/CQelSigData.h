// CQelSigData: the signature of a whole object-layer document that has no signature field
// (an FDF signed on export, a document signed through the signature plug-in's object-signing
// callbacks): the dictionary under the catalogue's "Sig", bound to the handler that signs or
// validates it.
#pragma once
#include "ByteRange.h"
#include "CSigDict.h"

#include "CHxPathName.h"

#include <TarvSecurityHandler.h>

#include <cstdint>

class CQelSigData : public CSigDict {
public:
    static constexpr int32_t kOperationSign = 3;
    static constexpr int32_t kOperationValidate = 4;

    CQelSigData();
    ~CQelSigData();
    void Reset(bool full);

    TarvSecurityHandlerRec* GetHandler(bool required) const;
    void BindHandler(TarvSecurityHandlerRec* handler, void* context, CHxCab& status);
    TarvAtom GetFilterAtom();
    void Load();
    bool BeginSign(TarvSecurityHandlerRec* handler, void* context, const CHxCab& params,
                   int32_t mode, uint32_t callerWord, TarvQelObj target);
    void Sign();
    // The byte-range form: the dictionary, indirect with its two placeholders, is saved with
    // the whole document to path by the signature plug-in, and the value written in place.
    // A failure leaves path as it was.
    void SignFile(const CHxPathName& path, const char* header);
    int32_t Validate(int32_t mode, CHxCab& status);
    void ShowProperties(int32_t& mode);
    // Copies of the properties' "Name", "ContactInfo" and "Prop_MDP" texts, the caller's;
    // empty without the key.
    CHxText GetSignerName() const;
    CHxText GetContactInfo() const;
    CHxText GetPropMDP() const;

    TarvSecurityHandlerRec* handler = nullptr;
    void* handlerContext = nullptr;
    HandlerCallRecord call;
    int32_t mode = 0;
    TarvQelObj target{};
    CHxText texts[2];

private:
    void Locate();
};
