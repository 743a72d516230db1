// A credential provider that holds no credential and answers every call neutrally; tests
// derive from it to count the calls they are after.
#pragma once
#include <HxPKI/Credential.h>
#include <HxPKI/SPI.h>

namespace tarv::testing {

class EmptyCredProvider : public HxPKI::ICredProvider {
public:
    explicit EmptyCredProvider(const char* id) : id_(id) {}
    const char* GetID() const override { return id_; }
    void Register() override { HxPKI::SPIRegistry::RegisterCredProvider(this); }
    void OpenSession(HxUtil::MultiSession&) override {}
    void CloseSession(HxUtil::MultiSession&) override {}
    bool HasSession(HxUtil::MultiSession&) override { return false; }
    HxPKI::CredPosition CredentialsBegin(HxUtil::MultiSession&) override { return {}; }
    HxPKI::CredPosition CredentialsEnd(HxUtil::MultiSession&) override { return {}; }
    HxPKI::ISigCreator* CreateSigCreator(HxUtil::MultiSession&, const HxPKI::CredPosition&, int32_t,
                                         const HxCrypt::CAlgorithmID&) override {
        return nullptr;
    }
    void DecryptInit(HxUtil::MultiSession&, const HxPKI::CredPosition&) override {}
    HxUtil::CMemBlob DecryptUpdate(HxUtil::MultiSession&, const HxUtil::IConstMem&) override {
        return {};
    }
    HxUtil::CMemBlob DecryptFinal(HxUtil::MultiSession&) override { return {}; }

private:
    const char* id_;
};

} // namespace tarv::testing
