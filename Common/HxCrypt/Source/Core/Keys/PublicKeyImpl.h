// The implementation of a public key: the SubjectPublicKeyInfo DER and, once needed, its
// decoded form.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/BER/BitString.h>
#include <HxUtil/Base.h>
#include <HxUtil/MemBlob.h>

#include <memory>

namespace HxCrypt {

class CPublicKeyImpl : public HxUtil::CBase {
public:
    struct Decoded {
        CAlgorithmID algorithm;
        BER::CBitString subjectPublicKey;
    };

    explicit CPublicKeyImpl(const HxUtil::IConstMem& der) : encoded(der) {}
    CPublicKeyImpl(const CPublicKeyImpl& other);

    // The decoded form, made from `encoded` on first need.
    Decoded& decodedForm() const;
    // `encoded`, or the encoding of the decoded form when it was emptied.
    HxUtil::CMemBlob der() const;

    HxUtil::CMemBlob encoded;
    mutable std::unique_ptr<Decoded> decoded;
};

} // namespace HxCrypt
