// AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER, parameters ANY OPTIONAL },
// a type-value pair whose type is the algorithm and whose value is a parameters codec.
// Parameters read from DER stay raw until asked for by class.
#pragma once
#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxCrypt/CMS/TypeValue.h>

#include <concepts>

namespace HxCrypt {

// A parameters class bound to one row of the well-known table.
template <class P>
concept BoundParameters = std::derived_from<P, ICodec> && requires {
    P::kRow;
};

class CAlgorithmID : public HxUtil::CBase, public ICodec {
public:
    // No algorithm, no parameters.
    CAlgorithmID() = default;
    CAlgorithmID(const CAlgorithmID& other) = default;
    CAlgorithmID& operator=(const CAlgorithmID& other) = default;
    // The DER of a whole AlgorithmIdentifier; the parameters kept raw.
    explicit CAlgorithmID(const HxUtil::IConstMem& der);
    // The algorithm the parameters class is bound to, with a copy of params.
    template <BoundParameters P>
    explicit CAlgorithmID(const P& params) : pair_(COID(P::kRow), params) {}
    // An algorithm without parameters.
    explicit CAlgorithmID(const COID& algorithm);

    BER::CEncoderRef encode() const override { return pair_.encode(); }
    void decode(const HxUtil::IConstMem& der) override;
    CAlgorithmID* clone() const override { return new CAlgorithmID(*this); }

    // Same algorithm and equal parameters; absent parameters equal NULL parameters.
    bool operator==(const CAlgorithmID& other) const;

    CTVPair& pair() { return pair_; }
    const CTVPair& pair() const { return pair_; }
    COID getType() const { return pair_.getType(); }
    bool is(uint32_t row) const { return pair_.getType().is(row); }
    // The pair, made unique, as the generic structure codecs read and write it.
    ASN1::ITypeValuePair& asTypeValuePair() { return pair_.writableImpl().asTypeValuePair(); }
    const ASN1::ITypeValuePair& asTypeValuePair() const { return pair_.impl().asTypeValuePair(); }

    // The parameters as class P (raises 0x22000014 for another algorithm; null without
    // parameters).  The object stays owned by the identifier.
    template <BoundParameters P> P* params() { return getTypedValue<P>(pair_, P::kRow); }
    RC2Params* getRC2Params() { return params<RC2Params>(); }
    PBEWithSHAAnd128BitRC4Params* getPBEWithSHAAnd128BitRC4Params() {
        return params<PBEWithSHAAnd128BitRC4Params>();
    }
    PBEWithSHAAnd40BitRC4Params* getPBEWithSHAAnd40BitRC4Params() {
        return params<PBEWithSHAAnd40BitRC4Params>();
    }
    PBEWithSHAAnd3KeyTripleDESParams* getPBEWithSHAAnd3KeyTripleDESParams() {
        return params<PBEWithSHAAnd3KeyTripleDESParams>();
    }
    PBEWithSHAAnd128BitRC2Params* getPBEWithSHAAnd128BitRC2Params() {
        return params<PBEWithSHAAnd128BitRC2Params>();
    }
    PBEWithSHAAnd40BitRC2Params* getPBEWithSHAAnd40BitRC2Params() {
        return params<PBEWithSHAAnd40BitRC2Params>();
    }

private:
    CTVPair pair_;
};

// The digest algorithm to use with a signature algorithm (NULL parameters); any other
// identifier is returned as a copy.
CAlgorithmID makeDigestAlgorithmID(const CAlgorithmID& algorithm);
// rsaEncryption for the PKCS#1 RSA signature algorithms; any other identifier as a copy.
CAlgorithmID makeKeyAlgorithmID(const CAlgorithmID& algorithm);
CAlgorithmID SHA1AlgorithmID();

} // namespace HxCrypt
