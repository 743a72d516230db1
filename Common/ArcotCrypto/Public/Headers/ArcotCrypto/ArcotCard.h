// One identity of an ArcotID wallet: a name, the PIN-protected signing key, optionally a
// second protected key, the user's certificate and named attributes.
#pragma once
#include "ArcotCrypto/KeySafe.h"
#include "ArcotCrypto/NamedAttributes.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/SecData.h>
#include <HxUtil/Base.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>

#include <memory>

namespace ArcotCrypto {

class ArcotCard : public HxUtil::CBase {
public:
    virtual ~ArcotCard() = default;
    virtual const HxUtil::CText& name() const = 0;
    // True and the value when the card has that attribute (an empty value is found).
    virtual bool getAttribute(const HxUtil::IConstText& name, HxUtil::CMemBlob& value) const = 0;
    // "CommonName" and "Organization" of the certificate's subject as PrintableString bytes,
    // "ValidFrom" as GeneralizedTime text; false without a certificate or a usable value.
    virtual bool getCertAttribute(const HxUtil::IConstText& name, HxUtil::CMemBlob& value) const = 0;
    // The token the server expects: Base64 of SEQUENCE { 1, certificate or "CertToken",
    // signed challenge } with "_" for "+", followed by one zero byte.  The challenge is Base64
    // with "_" for "+".  A wrong PIN that the key safe can check throws 0x15000009.
    virtual HxUtil::CMemBlob signChallenge(const HxUtil::IConstMem& challenge,
                                           const HxCrypt::CSecData& pin) const = 0;
};

class ArcotCardImpl : public ArcotCard {
public:
    // One card's DER.  Throws 0x15000002 (version), 0x15000007 (no [0] key), 0x15000008 (no
    // certificate and no non-empty attribute with the empty name).
    explicit ArcotCardImpl(const HxUtil::CMemBlob& der);
    ~ArcotCardImpl() override = default;

    const HxUtil::CText& name() const override { return name_; }
    bool getAttribute(const HxUtil::IConstText& name, HxUtil::CMemBlob& value) const override;
    bool getCertAttribute(const HxUtil::IConstText& name, HxUtil::CMemBlob& value) const override;
    HxUtil::CMemBlob signChallenge(const HxUtil::IConstMem& challenge,
                                   const HxCrypt::CSecData& pin) const override;
    void setAttribute(const HxUtil::IConstText& name, const HxUtil::IConstMem& value);
    // Adds the card's elements to outer; returns it flattened.
    BER::CEncoderRef Encode(BER::CSequenceEncoder& outer) const;

    int32_t Version() const { return version_; }
    const ArcotProtectedKey& Key(int i) const { return keys_[i]; }
    const HxUtil::CMemBlob& CertBytes() const { return certBytes_; }
    const NamedAttributes& Attributes() const { return attributes_; }

private:
    int32_t version_ = 0;
    HxUtil::CText name_;
    NamedAttributes attributes_;
    ArcotProtectedKey keys_[2];
    HxUtil::CMemBlob certBytes_;
    std::unique_ptr<HxCrypt::CCert> certificate_;
};

} // namespace ArcotCrypto
