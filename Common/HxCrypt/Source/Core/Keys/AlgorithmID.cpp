// CAlgorithmID and the signature-algorithm mappings.
#include "SignatureDigests.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/OID.h>

namespace HxCrypt {

namespace {
HxUtil::CMemBlob EncodingOf(const ICodec* value) {
    return value ? EncodeToBlob(*value) : HxUtil::CMemBlob();
}

bool IsNull(const HxUtil::IConstMem& der) {
    return der.Size() == 2 && der.Data()[0] == 0x05 && der.Data()[1] == 0x00;
}

// An identifier of that row with NULL parameters.
CAlgorithmID WithNullParams(uint32_t row) {
    CAlgorithmID id{COID(row)};
    id.pair().setValue(new CNullParams());
    return id;
}
} // namespace

CAlgorithmID::CAlgorithmID(const HxUtil::IConstMem& der) {
    decode(der);
}

CAlgorithmID::CAlgorithmID(const COID& algorithm) {
    pair_.setType(algorithm);
}

void CAlgorithmID::decode(const HxUtil::IConstMem& der) {
    // The installed parameters object, if any, decodes the parameters (see decodeValue).
    ASN1::ITypeValuePair& face = asTypeValuePair();
    BER::CDecoder d(der);
    face.decode(d);
}

bool CAlgorithmID::operator==(const CAlgorithmID& other) const {
    if (!(getType() == other.getType())) return false;
    if (HxUtil::EqualMem(EncodeToBlob(*this), EncodeToBlob(other))) return true;
    const ICodec* mine = pair_.getValue();
    const ICodec* theirs = other.pair_.getValue();
    if (!mine && !theirs) return true;
    const HxUtil::CMemBlob a = EncodingOf(mine), b = EncodingOf(theirs);
    if (mine && theirs) return HxUtil::EqualMem(a, b);
    return IsNull(mine ? a : b);
}

CAlgorithmID makeDigestAlgorithmID(const CAlgorithmID& algorithm) {
    const std::optional<uint32_t> digest =
        SignatureDigestRow(algorithm.getType(), DigestMapping::kAlgorithm);
    return digest ? WithNullParams(*digest) : algorithm;
}

// The RSA signature algorithms give rsaEncryption with NULL parameters; any other
// identifier stands for its own key algorithm.
CAlgorithmID makeKeyAlgorithmID(const CAlgorithmID& algorithm) {
    const COID type = algorithm.getType();
    return signatureOIDToKeyOID(type) == type ? algorithm : CAlgorithmID(RSAParams());
}

CAlgorithmID SHA1AlgorithmID() {
    return CAlgorithmID(SHA1Params());
}

} // namespace HxCrypt
