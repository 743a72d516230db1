// Key usage, basic constraints, extended key usage, key identifiers and the private-key
// usage period.
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {

namespace {
// An optional field that is absent is passed as an empty encoder, so callers can list the fields
// in their fixed order without branching.
BER::CEncoderRef Sequence(std::initializer_list<BER::CEncoderRef> children) {
    return BER::newFlatSequence(children);
}

// hasMore() has to come first, so that the current record is not examined once the sequence is
// used up. The comparison is on the tag number alone.
bool Next(BER::CDecoder& d, uint32_t number) {
    return d.hasMore() && d.currentRecord().number == number;
}
} // namespace

// --- key usage ---

void CUsageBits::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    bits_ = d.readBitString();
}

// The template holds two bits for each of the nine usages, usage 0 lowest: 0 means the usage must
// be clear, 1 that it must be set, 2 or 3 that it does not matter. For 0x9 (binary 1001), usage 0
// must be set, usage 1 is free and usages 2 to 8 must be clear. A template of 0 matches just when
// the nine usages are clear.
bool CUsageBits::matchesTemplate(uint32_t usageTemplate) const {
    for (uint32_t i = 0; i < 9; ++i) {
        const uint32_t field = (usageTemplate >> (2 * i)) & 3u;
        if (field == 1 && !isSet(i)) return false;
        if (field == 0 && isSet(i)) return false;
    }
    return true;
}

// --- basic constraints ---

BER::CEncoderRef CBasicConstraints::encode() const {
    // A negative pathLen_ means there is no limit, and the field is then left out.
    return Sequence({BER::newBooleanEncoder(ca_),
                     pathLen_ >= 0 ? BER::newIntegerEncoder(pathLen_) : BER::newEncoderRef()});
}

// Works on locals and stores them at the end, so an exception leaves the old value whole. An empty
// sequence yields ca false and pathLen -1.
void CBasicConstraints::decode(const HxUtil::IConstMem& der) {
    bool ca = false;
    int32_t pathLen = -1;
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    if (Next(d, BER::kTagBoolean)) ca = d.readBoolean();
    if (Next(d, BER::kTagInteger)) {
        bool overflow = false;
        const uint32_t v = d.readInteger(&overflow);
        // A larger value would turn negative in the cast below and so read as "no path limit":
        // 0x80000000 has to be refused, while 0x7FFFFFFF still fits.
        if (overflow || v > 0x7FFFFFFFu)
            throw HxUtil::SimpleException(BER::kDecodeError, "CertExtensions", 70);
        pathLen = static_cast<int32_t>(v);
    }
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
    ca_ = ca;
    pathLen_ = pathLen;
}

// --- extended key usage ---

BER::CEncoderRef CExtendedKeyUsage::encode() const {
    BER::CSequenceEncoder seq;
    BER::newSequenceEncoder(seq);
    for (const COID& p : purposes_)
        BER::addToConstructed(seq, BER::newOIDEncoder(p));
    BER::CEncoderRef out;
    BER::flattenEncoder(out, seq);
    return out;
}

// Purposes are gathered in a separate vector and swapped in after the sequence has closed, so a
// failed read keeps the previous list. Iterators from begin() and end() do not survive a
// successful decode.
void CExtendedKeyUsage::decode(const HxUtil::IConstMem& der) {
    std::vector<COID> fresh;
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    while (d.hasMore())
        fresh.push_back(d.readOID());
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
    purposes_.swap(fresh);
}

// Plain equality: an "any purpose" OID in the list gets no special treatment and matches just
// itself.
bool CExtendedKeyUsage::contains(const COID& purpose) const {
    for (const COID& p : purposes_)
        if (p == purpose) return true;
    return false;
}

HxUtil::CIterator<const COID> CExtendedKeyUsage::begin() const {
    return HxUtil::CIterator<const COID>(
        new HxUtil::CSTLIterator<const COID, std::vector<COID>::const_iterator>(
            purposes_.cbegin()));
}

HxUtil::CIterator<const COID> CExtendedKeyUsage::end() const {
    return HxUtil::CIterator<const COID>(
        new HxUtil::CSTLIterator<const COID, std::vector<COID>::const_iterator>(purposes_.cend()));
}

// --- key identifiers ---

CKeyIdentifier::CKeyIdentifier(const HxUtil::IConstMem& bytes, bool isDER) {
    // With isDER the input is a complete OCTET STRING element; otherwise it is the identifier's
    // own octets, without a tag or length.
    if (isDER)
        decode(bytes);
    else
        octets_ = HxUtil::CMemBlob(bytes, 64);
}

void CKeyIdentifier::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    octets_ = d.readOctetString();
}

BER::CEncoderRef CAuthorityKeyIdentifier::encode() const {
    // Retagging replaces the OCTET STRING tag 0x04 with the context tag 0x80. The issuer and
    // serial number fields are not written.
    return Sequence({keyIdentifier_
                         ? BER::newImplicitTagger(keyIdentifier_->encode(), 0, BER::kContext)
                         : BER::newEncoderRef()});
}

void CAuthorityKeyIdentifier::decode(const HxUtil::IConstMem& der) {
    std::optional<CKeyIdentifier> id;
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    while (d.hasMore()) {
        // Elements with another number are stepped over until the key identifier turns up.
        if (d.currentRecord().number == 0) {
            // Makes the decoder treat the [0] element as the OCTET STRING it stands for; this must
            // precede the read.
            d.implicitTag(BER::kContext, 0, BER::kUniversal, BER::kTagOctetString);
            id.emplace(d);
            break;
        }
        d.readEncoded();
    }
    // Also drops an earlier identifier when the sequence held none.
    keyIdentifier_ = std::move(id);
}

// --- private-key usage period ---

BER::CEncoderRef CPrivateKeyUsagePeriod::encode() const {
    // Shared by both bounds: an unset time gives an empty encoder, so either bound can be missing
    // without affecting the other's tag number.
    auto field = [](const std::optional<HxUtil::CTime>& t, uint32_t number) {
        return t ? BER::newImplicitTagger(BER::newTimeEncoder(*t, BER::kTagGeneralizedTime), number,
                                          BER::kContext)
                 : BER::newEncoderRef();
    };
    return Sequence({field(notBefore_, 0), field(notAfter_, 1)});
}

// Both bounds are optional and are tried in the order [0], [1]. They are stored together once the
// sequence has closed, so a bound missing from the input ends up unset.
void CPrivateKeyUsagePeriod::decode(const HxUtil::IConstMem& der) {
    std::optional<HxUtil::CTime> before, after;
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    if (Next(d, 0)) {
        d.implicitTag(BER::kContext, 0, BER::kUniversal, BER::kTagGeneralizedTime);
        before = d.readTime();
    }
    if (Next(d, 1)) {
        d.implicitTag(BER::kContext, 1, BER::kUniversal, BER::kTagGeneralizedTime);
        after = d.readTime();
    }
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
    notBefore_ = std::move(before);
    notAfter_ = std::move(after);
}

// --- key identifiers of a public key ---

HxUtil::CMemBlob keyIdentifierSHA1(const HxUtil::IConstMem& subjectPublicKeyInfo) {
    BER::CDecoder d(subjectPublicKeyInfo);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    // Steps over the algorithm identifier, so the digest covers the key bits and not the algorithm
    // or its parameters.
    d.readEncoded();
    const BER::CBitString key = d.readBitString();
    CDigestContext sha1(SHA1AlgorithmID());
    sha1.update(key.bytes());
    return sha1.final();
}

// Takes the last 8 of the 20 digest octets, from offset 12, and replaces the top four bits of the
// first one with 0100: 0xAB becomes 0x4B.
HxUtil::CMemBlob keyIdentifierShort(const HxUtil::IConstMem& subjectPublicKeyInfo) {
    const HxUtil::CMemBlob digest = keyIdentifierSHA1(subjectPublicKeyInfo);
    HxUtil::CMemBlob id(digest, digest.Size() - 8, 8);
    uint8_t* b = id.MakeUnique();
    b[0] = static_cast<uint8_t>(0x40u | (b[0] & 0x0Fu));
    return id;
}

// A subject key identifier, when given, settles the result alone: a mismatch there does not fall
// back to hashing the key. With null, the length of the identifier picks the derivation to compare
// with, 20 octets for the full SHA-1 and 8 for the short form; other lengths do not match.
bool keyIdentifierMatches(const CKeyIdentifier& identifier,
                          const CKeyIdentifier* subjectKeyIdentifier,
                          const HxUtil::IConstMem& subjectPublicKeyInfo) {
    if (subjectKeyIdentifier)
        return HxUtil::EqualMem(subjectKeyIdentifier->octets(), identifier.octets());
    // Must come before the hashing, which needs a key to parse.
    if (identifier.empty() || subjectPublicKeyInfo.Size() == 0) return false;
    const uint32_t size = identifier.octets().Size();
    if (size == 20)
        return HxUtil::EqualMem(identifier.octets(), keyIdentifierSHA1(subjectPublicKeyInfo));
    if (size == 8)
        return HxUtil::EqualMem(identifier.octets(), keyIdentifierShort(subjectPublicKeyInfo));
    return false;
}

} // namespace HxCrypt
