#include "PkiTestSupport.h"

#include <HxPKI/Errors.h>
#include <HxPKI/MultiSession.h>

#include <HxCrypt/BER/Encoder.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/Exception.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace pkitest {

namespace {
void ForgetCache() {
    try {
        Jq_PrefsRelease();
    } catch (...) {
    }
}
} // namespace

void PkiTest::SetUp() {
    char tmpl[] = "/tmp/hxpki-profile-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    profile = tmpl;
    home_.emplace("TARVIX_HOME", tmpl);
    Restart();
    Events().clear();
}

void PkiTest::TearDown() {
    HxPKI::Terminate();
    HxPKI::Context::ResetVerifySessionLimit();
    ForgetCache();
    home_.reset();
    std::filesystem::remove_all(profile);
}

void PkiTest::Restart() {
    // What lives in host memory goes before the host does.
    HxPKI::Terminate();
    ForgetCache();
    tarv::testing::BootHost();
    HxPKI::Initialize();
    HxPKI::Context::ResetVerifySessionLimit();
}

HxUtil::CCab PkiTest::Section(const char* name) {
    HxUtil::CCab root(Jq_PrefsRootCab());
    if (!root.KnownKey(name)) root.PutCab(name, HxUtil::CCab());
    return root.GetCab(name);
}

TempDir::TempDir() {
    char tmpl[] = "/tmp/hxpki-test-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
}
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path Fixture(const std::string& name) {
    return std::filesystem::path(HXPKI_TESTDATA) / name;
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ADD_FAILURE() << "cannot read " << path;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const HxUtil::IConstMem& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}

HxUtil::CMemBlob Load(const std::string& fixture) {
    const Bytes b = ReadFile(Fixture(fixture));
    return HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size()));
}

std::string Str(const HxUtil::IConstMem& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}

std::string Hex(const HxUtil::IConstMem& bytes) {
    std::string out;
    char buf[3];
    for (uint32_t i = 0; i < bytes.Size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes.Data()[i]);
        out += buf;
    }
    return out;
}

std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    const int status = pclose(p);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

uint32_t CodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const HxUtil::SimpleException& e) {
        return e.Code();
    }
    return 0;
}

HxCrypt::CAlgorithmID Sha256() {
    return HxCrypt::CAlgorithmID(HxCrypt::SHA256Params());
}

std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

// --- property providers ---

template <class Kind> void FakePropProvider<Kind>::Register() {
    if constexpr (std::is_same_v<Kind, HxPKI::IAuthPropProvider>)
        HxPKI::SPIRegistry::RegisterAuthPropProvider(this);
    else
        HxPKI::SPIRegistry::RegisterUnauthPropProvider(this);
}

namespace {
using OIDIter = HxUtil::CSTLIterator<const HxCrypt::COID, const HxCrypt::COID*>;
}

template <class Kind> const HxCrypt::COID* FakePropProvider<Kind>::OneOID() const {
    if (!oid_) oid_ = std::make_unique<HxCrypt::COID>(GetAttrType());
    return oid_.get();
}
template <class Kind>
HxUtil::CIterator<const HxCrypt::COID> FakePropProvider<Kind>::AttrOIDsBegin() const {
    return HxUtil::CIterator<const HxCrypt::COID>(new OIDIter(OneOID()));
}
template <class Kind>
HxUtil::CIterator<const HxCrypt::COID> FakePropProvider<Kind>::AttrOIDsEnd() const {
    return HxUtil::CIterator<const HxCrypt::COID>(new OIDIter(OneOID() + 1));
}

template class FakePropProvider<HxPKI::IAuthPropProvider>;
template class FakePropProvider<HxPKI::IUnauthPropProvider>;

// --- signature creator ---

void RawSigCreator::Sign(HxUtil::IDataSource& data) {
    value_ = BER::encodeToBlob(BER::newOctetStringEncoder(key_->sign(data, digest_)));
}

uint32_t RawSigCreator::GetMaxSignatureSize(HxPKI::Context&, HxPKI::IPrefContext&,
                                            HxPKI::ICertGraph*,
                                            HxUtil::CIterator<HxPKI::IAuthPropProvider>&,
                                            HxUtil::CIterator<HxPKI::IAuthPropProvider>&,
                                            HxUtil::CIterator<HxPKI::IUnauthPropProvider>&,
                                            HxUtil::CIterator<HxPKI::IUnauthPropProvider>&) {
    return 0;
}

// --- credential provider ---

namespace {

// The provider's session: the pending decryption.
class FakeSession : public HxUtil::CBase, public HxUtil::ISession {
public:
    HxUtil::CMemBlob pending;
    bool started = false;
};

using CredIt = std::vector<std::unique_ptr<FakeCredential>>::const_iterator;
using CredIter = HxUtil::CSTLIterator<HxPKI::ICredential, CredIt, HxUtil::double_dereference>;

} // namespace

void FakeCredProvider::OpenSession(HxUtil::MultiSession& store) {
    Events().push_back(std::string("open:") + GetID());
    store.AddSession(GetID(), new FakeSession());
}

void FakeCredProvider::CloseSession(HxUtil::MultiSession& store) {
    Events().push_back(std::string("close:") + GetID());
    if (failClose) throw HxUtil::SimpleException(0x30000002u, "FakeCredProvider", __LINE__);
    store.RemoveSession(GetID());
}

bool FakeCredProvider::HasSession(HxUtil::MultiSession& store) {
    return store.GetSession(GetID()) != nullptr;
}

HxPKI::CredPosition FakeCredProvider::CredentialsBegin(HxUtil::MultiSession&) {
    return HxPKI::CredPosition(new CredIter(credentials.cbegin()));
}

HxPKI::CredPosition FakeCredProvider::CredentialsEnd(HxUtil::MultiSession&) {
    return HxPKI::CredPosition(new CredIter(credentials.cend()));
}

HxPKI::ISigCreator* FakeCredProvider::CreateSigCreator(HxUtil::MultiSession&,
                                                       const HxPKI::CredPosition&, int32_t sigKind,
                                                       const HxCrypt::CAlgorithmID& digest) {
    Events().push_back("creator:" + std::to_string(sigKind));
    // The provider keeps its key: the creator only borrows it.
    return new RawSigCreator(
        std::shared_ptr<const HxCrypt::IPrivateKey>(std::shared_ptr<void>(), key_.get()), digest);
}

void FakeCredProvider::DecryptInit(HxUtil::MultiSession& store, const HxPKI::CredPosition&) {
    Events().push_back("decrypt-init");
    auto* session = store.Find<FakeSession>(GetID());
    session->pending.Clear();
    session->started = true;
}

HxUtil::CMemBlob FakeCredProvider::DecryptUpdate(HxUtil::MultiSession& store,
                                                 const HxUtil::IConstMem& ciphertext) {
    Events().push_back("decrypt-update");
    auto* session = store.Find<FakeSession>(GetID());
    if (answer == DecryptAnswer::kFinal) {
        session->pending.Append(ciphertext);
        return HxUtil::CMemBlob();
    }
    HxUtil::CMemBlob plain = key_->decrypt(ciphertext);
    if (answer == DecryptAnswer::kUpdate) return plain;
    // Split: the first half now, the rest from the final call.
    const uint32_t half = plain.Size() / 2;
    session->pending = HxUtil::CMemBlob(plain, half, HxUtil::CMemBlob::kAll);
    return HxUtil::CMemBlob(plain, 0, half);
}

HxUtil::CMemBlob FakeCredProvider::DecryptFinal(HxUtil::MultiSession& store) {
    Events().push_back("decrypt-final");
    auto* session = store.Find<FakeSession>(GetID());
    session->started = false;
    switch (answer) {
    case DecryptAnswer::kFinal:
        return key_->decrypt(session->pending);
    case DecryptAnswer::kSplit:
        return session->pending;
    case DecryptAnswer::kUpdate:
        break;
    }
    return HxUtil::CMemBlob();
}

uint32_t FakeCredProvider::GetSessionLoginState(HxUtil::MultiSession&,
                                                const HxPKI::CredPosition& cred) {
    const auto& credential = static_cast<const FakeCredential&>(*cred);
    if (credential.sessionFails) throw HxUtil::SimpleException(HxPKI::kErrInternal, __FILE__, __LINE__);
    return credential.sessionState;
}

FakeCredential& FakeCredProvider::AddCredential(HxUtil::CMemBlob cert) {
    credentials.push_back(std::make_unique<FakeCredential>(std::move(cert)));
    return *credentials.back();
}

} // namespace pkitest
