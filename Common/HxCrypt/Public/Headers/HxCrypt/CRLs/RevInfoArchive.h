// The revocation-information archive carried in signatures: CRLs and OCSP responses as raw
// DER, plus other revocation items as type-value pairs.
//   RevocationInfoArchival ::= SEQUENCE { crl [0] EXPLICIT SEQUENCE OF CRL OPTIONAL,
//     ocsp [1] EXPLICIT SEQUENCE OF OCSPResponse OPTIONAL,
//     otherRevInfo [2] EXPLICIT SEQUENCE OF OtherRevInfo OPTIONAL }
// The CRL and OCSP lists are kept sorted (shorter first, then byte-wise) and free of
// duplicates after every decode and encode; the other list keeps its order.
#pragma once
#include <HxCrypt/Extensions/CodecSequenceOf.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxUtil/Base.h>

#include <memory>

namespace HxCrypt {

constexpr uint32_t kArchiveDecodeError = 0x21000032u;

class LTV : public HxUtil::CBase, public ICodec {
public:
    LTV();
    explicit LTV(const HxUtil::IConstMem& der);
    LTV(const LTV& other);
    LTV& operator=(const LTV&) = delete;

    // Normalises the CRL and OCSP lists in place, then writes the archive.
    BER::CEncoderRef encode() const override;
    // A complete new value, then exchanged (a failure leaves this one as it was).
    void decode(const HxUtil::IConstMem& der) override;
    LTV* clone() const override { return new LTV(*this); }
    void swap(LTV& other) noexcept;

    using RawList = CCodecSequenceOf<CDumbCodec>;
    using PairList = CCodecSequenceOf<CTVPair>;
    RawList& crls() { return *crls_; }
    RawList& ocspResponses() { return *ocsp_; }
    PairList& others() { return *others_; }
    const RawList& crls() const { return *crls_; }
    const RawList& ocspResponses() const { return *ocsp_; }
    const PairList& others() const { return *others_; }

private:
    void read(const HxUtil::IConstMem& der);
    void normalise() const;

    std::unique_ptr<RawList> crls_, ocsp_;
    std::unique_ptr<PairList> others_;
};

} // namespace HxCrypt
