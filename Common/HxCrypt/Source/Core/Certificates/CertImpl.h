// The implementation behind CCert: the input, then the outer structure, then the
// to-be-signed fields, each made on first need and never dropped.
#pragma once
#include "CertStructures.h"

#include <HxCrypt/Certificates/Cert.h>

#include <memory>
#include <optional>
#include <vector>

namespace HxCrypt {

class CCertImpl : public HxUtil::CBase {
public:
    struct Outer {
        HxUtil::CMemBlob der; // the certificate's DER (unwrapped from text input)
        HxUtil::CMemBlob tbsEncoding;
        CAlgorithmID signatureAlgorithm;
        BER::CBitString signatureValue;
    };
    struct TBS {
        CTBSFields fields;
        CCertName issuer, subject;
        std::optional<CPublicKey> publicKey;
    };

    CCertImpl() = default;
    explicit CCertImpl(const HxUtil::IConstMem& input) : input_(input, 64) {}
    // Copies the input only: the copy decodes again on demand.
    CCertImpl(const CCertImpl& other) : HxUtil::CBase(), input_(other.input_) {}
    CCertImpl& operator=(const CCertImpl&) = delete;

    const Outer& outer() const;
    const TBS& tbs() const;
    TBS& mutableTBS() const { return const_cast<TBS&>(tbs()); }
    const std::vector<CGeneralName>& issuerNames() const;
    const HxUtil::CMemBlob& Input() const { return input_; }

private:
    HxUtil::CMemBlob input_;
    mutable std::unique_ptr<Outer> outer_;
    mutable std::unique_ptr<TBS> tbs_;
    mutable std::unique_ptr<std::vector<CGeneralName>> issuerNames_;
};

} // namespace HxCrypt
