/*
 * Opens a password-protected legacy key file and hands it out behind the ILegacyKeyFile interface.
 * The password arrives as big-endian UTF-16 and is converted to UTF-8, which unlocks the file. The
 * resulting raw pointer then belongs to a single wrapper that forwards reads to it and deletes it
 * when destroyed.
 */
#include "LegacyKeyFileOpener.h"

#include "CSSLegacyKeyFile.h"

#include <HxUtil/Base.h>
#include <HxUtil/OutputIterator.h>
#include <HxUtil/SecretBlob.h>
#include <osutil/SecretBytes.h>

#include <vector>

namespace QvkHandler {

namespace {

class LegacyKeyFile : public ILegacyKeyFile {
public:
    explicit LegacyKeyFile(CSSLegacyKeyFile* file) : file_(file) {}
    ~LegacyKeyFile() override { DeleteLegacyKeyFile(&file_); }
    LegacyKeyFile(const LegacyKeyFile&) = delete;
    LegacyKeyFile& operator=(const LegacyKeyFile&) = delete;

    HxCrypt::CCert GetCertificate() const override { return file_->GetCertificate(); }
    HxCrypt::CPrivateKey GetPrivateKey() const override { return file_->GetPrivateKey(); }
    uint32_t GetSignPwdVerify() const override { return file_->GetSignPwdVerify(); }
    std::vector<HxCrypt::CCert> TrustedCertificates() const override {
        struct Collect : HxUtil::CBase, HxUtil::IOutputIterator<HxCrypt::CCert> {
            explicit Collect(std::vector<HxCrypt::CCert>& out) : out_(out) {}
            HxUtil::IOutputIterator<HxCrypt::CCert>* Clone() const override {
                // A clone refers to the same vector, so certificates put through it also end up in
                // the caller's list.
                return new Collect(out_);
            }
            void Put(const HxCrypt::CCert& cert) override { out_.push_back(cert); }
            std::vector<HxCrypt::CCert>& out_;
        };
        std::vector<HxCrypt::CCert> certs;
        Collect out(certs);
        file_->EnumTrustedCertificates(out);
        return certs;
    }

private:
    CSSLegacyKeyFile* file_;
};

} // namespace

HxCrypt::CSecData LegacyKeyFilePassword(const HxCrypt::CSecData& providerForm) {
    HxUtil::CMemBlob plain = providerForm.getData();
    const auto* p = static_cast<const uint8_t*>(plain.Data());
    size_t units = plain.Size() / 2;
    // Drops one terminating zero unit, which would otherwise become part of the password. The
    // units > 0 test keeps the index from going below 0.
    if (units > 0 && p[2 * units - 2] == 0 && p[2 * units - 1] == 0) --units;
    osutil::SecretBytes utf8;
    // A unit needs at most 3 UTF-8 bytes and a surrogate pair 4 for its two, so the buffer never
    // has to grow and leave password bytes behind.
    utf8.reserve(units * 3);
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = uint32_t(p[2 * i]) << 8 | p[2 * i + 1];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            const uint32_t low = uint32_t(p[2 * i + 2]) << 8 | p[2 * i + 3];
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // A surrogate left without its partner has no UTF-8 form, so U+FFFD replaces it.
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        osutil::AppendUtf8(utf8, c);
    }
    HxUtil::WipeBlob(plain);
    return HxCrypt::CSecData(utf8.data(), static_cast<uint32_t>(utf8.size()));
}

std::unique_ptr<ILegacyKeyFile> OpenLegacyProfileKeyFile(const CHxPathName& path,
                                                         const HxCrypt::CSecData& password) {
    CSSLegacyKeyFile* file = nullptr;
    OpenAndUnlockLegacyKeyFile(&file, path, LegacyKeyFilePassword(password));
    try {
        return std::make_unique<LegacyKeyFile>(file);
    } catch (...) {
        // If the wrapper cannot be allocated, nothing owns the file yet, so it is deleted here.
        DeleteLegacyKeyFile(&file);
        throw;
    }
}

} // namespace QvkHandler
