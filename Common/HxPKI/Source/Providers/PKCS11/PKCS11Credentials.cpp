// Credentials on a token: a private key found with its certificate and public key, a
// certificate stored, and a software digital ID (RSA) imported, wrapped under a session key
// or else as its components.
#include "PKCS11ModuleErrors.h"

#include <HxPKI/Providers/PKCS11Module.h>

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxCrypt/Algorithms/Random.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/Logger.h>
#include <HxUtil/SecretBlob.h>
#include <HxUtil/SecretBytes.h>

#include <cstdint>
#include <vector>

namespace PKCS11 {

CredInfo::CredInfo(const CredInfo& other)
    : module(other.module), session(other.session), certificate(other.certificate),
      publicKey(other.publicKey), privateKey(other.privateKey),
      cert_(other.cert_ ? std::make_unique<HxCrypt::CCert>(*other.cert_) : nullptr) {}

const HxCrypt::CCert& CredInfo::getCertificate() const {
    if (!cert_)
        cert_ = std::make_unique<HxCrypt::CCert>(
            module->getAttributeValue(session, certificate, CKA_VALUE));
    return *cert_;
}

void CredInfo::destroy() {
    module->destroyObject(session, privateKey);
    module->destroyObject(session, certificate);
    if (publicKey) module->destroyObject(session, publicKey);
}

std::vector<CredInfo> findCredentials(Module& module, CK_SESSION_HANDLE session) {
    std::vector<CredInfo> out;
    Template keys;
    keys.ULong(CKA_CLASS, CKO_PRIVATE_KEY);
    for (CK_OBJECT_HANDLE key : module.findAllObjects(session, keys)) {
        const HxUtil::CMemBlob id = module.getAttributeValue(session, key, CKA_ID);
        const HxUtil::CMemBlob subject = module.getAttributeValue(session, key, CKA_SUBJECT);
        Template search;
        if (id.Size()) search.Bytes(CKA_ID, id);
        if (subject.Size()) search.Bytes(CKA_SUBJECT, subject);
        search.ULong(CKA_CLASS, CKO_CERTIFICATE);
        const CK_OBJECT_HANDLE cert = module.findFirstObject(session, search);
        if (!cert) continue;
        search.SetULong(CKA_CLASS, CKO_PUBLIC_KEY);
        const CK_OBJECT_HANDLE pub = module.findFirstObject(session, search);
        out.emplace_back(&module, session, cert, pub, key);
    }
    return out;
}

namespace {

HxUtil::CMemBlob Sha1(const HxUtil::IConstMem& bytes) {
    HxUtil::CDataSource source(bytes);
    return HxCrypt::digest(HxCrypt::CAlgorithmID(HxCrypt::SHA1Params()), source);
}

HxUtil::CMemBlob Der(const HxCrypt::ICodec& codec) {
    return BER::encodeToBlob(codec.encode());
}

// A DER reader over a buffer it does not own, enough for RSA key structures.
class DerReader {
public:
    DerReader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
    // The contents of the next element of the tag; kErrNotRSA when it is not there.
    DerReader Enter(uint8_t tag) {
        const uint8_t* contents;
        size_t length;
        Next(tag, contents, length);
        return DerReader(contents, length);
    }
    // An INTEGER's magnitude, without a leading zero octet.
    HxUtil::CConstMem Integer() {
        const uint8_t* contents;
        size_t length;
        Next(0x02, contents, length);
        while (length > 1 && contents[0] == 0) {
            ++contents;
            --length;
        }
        return HxUtil::CConstMem(contents, static_cast<uint32_t>(length));
    }
    void Skip() {
        if (p_ >= end_) Fail(kErrNotRSA, __LINE__);
        const uint8_t* contents;
        size_t length;
        Next(*p_, contents, length);
    }
    DerReader BitString() {
        DerReader bits = Enter(0x03);
        if (bits.p_ >= bits.end_ || *bits.p_ != 0) Fail(kErrNotRSA, __LINE__);
        return DerReader(bits.p_ + 1, static_cast<size_t>(bits.end_ - bits.p_ - 1));
    }

private:
    void Next(uint8_t tag, const uint8_t*& contents, size_t& length) {
        if (end_ - p_ < 2 || *p_ != tag) Fail(kErrNotRSA, __LINE__);
        const uint8_t* q = p_ + 1;
        size_t len = *q++;
        if (len & 0x80) {
            const size_t n = len & 0x7f;
            if (n == 0 || n > 4 || static_cast<size_t>(end_ - q) < n) Fail(kErrNotRSA, __LINE__);
            len = 0;
            for (size_t i = 0; i < n; ++i)
                len = (len << 8) | *q++;
        }
        if (static_cast<size_t>(end_ - q) < len) Fail(kErrNotRSA, __LINE__);
        contents = q;
        length = len;
        p_ = q + len;
    }
    const uint8_t* p_;
    const uint8_t* end_;
};

struct Usage {
    bool encrypt = true, sign = true, wrap = true;
};

Usage UsageOf(const HxCrypt::CCert& cert) {
    Usage u;
    if (auto* bits = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(cert)) {
        u.encrypt = bits->isSet(2) || bits->isSet(3);
        u.sign = bits->isSet(0) || bits->isSet(5) || bits->isSet(6);
        u.wrap = bits->isSet(2);
    }
    return u;
}

// Creates the object unless one matches the template: created tells which.
CK_OBJECT_HANDLE FindOrCreate(Module& module, CK_SESSION_HANDLE session, Template& search,
                              Template& create, bool& created) {
    created = false;
    if (CK_OBJECT_HANDLE found = module.findFirstObject(session, search)) return found;
    const CK_OBJECT_HANDLE made = module.createObject(session, create);
    created = true;
    return made;
}

// The RSA private key from its components, under the private-key template.
CK_OBJECT_HANDLE CreateFromComponents(Module& module, CK_SESSION_HANDLE session,
                                      const Template& keyTemplate,
                                      const HxUtil::SecretBytes& pkcs8) {
    DerReader info = DerReader(pkcs8.data(), pkcs8.size()).Enter(0x30);
    info.Integer();
    info.Skip(); // the algorithm
    DerReader rsa = info.Enter(0x04).Enter(0x30);
    rsa.Integer();
    static const CK_ATTRIBUTE_TYPE kParts[] = {
        CKA_MODULUS, CKA_PUBLIC_EXPONENT, CKA_PRIVATE_EXPONENT, CKA_PRIME_1,
        CKA_PRIME_2, CKA_EXPONENT_1,      CKA_EXPONENT_2,       CKA_COEFFICIENT};
    Template t(keyTemplate);
    for (CK_ATTRIBUTE_TYPE part : kParts)
        t.Secret(part, rsa.Integer());
    return module.createObject(session, t);
}

} // namespace

CK_OBJECT_HANDLE storeCertificate(Module& module, CK_SESSION_HANDLE session,
                                  const HxCrypt::CCert& cert, bool& created) {
    static const char kLabel[] = "Certificate";
    Template t;
    t.ULong(CKA_CLASS, CKO_CERTIFICATE)
        .ULong(CKA_CERTIFICATE_TYPE, CKC_X_509)
        .Bool(CKA_TOKEN, true)
        .Bool(CKA_PRIVATE, false)
        .Bytes(CKA_LABEL, kLabel, sizeof kLabel - 1)
        .Bytes(CKA_SUBJECT, Der(cert.getSubject()))
        .Bytes(CKA_ID, Sha1(cert.getPublicKey().getEncoded()))
        .Bytes(CKA_ISSUER, Der(cert.getIssuer()))
        .Bytes(CKA_SERIAL_NUMBER, cert.getSerialNumber())
        .Bytes(CKA_VALUE, cert.getEncoded());
    return FindOrCreate(module, session, t, t, created);
}

CredInfo importCredential(Module& module, CK_SESSION_HANDLE session, const HxCrypt::CCert& cert,
                          const HxCrypt::CPrivateKey& key, bool sensitive, bool extractable) {
    const HxCrypt::CPublicKey publicKey = cert.getPublicKey();
    if (!publicKey.getKeyAlgorithmOID().is(HxCrypt::OIDRow::kRsaEncryption))
        Fail(kErrNotRSA, __LINE__);
    bool certCreated = false, pubCreated = false, keyCreated = false;
    CK_OBJECT_HANDLE certObject = storeCertificate(module, session, cert, certCreated);
    CK_OBJECT_HANDLE pubObject = 0, keyObject = 0;
    try {
        const HxUtil::CMemBlob spki = publicKey.getEncoded();
        const HxUtil::CMemBlob id = Sha1(spki);
        const HxUtil::CMemBlob subject = Der(cert.getSubject());
        const Usage u = UsageOf(cert);

        DerReader spkiReader = DerReader(spki.Data(), spki.Size()).Enter(0x30);
        spkiReader.Skip();
        DerReader rsaPublic = spkiReader.BitString().Enter(0x30);
        const HxUtil::CMemBlob modulus(rsaPublic.Integer());
        const HxUtil::CMemBlob exponent(rsaPublic.Integer());

        static const char kPubLabel[] = "RSA Public Key";
        Template pub;
        pub.ULong(CKA_CLASS, CKO_PUBLIC_KEY)
            .Bool(CKA_TOKEN, true)
            .Bool(CKA_PRIVATE, false)
            .Bytes(CKA_LABEL, kPubLabel, sizeof kPubLabel - 1)
            .ULong(CKA_KEY_TYPE, CKK_RSA)
            .Bytes(CKA_ID, id)
            .Bytes(CKA_SUBJECT, subject)
            .Bool(CKA_ENCRYPT, u.encrypt)
            .Bool(CKA_VERIFY, u.sign)
            .Bool(CKA_VERIFY_RECOVER, u.sign)
            .Bool(CKA_WRAP, u.wrap)
            .Bytes(CKA_MODULUS, modulus)
            .Bytes(CKA_PUBLIC_EXPONENT, exponent);
        pubObject = FindOrCreate(module, session, pub, pub, pubCreated);

        static const char kKeyLabel[] = "RSA Private Key";
        Template priv;
        priv.ULong(CKA_CLASS, CKO_PRIVATE_KEY)
            .Bool(CKA_TOKEN, true)
            .Bool(CKA_PRIVATE, true)
            .ULong(CKA_KEY_TYPE, CKK_RSA)
            .Bytes(CKA_ID, id)
            .Bytes(CKA_SUBJECT, subject)
            .Bool(CKA_SENSITIVE, sensitive)
            .Bool(CKA_EXTRACTABLE, extractable)
            .Bool(CKA_DECRYPT, u.encrypt)
            .Bool(CKA_SIGN, u.sign)
            .Bool(CKA_SIGN_RECOVER, u.sign)
            .Bool(CKA_UNWRAP, u.wrap)
            .Bytes(CKA_LABEL, kKeyLabel, sizeof kKeyLabel - 1);
        Template search = priv.First(12);
        keyObject = module.findFirstObject(session, search);
        if (!keyObject) {
            HxUtil::SecretBytes pkcs8 = HxUtil::TakeSecret(key.getEncoded(), 8);
            try {
                // Wrapped under a session DES3 key and unwrapped on the token.
                Template secret;
                secret.ULong(CKA_CLASS, CKO_SECRET_KEY)
                    .Bool(CKA_TOKEN, false)
                    .Bool(CKA_PRIVATE, true)
                    .ULong(CKA_KEY_TYPE, CKK_DES3)
                    .Bool(CKA_WRAP, true)
                    .Bool(CKA_UNWRAP, true)
                    .Bool(CKA_ENCRYPT, true)
                    .Bool(CKA_DECRYPT, true);
                CK_MECHANISM gen{CKM_DES3_KEY_GEN, nullptr, 0};
                const CK_OBJECT_HANDLE des = module.generateKey(session, gen, secret);
                // The session key goes as soon as the key is on the token, or has failed to.
                struct Drop {
                    Module& module;
                    CK_SESSION_HANDLE session;
                    CK_OBJECT_HANDLE key;
                    ~Drop() {
                        try {
                            module.destroyObject(session, key);
                        } catch (...) {
                            HxUtil::LogAbsorbed("PKCS11Credentials", __LINE__,
                                                "Destroying a session key failed.");
                        }
                    }
                } drop{module, session, des};
                uint8_t iv[8];
                HxCrypt::generateRandom(iv, sizeof iv);
                CK_MECHANISM cbc{CKM_DES3_CBC, iv, sizeof iv};
                HxUtil::SecretBytes padded(pkcs8);
                const uint8_t n = static_cast<uint8_t>(8 - padded.size() % 8);
                for (uint8_t i = 0; i < n; ++i)
                    padded.push_back(n);
                HxUtil::CMemBlob wrapped = module.encrypt(session, cbc, des, HxUtil::MemOf(padded));
                keyObject = module.unwrapKey(session, cbc, des, wrapped, priv);
            } catch (const Exception& e) {
                if (e.Code() != CKR_MECHANISM_INVALID && e.Code() != CKR_FUNCTION_NOT_SUPPORTED)
                    throw;
                keyObject = CreateFromComponents(module, session, priv, pkcs8);
            }
            keyCreated = true;
        }
    } catch (...) {
        try {
            if (certCreated) module.destroyObject(session, certObject);
            if (pubCreated) module.destroyObject(session, pubObject);
            if (keyCreated) module.destroyObject(session, keyObject);
        } catch (...) {
            // The failure of the import is the one reported.
            HxUtil::LogAbsorbed("PKCS11Credentials", __LINE__,
                                "Removing the objects of a failed import failed.");
        }
        throw;
    }
    CredInfo info(&module, session, certObject, pubObject, keyObject);
    return info;
}

} // namespace PKCS11
