// The certificate identifier: a certificate named by its issuer's distinguished name and its
// serial number, encoded as CMS IssuerAndSerialNumber.  A cheap copy-on-write value.
#pragma once
#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxUtil/Base.h>
#include <HxUtil/PImpl.h>

namespace HxCrypt {

// The shared value: the IssuerAndSerialNumber codec of signer infos.
class CCertIDImpl : public HxUtil::CBase, public CMSIssuerSerial {
public:
    CCertIDImpl() = default;
    explicit CCertIDImpl(const ICertID& id) : CMSIssuerSerial(id) {}
    CCertIDImpl(const CCertIDImpl& other) : HxUtil::CBase(), CMSIssuerSerial(other) {}
};

class CCertID : public HxUtil::CBase, public ICertID, public ICodec {
public:
    // An empty issuer name and an empty serial number.
    CCertID();
    // The issuer and serial number of the other identifier (a certificate, say).
    explicit CCertID(const ICertID& other);
    // Shares the other's value.
    CCertID(const CCertID& other) = default;
    CCertID& operator=(const CCertID& other) = default;
    ~CCertID() override = default;

    CCertName getIssuer() const override;
    // A copy of the serial number's INTEGER contents octets, leading zero octet kept.
    HxUtil::CMemBlob getSerialNumber() const override;

    BER::CEncoderRef encode() const override;
    // Reads an IssuerAndSerialNumber; a failure leaves the identifier as it was.
    void decode(const HxUtil::IConstMem& der) override;
    CCertID* clone() const override { return new CCertID(*this); }

    // For tests: the holders of the shared value and whether it may be shared.
    int32_t ShareCount() const { return impl_.RefCount(); }
    bool IsShareable() const { return impl_.IsShareable(); }

private:
    HxUtil::COWPImpl<CCertIDImpl> impl_;
};

} // namespace HxCrypt
