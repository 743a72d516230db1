/*
 * Tells which encryption scheme kept a PKCS#12 file from being opened, in words fit for a message.
 * UndecryptableProtection opens the file, tries each encrypted section and shrouded key with the
 * password, and stops at the first one that fails. PBESchemeName then turns that item's algorithm
 * into a readable name. Nothing is kept between calls.
 */
#include <HxCrypt/PKCS12/PFXProtection.h>

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/PKCS12/PFXBags.h>
#include <HxCrypt/PKCS12/PFXEncryptedData.h>
#include <HxCrypt/PKCS12/PFXImpl.h>

#include <HxUtil/Exception.h>

#include <map>
#include <memory>

namespace HxCrypt {
namespace {

constexpr const char* kPbes2 = "1.2.840.113549.1.5.13";

// An identifier missing from the table is returned in dotted form, so the caller still gets
// something that can be looked up.
std::string Named(const std::string& dotted) {
    static const std::map<std::string, const char*> names = {
        {"2.16.840.1.101.3.4.1.2", "AES-128-CBC"},
        {"2.16.840.1.101.3.4.1.22", "AES-192-CBC"},
        {"2.16.840.1.101.3.4.1.42", "AES-256-CBC"},
        {"1.2.840.113549.3.7", "DES-EDE3-CBC"},
        {"1.3.14.3.2.7", "DES-CBC"},
        {"1.2.840.113549.3.2", "RC2-CBC"},
        {"1.2.156.10197.1.104.2", "SM4-CBC"},
        {"1.2.840.113549.1.5.3", "PBES1 with MD5 and DES-CBC"},
        {"1.2.840.113549.1.5.10", "PBES1 with SHA1 and DES-CBC"},
        {"1.2.840.113549.1.12.1.1", "PBE with SHA1 and 128-bit RC4"},
        {"1.2.840.113549.1.12.1.2", "PBE with SHA1 and 40-bit RC4"},
        {"1.2.840.113549.1.12.1.3", "PBE with SHA1 and 3-key triple DES"},
        {"1.2.840.113549.1.12.1.4", "PBE with SHA1 and 2-key triple DES"},
        {"1.2.840.113549.1.12.1.5", "PBE with SHA1 and 128-bit RC2"},
        {"1.2.840.113549.1.12.1.6", "PBE with SHA1 and 40-bit RC2"},
    };
    auto it = names.find(dotted);
    return it == names.end() ? dotted : it->second;
}

} // namespace

// Does not let a decoding failure out: an unreadable identifier and unreadable PBES2 parameters
// each have their own fallback text.
std::string PBESchemeName(const CAlgorithmID& algorithm) {
    std::string dotted;
    try {
        dotted = algorithm.getType().toDotted();
    } catch (const HxUtil::ChainedException&) {
        return "an unreadable algorithm";
    }
    if (dotted != kPbes2) return Named(dotted);
    // PBES2-params: SEQUENCE { keyDerivationFunc, encryptionScheme AlgorithmIdentifier }.
    try {
        // The algorithm is encoded again and walked: enter the outer SEQUENCE, pass the PBES2
        // identifier, enter the parameters, skip the key derivation as one element, enter the
        // encryption scheme and read its identifier. With 2.16.840.1.101.3.4.1.42 there, the
        // result is "PBES2 with AES-256-CBC".
        const HxUtil::CMemBlob der = BER::encodeToBlob(algorithm.encode());
        BER::CDecoder d(der);
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        d.readOID();
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        d.readEncoded();
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        return "PBES2 with " + Named(d.readOID().toDotted());
    } catch (const HxUtil::ChainedException&) {
        return "PBES2";
    }
}

// Names a scheme only after the file itself has opened with this password, so a wrong password is
// not reported as an unsupported scheme.
std::string UndecryptableProtection(const HxUtil::IConstMem& der, const CSymmetricKey& password) {
    std::unique_ptr<PFXImpl> pfx;
    try {
        pfx = std::make_unique<PFXImpl>(der, password);
    } catch (const HxUtil::ChainedException&) {
        return ""; // not readable, or not this password
    }
    for (CMSContentInfo& info : pfx->contents()) {
        CMSContentInfo* plain = &info;
        try {
            if (info.getContentType().is(OIDRow::kEncryptedData)) {
                PFXEncryptedData* data = info.getContentAs<PFXEncryptedData>(OIDRow::kEncryptedData);
                if (!data) continue;
                // This inner try separates a failed decryption, which names the section's scheme,
                // from other read errors, which the outer handler skips.
                try {
                    if (!data->isDecrypted()) data->decrypt(password);
                } catch (const HxUtil::ChainedException&) {
                    return PBESchemeName(data->getAlgorithm());
                }
                plain = &data->getPlaintext();
            } else if (!info.getContentType().is(OIDRow::kData)) {
                continue;
            }
            CMSData* data = plain->getData();
            if (!data) continue;
            // The bags are parsed into a local object, and the file object is local too, so the
            // search leaves no state behind.
            PFXSafeContents contents(data->getData());
            for (PFXSafeBag& bag : contents) {
                if (!bag.is(OIDRow::kPkcs8ShroudedKeyBag)) continue;
                const auto* key = bag.valueAs<PFXShroudedKeyBag>(OIDRow::kPkcs8ShroudedKeyBag);
                if (!key) continue;
                // The decrypted key is dropped; what matters is whether decryption throws. A
                // section can open while a key inside it uses another scheme that fails.
                try {
                    (void)key->decryptKey(password);
                } catch (const HxUtil::ChainedException&) {
                    return PBESchemeName(key->impl().algorithm());
                }
            }
        } catch (const HxUtil::ChainedException&) {
            continue; // a content that cannot be read names no scheme
        }
    }
    return "";
}

} // namespace HxCrypt
