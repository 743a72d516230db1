// One PKCS#12 PFX in memory: its authenticated safe (the ContentInfos holding the safe
// contents, newest first), its MacData and the password.  The MAC is computed whenever the
// authenticated safe is encoded and checked when a file is read.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/PKCS12/PKCS12Structures.h>
#include <HxCrypt/Keys/SymmetricKey.h>

#include <list>

namespace HxCrypt {

// Wrong password or altered file.
constexpr uint32_t kPFXMacMismatch = 0x22000010u;
// A MAC digest the code does not offer.
constexpr uint32_t kPFXMacDigestUnsupported = 0x22000005u;

class PFXImpl : public HxUtil::CBase,
                public PKCS12::IPFX,
                public PKCS12::IMacData,
                public PKCS1::IDigestInfo,
                public ASN1::ITypeValuePair {
public:
    using ContentInfos = std::list<CMSContentInfo>;

    // Reads the PFX and verifies its MAC with the password (the bytes fed to the key
    // derivation: BMPString with two trailing zero bytes).
    PFXImpl(const HxUtil::IConstMem& der, const CSymmetricKey& password);
    // A new PFX with an empty authenticated safe and an HMAC-SHA-1 MAC.
    PFXImpl(const CSymmetricKey& password, const HxUtil::IConstMem& salt, uint32_t iterations);
    PFXImpl(const PFXImpl& other);
    PFXImpl& operator=(const PFXImpl&) = delete;

    // The DER of the whole PFX; the MAC is recomputed on the way.
    HxUtil::CMemBlob encodeToBlob() const;

    const CSymmetricKey& getPassword() const { return password_; }
    void setPassword(const CSymmetricKey& password) { password_ = password; }
    ContentInfos& contents() { return contents_; }
    const ContentInfos& contents() const { return contents_; }
    ContentInfos::iterator insertFront(const CMSContentInfo& info) {
        return contents_.insert(contents_.begin(), info);
    }
    const CAlgorithmID& getMacAlgorithm() const { return macAlgorithm_; }

    // PKCS12::IPFX
    ASN1::ITypeValuePair* getAuthSafe() const override { return const_cast<PFXImpl*>(this); }
    const PKCS12::IMacData* getMacData() const override { return this; }
    PKCS12::IMacData* getMacData() override { return this; }
    // PKCS12::IMacData
    PKCS1::IDigestInfo* getMac() const override { return const_cast<PFXImpl*>(this); }
    HxUtil::CMemBlob getMacSalt() const override { return salt_; }
    void setMacSalt(const HxUtil::IConstMem& salt) override { salt_ = HxUtil::CMemBlob(salt, 64); }
    int32_t getIterations() const override { return int32_t(iterations_); }
    void setIterations(int32_t iterations) override { iterations_ = uint32_t(iterations); }
    // PKCS1::IDigestInfo
    ICodec& digestAlgorithm() override { return macAlgorithm_; }
    HxUtil::CMemBlob digest() const override { return macDigest_; }
    void setDigest(const HxUtil::IConstMem& digest) override {
        macDigest_ = HxUtil::CMemBlob(digest, 64);
    }
    // ASN1::ITypeValuePair: the authSafe, always id-data.
    COID getType() const override { return COID(OIDRow::kData); }
    BER::CEncoderRef getValue() const override;
    void decodeValue(BER::CDecoder& decoder) override;

private:
    HxUtil::CMemBlob computeMac(const HxUtil::IConstMem& data) const;
    void verifyMac();

    CSymmetricKey password_;
    CAlgorithmID macAlgorithm_;
    HxUtil::CMemBlob salt_;
    uint32_t iterations_ = 1;
    mutable HxUtil::CMemBlob macDigest_;
    HxUtil::CMemBlob authSafeBytes_;
    ContentInfos contents_;
};

} // namespace HxCrypt
