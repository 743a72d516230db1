// Helpers of the PKI-services tests: a fresh host with an empty preference store and a newly
// started PKI library per test, the fixtures of testdata (made by make_fixtures.sh), the
// independent tools the results are checked against, and small scripted providers.
#pragma once
#include <HxPKI/CertSource.h>
#include <HxPKI/Context.h>
#include <HxPKI/Credential.h>
#include <HxPKI/Library.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/SigCreator.h>

#include "Internal.h"
#include "TimeRecord.h"

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxUtil/Cab.h>
#include <HxUtil/Exception.h>
#include <HxUtil/MemBlob.h>

#include <gtest/gtest.h>

#include <Jq_PrefsImpl.h>
#include <ScopedEnv.h>
#include <TestHost.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pkitest {

using Bytes = std::vector<uint8_t>;

class PkiTest : public ::testing::Test {
public:
    // A section cabinet of the live preference cache, made when absent; writes land there.
    static HxUtil::CCab Section(const char* name);

protected:
    void SetUp() override;
    void TearDown() override;
    // Boots a new host on the same profile, as the next run of the program would.
    void Restart();

    std::filesystem::path profile;

private:
    std::optional<tarv::testing::ScopedEnv> home_;
};

// A fresh folder for one test, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path File(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::filesystem::path Fixture(const std::string& name);
Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const HxUtil::IConstMem& bytes);
HxUtil::CMemBlob Load(const std::string& fixture);
inline HxUtil::CMemBlob Blob(const std::string& s) {
    return HxUtil::CMemBlob(s.data(), static_cast<uint32_t>(s.size()));
}
std::string Str(const HxUtil::IConstMem& bytes);
std::string Hex(const HxUtil::IConstMem& bytes); // upper case, no separators

// Runs a shell command; its standard output.  Fails the test on a non-zero exit.
std::string Shell(const std::string& command);
std::string Quote(const std::string& s);
inline constexpr const char* kPython = "/usr/bin/python3";

// The code of the SimpleException f throws, 0 when it throws none.
uint32_t CodeOf(const std::function<void()>& f);

HxCrypt::CAlgorithmID Sha256();

// What the scripted providers did, in order ("open:ID", "close:ID", "decrypt-init"...).
std::vector<std::string>& Events();

// --- scripted providers ---

template <class Kind> class Named : public Kind {
public:
    explicit Named(std::string id) : id_(std::move(id)) {}
    const char* GetID() const override { return id_.c_str(); }

private:
    std::string id_;
};

class FakeChainBuilder : public Named<HxPKI::ICertGraphBuilder> {
public:
    using Named::Named;
    void Register() override { HxPKI::SPIRegistry::RegisterChainBuilder(this); }
    void BuildGraph(HxPKI::Context&, const HxCrypt::CCert&, HxPKI::ICertSource&,
                    HxPKI::ICertGraph&) override {}
    void BuildACGraph(HxPKI::Context&, const HxCrypt::CAttrCert&, HxPKI::ICertSource&,
                      HxPKI::ICertGraph&) override {}
    void ValidateChain(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::LinkIterator,
                       HxPKI::LinkIterator, HxPKI::ICertSource&, HxUtil::CCab&,
                       const HxUtil::CTime&) override {}
};

class FakeRevChecker : public Named<HxPKI::IRevocationChecker> {
public:
    using Named::Named;
    void Register() override { HxPKI::SPIRegistry::RegisterRevocationChecker(this); }
    uint8_t GetCapabilities() const override { return 0; }
    const char* GetProtocolID() const override { return "TEST"; }
    HxUtil::ISession* BeginSession(HxUtil::MultiSession&, const HxUtil::CTime&) override {
        return nullptr;
    }
    void EndSession(HxUtil::MultiSession&) override {}
    void CheckChain(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertSource&, HxPKI::LinkIterator,
                    HxPKI::LinkIterator, HxPKI::LinkIterator, HxUtil::CCab&) override {}
};

class FakeDirProvider : public Named<HxPKI::IDirectoryProvider> {
public:
    using Named::Named;
    void Register() override { HxPKI::SPIRegistry::RegisterDirProvider(this); }
};

class FakeIFace : public Named<HxPKI::IFace> {
public:
    using Named::Named;
};

// A property provider of one attribute type: enabled or not, making a fixed value, and
// writing a fixed verdict (and "Time", given as GeneralizedTime text, as the host's date
// record) when it checks.  It holds no host object,
// so that it can be made before the host.
template <class Kind> class FakePropProvider : public Named<Kind> {
public:
    FakePropProvider(std::string id, std::string dottedType)
        : Named<Kind>(std::move(id)), type(std::move(dottedType)) {}
    void Register() override;
    HxCrypt::COID GetAttrType() const override { return HxCrypt::COID::fromDotted(type); }
    HxUtil::CIterator<const HxCrypt::COID> AttrOIDsBegin() const override;
    HxUtil::CIterator<const HxCrypt::COID> AttrOIDsEnd() const override;
    bool IsEnabled(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertGraph*) override {
        ++enabledAsked;
        return enabled;
    }
    uint32_t GetMaxSize(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertGraph*) override {
        return 0;
    }
    HxUtil::CMemBlob CreateAttribute(HxPKI::Context&, HxPKI::IPrefContext&,
                                     HxPKI::ICertGraph*) override {
        ++created;
        return Blob(value);
    }
    void CheckAttribute(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertGraph*,
                        HxPKI::ICertSource*, const HxUtil::IConstMem& checked,
                        HxPKI::IPropAttributes& result) override {
        ++checkedCount;
        lastChecked = Str(checked);
        HxPKI::CPropAttributes::SetStatus(result.GetCab(), verdict);
        if (!time.empty())
            result.GetCab().PutBinary(
                "Time", HxPKI::TimeToRecord(HxPKI::TimeFromGeneralizedText(Blob(time))));
    }

    std::string type;
    bool enabled = true;
    std::string value;
    int32_t verdict = 0;
    std::string time;
    int enabledAsked = 0, created = 0, checkedCount = 0;
    std::string lastChecked;

private:
    const HxCrypt::COID* OneOID() const;
    mutable std::unique_ptr<HxCrypt::COID> oid_;
};

using FakeAuthProp = FakePropProvider<HxPKI::IAuthPropProvider>;
using FakeUnauthProp = FakePropProvider<HxPKI::IUnauthPropProvider>;

// A creator of signature kind 0 over a key: the raw signature in a DER OCTET STRING.
class RawSigCreator : public HxUtil::CBase, public HxPKI::ISigCreator {
public:
    RawSigCreator(std::shared_ptr<const HxCrypt::IPrivateKey> key, HxCrypt::CAlgorithmID digest,
                  HxCrypt::CCert cert = HxCrypt::CCert())
        : key_(std::move(key)), digest_(std::move(digest)), cert_(std::move(cert)) {}
    void AddSignedAttribute(const HxCrypt::COID&, const HxUtil::CMemBlob&) override {}
    void AddUnsignedAttribute(const HxCrypt::COID&, const HxUtil::CMemBlob&) override {}
    void AddCertificate(const HxCrypt::CCert&) override {}
    void AddAttributeCertificate(const HxCrypt::CAttrCert&) override {}
    void AddCRL(const HxCrypt::ICodec&) override {}
    void Sign(HxUtil::IDataSource& data) override;
    HxUtil::CMemBlob GetSignatureValue() override { return value_; }
    HxCrypt::CAlgorithmID GetDigestAlgorithm() const override { return digest_; }
    HxCrypt::CCert GetCertificate() const override { return cert_; }
    void GetExcludedSignedAttributes(HxUtil::IOutputIterator<HxCrypt::COID>&) override {}
    void GetExcludedUnsignedAttributes(HxUtil::IOutputIterator<HxCrypt::COID>&) override {}
    uint32_t GetMaxSignatureSize(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertGraph*,
                                 HxUtil::CIterator<HxPKI::IAuthPropProvider>&,
                                 HxUtil::CIterator<HxPKI::IAuthPropProvider>&,
                                 HxUtil::CIterator<HxPKI::IUnauthPropProvider>&,
                                 HxUtil::CIterator<HxPKI::IUnauthPropProvider>&) override;

private:
    std::shared_ptr<const HxCrypt::IPrivateKey> key_;
    HxCrypt::CAlgorithmID digest_;
    HxCrypt::CCert cert_;
    HxUtil::CMemBlob value_;
};

// One scripted digital ID: its certificate and a login state that the test sets.
class FakeCredential : public HxPKI::ICredential {
public:
    explicit FakeCredential(HxUtil::CMemBlob cert, std::string name = "Test ID")
        : cert_(std::move(cert)), name_(std::move(name)) {}
    uint32_t GetLoginState() override { return state; }
    uint32_t Logout() override { return state = HxPKI::kLoggedOut; }
    uint32_t PrepareLogin(bool) override { return state; }
    void ReleaseAuthorization() override {
        ++releases;
        if (state == HxPKI::kLoggedInAuthorized) state = HxPKI::kLoggedIn;
    }
    uint32_t CancelLogin() override {
        ++cancels;
        return state = HxPKI::kLoggedOut;
    }
    HxUtil::CMemBlob GetCertificate() override { return cert_; }
    HxUtil::CText GetName() override { return HxUtil::CText(name_.c_str()); }
    HxUtil::CText GetDisplayName() override { return HxUtil::CText(displayName.c_str()); }
    const char* GetType() override { return "FILE"; }
    HxUtil::CText GetLocation() override { return HxUtil::CText(location.c_str()); }
    HxCrypt::CAlgorithmID GetKeyAlgorithm() override {
        return HxCrypt::CAlgorithmID(HxCrypt::RSAParams());
    }

    uint32_t state = HxPKI::kLoggedOut;
    // What its provider answers for the session holding it; asking raises when sessionFails.
    uint32_t sessionState = HxPKI::kLoggedOut;
    bool sessionFails = false;
    int cancels = 0, releases = 0;
    std::string displayName, location;

private:
    HxUtil::CMemBlob cert_;
    std::string name_;
};

// Which decryption step answers the plaintext.
enum class DecryptAnswer { kUpdate, kFinal, kSplit };

// A credential provider whose IDs sign and decrypt with one software key.
class FakeCredProvider : public Named<HxPKI::ICredProvider> {
public:
    explicit FakeCredProvider(std::string id) : Named(std::move(id)) {}
    void Register() override { HxPKI::SPIRegistry::RegisterCredProvider(this); }
    void OpenSession(HxUtil::MultiSession& store) override;
    void CloseSession(HxUtil::MultiSession& store) override;
    bool HasSession(HxUtil::MultiSession& store) override;
    HxPKI::CredPosition CredentialsBegin(HxUtil::MultiSession& store) override;
    HxPKI::CredPosition CredentialsEnd(HxUtil::MultiSession& store) override;
    void Refresh(HxUtil::MultiSession&, bool force) override {
        Events().push_back(std::string("refresh:") + GetID() + (force ? ":force" : ""));
    }
    HxPKI::ISigCreator* CreateSigCreator(HxUtil::MultiSession& store,
                                         const HxPKI::CredPosition& cred, int32_t sigKind,
                                         const HxCrypt::CAlgorithmID& digest) override;
    void DecryptInit(HxUtil::MultiSession& store, const HxPKI::CredPosition& cred) override;
    HxUtil::CMemBlob DecryptUpdate(HxUtil::MultiSession& store,
                                   const HxUtil::IConstMem& ciphertext) override;
    HxUtil::CMemBlob DecryptFinal(HxUtil::MultiSession& store) override;
    uint32_t GetSessionLoginState(HxUtil::MultiSession& store,
                                  const HxPKI::CredPosition& cred) override;

    FakeCredential& AddCredential(HxUtil::CMemBlob cert);
    void SetKey(const HxUtil::CMemBlob& pkcs8) {
        key_ = std::make_unique<HxCrypt::CPrivateKey>(pkcs8);
    }

    std::vector<std::unique_ptr<FakeCredential>> credentials;
    DecryptAnswer answer = DecryptAnswer::kFinal;
    bool failClose = false;

private:
    std::unique_ptr<HxCrypt::CPrivateKey> key_;
};

} // namespace pkitest
