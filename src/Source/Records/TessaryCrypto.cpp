// "TessaryCrypto": the crypto entries (digests, HMACs, RC4, key transport, signatures, DSA
// signature forms, certificate facts).  Every entry answers 0 on any failure; nothing leaves.
#include "TessaryCrypto.h"
#include "TessaryCryptoSupport.h"

#include "CHxCab.h"
#include "CHxText.h"
#include "StringTable.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Keys/KeyPair.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxCrypt/Algorithms/SymmetricCipher.h>
#include <HxCrypt/Keys/SymmetricKey.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/SecretBlob.h>

#include <cstring>
#include <string>

namespace tessary {

namespace R = HxCrypt::OIDRow;

namespace {
// A digest identifier with its parameters (NULL), as it is written in signatures.
template <class Params> HxCrypt::CAlgorithmID Make() {
    return HxCrypt::CAlgorithmID(Params());
}
} // namespace

HxCrypt::CAlgorithmID DigestNamed(const char* name) {
    static const struct {
        const char* name;
        HxCrypt::CAlgorithmID (*make)();
    } digests[] = {{"SHA1", Make<HxCrypt::SHA1Params>},
                   {"MD2", Make<HxCrypt::MD2Params>},
                   {"MD4", Make<HxCrypt::MD4Params>},
                   {"MD5", Make<HxCrypt::MD5Params>},
                   {"SHA256", Make<HxCrypt::SHA256Params>},
                   {"SHA384", Make<HxCrypt::SHA384Params>},
                   {"SHA512", Make<HxCrypt::SHA512Params>},
                   {"RIPEMD160", Make<HxCrypt::RIPEMD160Params>}};
    for (const auto& d : digests)
        if (name && std::strcmp(name, d.name) == 0) return d.make();
    return HxCrypt::CAlgorithmID();
}

bool Put(const HxUtil::IConstMem& bytes, uint8_t** out, uint32_t* length) {
    if (!out || !length) return false;
    auto* block = static_cast<uint8_t*>(HxUtil::HostCalloc(bytes.Size() ? bytes.Size() : 1, 1));
    if (bytes.Size()) std::memcpy(block, bytes.Data(), bytes.Size());
    *out = block;
    *length = bytes.Size();
    return true;
}

void Clear(uint8_t** out, uint32_t* length) {
    if (out) *out = nullptr;
    if (length) *length = 0;
}

HxUtil::CConstMem In(const uint8_t* data, uint32_t length) {
    return HxUtil::CConstMem(data, length);
}

} // namespace tessary

namespace {

using namespace tessary;

HxCrypt::CSymmetricKey NewRC4Key(int32_t size) {
    if (size < 1 || size > 256) throw HxUtil::CErr("TessaryCrypto", __LINE__);
    return HxCrypt::makeSymmetricKey(HxCrypt::COID(R::kRc4), static_cast<uint32_t>(size));
}

HxUtil::CMemBlob RC4(const HxCrypt::CSymmetricKey& key, const HxUtil::IConstMem& data) {
    return HxCrypt::runSymmetricCipher(HxCrypt::CipherDirection::Encrypt,
                                       HxCrypt::CAlgorithmID(HxCrypt::COID(R::kRc4)), key, data);
}

// The key bytes as an output, wiped from the working copy afterwards.
bool PutSecret(const HxCrypt::CSymmetricKey& key, uint8_t** out, uint32_t* length) {
    HxUtil::CMemBlob bytes = key.getData();
    bool ok = Put(bytes, out, length);
    HxUtil::DropSecret(bytes);
    return ok;
}

extern "C" TarvBool32 GenerateWrappedKey(int32_t size, const uint8_t* cert, uint32_t certLength,
                                         uint8_t** key, uint32_t* keyLength, uint8_t** wrapped,
                                         uint32_t* wrappedLength) {
    Clear(key, keyLength);
    Clear(wrapped, wrappedLength);
    return Guarded([&] {
        if (!cert || !certLength || !key || !wrapped) return false;
        HxCrypt::CSymmetricKey k = NewRC4Key(size);
        HxUtil::CMemBlob plain = k.getData();
        HxUtil::CMemBlob sealed = HxCrypt::CCert(In(cert, certLength)).getPublicKey().encrypt(plain);
        HxUtil::DropSecret(plain);
        if (!PutSecret(k, key, keyLength)) return false;
        return Put(sealed, wrapped, wrappedLength);
    });
}

extern "C" TarvBool32 DecryptRC4(const uint8_t* data, uint32_t length, const uint8_t* key,
                                 uint32_t keyLength, uint8_t** out, uint32_t* outLength) {
    Clear(out, outLength);
    return Guarded([&] {
        if (!data || !length || !key || !keyLength || keyLength > 256) return false;
        return Put(RC4(HxCrypt::CSymmetricKey(In(key, keyLength)), In(data, length)), out,
                   outLength);
    });
}

extern "C" TarvBool32 UnwrapAndEncryptRC4(const uint8_t* data, uint32_t length,
                                          const uint8_t* wrapped, uint32_t wrappedLength,
                                          const uint8_t* privateKey, uint32_t privateKeyLength,
                                          uint8_t** out, uint32_t* outLength) {
    Clear(out, outLength);
    return Guarded([&] {
        if (!data || !length || !wrapped || !wrappedLength || !privateKey || !privateKeyLength)
            return false;
        HxCrypt::CPrivateKey pk(In(privateKey, privateKeyLength));
        HxUtil::CMemBlob raw = pk.decrypt(In(wrapped, wrappedLength));
        HxCrypt::CSymmetricKey key(raw);
        HxUtil::DropSecret(raw);
        return Put(RC4(key, In(data, length)), out, outLength);
    });
}

extern "C" TarvBool32 GenerateRC4Key(int32_t size, uint8_t** key, uint32_t* keyLength) {
    Clear(key, keyLength);
    return Guarded([&] { return key && PutSecret(NewRC4Key(size), key, keyLength); });
}

extern "C" TarvBool32 EncryptForCertificate(const uint8_t* data, uint32_t length,
                                            const uint8_t* cert, uint32_t certLength,
                                            uint8_t** out, uint32_t* outLength) {
    Clear(out, outLength);
    return Guarded([&] {
        if (!data || !length || !cert || !certLength) return false;
        HxCrypt::CPublicKey key = HxCrypt::CCert(In(cert, certLength)).getPublicKey();
        return Put(key.encrypt(In(data, length)), out, outLength);
    });
}

extern "C" TarvBool32 ComputeDigest(const uint8_t* data, uint32_t length, uint8_t** out,
                                    uint32_t* outLength, const char* digest) {
    return Guarded([&] {
        if (!data || !length || !digest || !out || !outLength) return false;
        HxCrypt::CDigestContext ctx(DigestNamed(digest));
        ctx.update(In(data, length));
        return Put(ctx.final(), out, outLength);
    });
}

extern "C" TarvBool32 ComputeHMAC(const char* digest, const uint8_t* key, uint32_t keyLength,
                                  const uint8_t* data, uint32_t length, uint8_t** out,
                                  uint32_t* outLength) {
    return Guarded([&] {
        if (!digest || !key || !keyLength || !data || !length || !out || !outLength) return false;
        HxCrypt::CHMACContext ctx(DigestNamed(digest), In(key, keyLength));
        ctx.update(In(data, length));
        return Put(ctx.final(), out, outLength);
    });
}

// The key a cabinet describes: "BERPubKeyInfo", else "RSA_PubKey", else "DSA_PubKey".
HxCrypt::CPublicKey KeyOf(const CHxCab& cab) {
    if (cab.HasKey("BERPubKeyInfo")) return HxCrypt::CPublicKey(cab.GetBinary("BERPubKeyInfo"));
    if (cab.HasKey("RSA_PubKey")) {
        CHxCab rsa = cab.GetCab("RSA_PubKey");
        return HxCrypt::makeRSAPublicKey(rsa.GetBinary("Modulus"), rsa.GetBinary("Exponent"));
    }
    CHxCab dsa = cab.GetCab("DSA_PubKey");
    return HxCrypt::makeDSAPublicKey(dsa.GetBinary("P"), dsa.GetBinary("Q"), dsa.GetBinary("G"),
                                     dsa.GetBinary("Y"), dsa.GetBinary("Seed"),
                                     static_cast<uint32_t>(dsa.GetInt("GenCounter", 0)));
}

extern "C" TarvBool32 VerifySignature(const uint8_t* signature, uint32_t signatureLength,
                                      const uint8_t* data, uint32_t length, const char* digest,
                                      TarvCab key) {
    return Guarded([&] {
        if (!signature || !signatureLength || !data || !digest || !key) return false;
        CHxCab cab = CHxCab::Borrow(key);
        HxCrypt::CPublicKey pk = KeyOf(cab);
        HxUtil::CDataSource source(In(data, length));
        return HxCrypt::verifySignature(In(signature, signatureLength), source,
                                        DigestNamed(digest), pk);
    });
}

extern "C" TarvBool32 VerifyCertificateSignature(const uint8_t* cert, uint32_t length,
                                                 const uint8_t* key, uint32_t keyLength) {
    return Guarded([&] {
        if (!cert || !length || !key || !keyLength) return false;
        HxCrypt::CCert c(In(cert, length));
        HxCrypt::CPublicKey pk(In(key, keyLength));
        HxUtil::CMemBlob tbs = c.getTBSEncoding();
        HxUtil::CDataSource source(tbs);
        return HxCrypt::verifySignature(c.getSignatureValue(), source, c.getSignatureAlgorithm(),
                                        pk);
    });
}

void PutText(CHxCab& cab, const char* key, const HxUtil::CText& text) {
    CHxText t(text.GetText());
    t.EnsureText();
    cab.PutText(key, t.Text());
}

// The issuer's first present common name, name, given name with surname, or initials.
HxUtil::CText IssuerName(const HxCrypt::CCert& c) {
    const HxCrypt::CCertName issuer = c.getIssuer();
    auto text = [&](uint32_t row) { return issuer.getAttributeText(HxCrypt::COID(row)); };
    for (uint32_t row : {R::kCommonName, R::kName}) {
        HxUtil::CText t = text(row);
        if (!HxUtil::IsEmpty(t)) return t;
    }
    HxUtil::CText given = text(R::kGivenName), surname = text(R::kSurname);
    if (HxUtil::IsEmpty(given) && HxUtil::IsEmpty(surname)) return text(R::kInitials);
    if (HxUtil::IsEmpty(given) || HxUtil::IsEmpty(surname)) return given + surname;
    return given + HxUtil::CText(" ") + surname;
}

// The display name of a public-key algorithm, from the certificate viewer's texts.
CHxText KeyAlgorithmName(const HxCrypt::COID& oid) {
    const char* key = oid == HxCrypt::COID(R::kRsaEncryption) ? "IDS_CV_CERT_DETAILS_ALG_RSA"
                      : oid == HxCrypt::COID(R::kDsa)          ? "IDS_CV_CERT_DETAILS_ALG_DSA"
                                                               : nullptr;
    int32_t id = key ? StringTableNumber(key) : -1;
    if (id > 0) return CHxText(static_cast<uint16_t>(id));
    return CHxText(oid.toDotted().c_str(), TextEncoding::PDFText);
}

extern "C" TarvBool32 GetCertificateInfo(const uint8_t* cert, uint32_t length, TarvCab info) {
    return Guarded([&] {
        if (!cert || !length || !info) return false;
        HxCrypt::CCert c(In(cert, length));
        HxCrypt::CPublicKey key = c.getPublicKey();
        CHxCab cab = CHxCab::Borrow(info);
        cab.PutInt("pubKeySizeInBits", static_cast<int32_t>(key.getKeySizeInBits()));
        cab.PutBinary("serial", c.getSerialNumber());
        cab.PutText("signatureOID", CHxText(c.getSignatureAlgorithm().getType().toDotted().c_str(),
                                            TextEncoding::PDFText)
                                        .Text());
        PutText(cab, "subject", HxCrypt::getPartyDN(c, true));
        PutText(cab, "issuer", IssuerName(c));
        PutText(cab, "validFrom", c.getNotBefore().ToText(24));
        PutText(cab, "validTo", c.getNotAfter().ToText(24));
        cab.PutText("pubKeyAlgorithm", KeyAlgorithmName(key.getKeyAlgorithmOID()).Text());
        return true;
    });
}

// The INTEGER's content as an unsigned value without leading zeros; false when it does not
// start at p or is not within end.
bool ReadInteger(const uint8_t*& p, const uint8_t* end, std::string& out) {
    if (end - p < 2 || p[0] != 0x02 || p[1] > 0x7F || end - p - 2 < p[1]) return false;
    const uint8_t* v = p + 2;
    const uint8_t* stop = v + p[1];
    while (v < stop && *v == 0)
        ++v;
    out.assign(reinterpret_cast<const char*>(v), static_cast<size_t>(stop - v));
    p = stop;
    return true;
}

extern "C" TarvBool32 DSASignatureFromDER(const uint8_t* der, uint32_t length, uint8_t** out,
                                          uint32_t* outLength) {
    return Guarded([&] {
        if (!der || length < 2 || der[0] != 0x30 || der[1] > 0x7F || der[1] + 2u != length)
            return false;
        const uint8_t* p = der + 2;
        const uint8_t* end = der + length;
        std::string r, s;
        if (!ReadInteger(p, end, r) || !ReadInteger(p, end, s) || p != end) return false;
        if (r.size() > 20 || s.size() > 20) return false;
        std::string value(40, '\0');
        value.replace(20 - r.size(), r.size(), r);
        value.replace(40 - s.size(), s.size(), s);
        return Put(In(reinterpret_cast<const uint8_t*>(value.data()), 40), out, outLength);
    });
}

// DER INTEGER of an unsigned 20-byte value.
std::string Integer(const uint8_t* v) {
    size_t skip = 0;
    while (skip < 19 && v[skip] == 0)
        ++skip;
    std::string content(reinterpret_cast<const char*>(v + skip), 20 - skip);
    if (static_cast<uint8_t>(content[0]) & 0x80) content.insert(0, 1, '\0');
    return std::string{'\x02', static_cast<char>(content.size())} + content;
}

extern "C" TarvBool32 DSASignatureToDER(const uint8_t* value, uint32_t length, uint8_t** out,
                                        uint32_t* outLength) {
    return Guarded([&] {
        if (!value || length != 40) return false;
        std::string body = Integer(value) + Integer(value + 20);
        std::string der = std::string{'\x30', static_cast<char>(body.size())} + body;
        return Put(In(reinterpret_cast<const uint8_t*>(der.data()), static_cast<uint32_t>(der.size())),
                   out, outLength);
    });
}

} // namespace

namespace tessary {

TarvProc CryptoEntry(unsigned n) {
    using P = TarvProc;
    switch (n) {
    case 1: return reinterpret_cast<P>(&GenerateWrappedKey);
    case 2: return reinterpret_cast<P>(&DecryptRC4);
    case 3: return reinterpret_cast<P>(&UnwrapAndEncryptRC4);
    case 4: return reinterpret_cast<P>(&GetCertificateInfo);
    case 5: return reinterpret_cast<P>(&VerifyCertificateSignature);
    case 6: return reinterpret_cast<P>(&ComputeDigest);
    case 11: return reinterpret_cast<P>(&ComputeHMAC);
    case 12: return reinterpret_cast<P>(&VerifySignature);
    case 13: return reinterpret_cast<P>(&DSASignatureFromDER);
    case 14: return reinterpret_cast<P>(&DSASignatureToDER);
    case 15: return reinterpret_cast<P>(&GenerateRC4Key);
    case 16: return reinterpret_cast<P>(&EncryptForCertificate);
    default: return nullptr;
    }
}

} // namespace tessary
