// The PKCS#12 file provider over the imports double: IDs shown from the cache while locked,
// unlocked by the password, signing checked by openssl and an openssl envelope decrypted; the
// login states of two IDs in one file under an injected clock; files that change or vanish
// on disk; deleting IDs and forgetting files; the pending decryption.
#include "P12TestSupport.h"
#include <HxPKI/CMSSig.h>
#include <HxPKI/PKCS1Sig.h>

#include <HxPKI/Context.h>
#include <HxPKI/Providers/FileCredentialProvider.h>

#include <HxCrypt/CMS/CMSEnvelopedData.h>
#include <HxUtil/DataSource.h>

#include <ctime>
#include <sys/stat.h>

using namespace pkitest;
using namespace p12test;
using namespace HxCrypt;
using HxPKI::Context;
using HxPKI::Credential;

namespace {

class FileObserver : public ICredentialFileObserver {
public:
    void FileAdded(ICredentialFile& f) override { heard.push_back("added " + PathOf(f)); }
    void FileRemoved(ICredentialFile& f) override { heard.push_back("removed " + PathOf(f)); }
    static std::string PathOf(ICredentialFile& f) {
        return std::filesystem::path(Text(f.getAccessor()->GetPathText())).filename();
    }
    std::vector<std::string> heard;
};

class FileProvider : public PkiTest {
protected:
    void SetUp() override {
        PkiTest::SetUp();
        HxPKI::RegisterPKCS1SigFactories();
        HxPKI::RegisterCMSSigFactories();
        FakeImports::reads = 0;
        provider = std::make_unique<FileCredentialProvider>(&imports);
        provider->SetClock([this] { return now; });
        provider->Register();
    }
    void TearDown() override {
        provider.reset();
        PkiTest::TearDown();
    }

    // A file with two IDs (the user's, then the other one in front) and the CA certificates.
    std::string TwoIDs() {
        const std::string path = Place(dir, "user.p12", "two.p12");
        P12CredentialFile file(new CFilePathAccessor(path));
        EXPECT_TRUE(file.unlock(Pw(kPass)));
        file.addCredential(Cert("other.der"), Key("other.p8.der"));
        return path;
    }
    // Stores the password time-out in the file, as an earlier session would have.
    static void StoreTimeout(const std::string& path, uint32_t seconds) {
        P12CredentialFile file(new CFilePathAccessor(path));
        EXPECT_TRUE(file.unlock(Pw(kPass)));
        file.setPasswordTimeout(seconds);
    }
    std::vector<Credential> Credentials(Context& context) {
        std::vector<Credential> out;
        for (auto it = HxPKI::EnumCredentials(context), end = HxPKI::CredentialsEnd(context);
             !(it == end); ++it)
            out.push_back(*it);
        return out;
    }
    FCPSession& Session(Context& context) { return *FileCredentialProvider::FindSession(context); }
    FCPFile& FirstFile(Context& context) { return *Session(context).front(); }
    size_t FileCount(Context& context) { return Session(context).size(); }
    static uint32_t Login(Credential& c, const char* password) {
        c.Object().PrepareLogin(false);
        return c.LoginWithPassword(HxUtil::CText(password));
    }

    int64_t now = std::time(nullptr);
    FakeImports imports;
    std::unique_ptr<FileCredentialProvider> provider;
    TempDir dir;
};

TEST_F(FileProvider, OpensslFileShowsItsIDLockedThenSignsAndDecryptsForOpenssl) {
    const std::string path = Place(dir, "user.p12");
    imports.Know(path, {"user.der"}, {"inter.der", "root.der"});
    Context context;
    std::vector<Credential> ids = Credentials(context);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(FakeImports::reads, 0) << "listed from the cache";
    EXPECT_EQ(NameOf(ids[0]), "File Test User");
    EXPECT_EQ(std::string(ids[0].GetStoreType()), "FILE");
    EXPECT_EQ(Text(ids[0].GetStoreName()), path);
    EXPECT_EQ(ids[0].GetLoginState(), HxPKI::kLoggedOut);
    EXPECT_EQ(FirstFile(context).Certificates().size(), 2u);

    EXPECT_EQ(Login(ids[0], "wrong"), HxPKI::kNeedsPassword);
    EXPECT_FALSE(FirstFile(context).isLoggedIn());
    EXPECT_EQ(Login(ids[0], kPass), HxPKI::kLoggedIn);
    EXPECT_TRUE(FirstFile(context).isLoggedIn());

    // A DigestInfo signature that openssl verifies with the certificate's key.
    WriteFile(dir.File("data"), Blob(std::string("Signed by a digital-ID file.\n")));
    Shell("openssl x509 -inform DER -in " + Quote(P12("user.der").string()) + " -pubkey -noout > " +
          Quote(dir.File("pub.pem").string()));
    std::unique_ptr<IPrivateKey> key = ids[0].GetPrivateKey();
    HxUtil::CDataSource data(Blob(std::string("Signed by a digital-ID file.\n")));
    WriteFile(dir.File("sig"), key->sign(data, Sha256()));
    EXPECT_NE(Shell("openssl dgst -sha256 -verify " + Quote(dir.File("pub.pem").string()) +
                    " -signature " + Quote(dir.File("sig").string()) + " " +
                    Quote(dir.File("data").string()))
                  .find("Verified OK"),
              std::string::npos);

    // A detached CMS signature through the file's credential and the signature factory, which
    // openssl verifies over the same data.
    const HxPKI::CredPosition cred = ids[0].GetCredentialObject();
    std::unique_ptr<HxPKI::ISigCreator> cms(
        provider->CreateSigCreator(context, cred, HxPKI::kSigKindCMSDetached, Sha256()));
    HxUtil::CDataSource cmsData(Blob(std::string("Signed by a digital-ID file.\n")));
    cms->Sign(cmsData);
    WriteFile(dir.File("cms.der"), cms->GetSignatureValue());
    EXPECT_EQ(std::system(("openssl cms -verify -binary -inform DER -noverify -in " +
                           Quote(dir.File("cms.der").string()) + " -content " +
                           Quote(dir.File("data").string()) + " -certfile " +
                           Quote(P12("user.pem").string()) + " -out /dev/null 2>/dev/null")
                              .c_str()),
              0);
    WriteFile(dir.File("other"), Blob(std::string("Signed by a digital-ID file!\n")));
    EXPECT_NE(std::system(("openssl cms -verify -binary -inform DER -noverify -in " +
                           Quote(dir.File("cms.der").string()) + " -content " +
                           Quote(dir.File("other").string()) + " -certfile " +
                           Quote(P12("user.pem").string()) + " -out /dev/null 2>/dev/null")
                              .c_str()),
              0);

    // An envelope openssl made for the certificate.
    const std::string secret = "The content of an envelope for the file's ID.";
    WriteFile(dir.File("plain"), Blob(secret));
    Shell("openssl cms -encrypt -binary -aes-256-cbc -in " + Quote(dir.File("plain").string()) +
          " -outform DER -out " + Quote(dir.File("env.der").string()) + " " +
          Quote(P12("user.pem").string()));
    CMSEnvelopedData envelope =
        CMSEnvelopedData::fromContentInfo(Blob(ReadFile(dir.File("env.der"))));
    ASSERT_TRUE(envelope.open(ids[0].GetCertificate(), *key));
    CMSContentInfo content = envelope.getEncryptedContent().getContent();
    EXPECT_EQ(Str(content.getData()->getData()), secret);
}

// Two IDs of one file through their login states, a step at a time, with the clock moved.
TEST_F(FileProvider, LoginStatesOfTwoIDsUnderTheTimeOut) {
    struct Row {
        const char* scenario; // a new scenario starts with a fresh session
        const char* op;
        int who;            // 0: the other ID (first in the file), 1: the user's
        int64_t arg;        // seconds for "advance", "timeout"
        int64_t answer;     // the operation's answer (-2: not checked)
        uint32_t states[2]; // GetLoginState of both afterwards
        bool unlocked;
        uint32_t session;   // the provider's login state of the file, for either ID
    };
    constexpr int64_t X = -2;
    const Row rows[] = {
        // The file stores 30 seconds.
        {"30", "start", 0, 30, X, {2, 2}, false, 3},
        {"30", "prepare", 0, 0, 3, {3, 2}, false, 3},
        {"30", "wrong", 0, 0, 3, {3, 2}, false, 3},
        {"30", "password", 0, 0, 0, {0, 0}, true, 0}, // the file's login logs both in
        {"30", "advance", 0, 30, X, {0, 0}, true, 0},
        {"30", "advance", 0, 1, X, {3, 3}, true, 3},  // run out: the password again
        {"30", "password", 1, 0, 0, {3, 0}, true, 0}, // through checkPassword: the timer restarts
        {"30", "prepareOp", 0, 0, 1, {1, 0}, true, 0},
        {"30", "advance", 0, 31, X, {1, 3}, true, 3}, // an authorization does not fall back
        {"30", "release", 0, 0, X, {3, 3}, true, 3},
        {"30", "password", 0, 0, 0, {0, 3}, true, 0},
        {"30", "password", 1, 0, 0, {0, 0}, true, 0},
        {"30", "logout", 0, 0, 2, {2, 0}, true, 0}, // the other ID keeps the file unlocked
        {"30", "logout", 1, 0, 2, {2, 2}, false, 3},
        {"30", "prepare", 1, 0, 3, {2, 3}, false, 3},
        {"30", "cancel", 1, 0, 2, {2, 2}, false, 3},
        // No time-out stored: logged in, and at once the password is asked for again; the
        // right one is taken through checkPassword without reading the file again.
        {"0", "start", 0, 0, X, {2, 2}, false, 3},
        {"0", "prepare", 1, 0, 3, {2, 3}, false, 3},
        {"0", "password", 1, 0, 0, {3, 3}, true, 3},
        {"0", "password reads nothing", 1, 0, 0, {3, 3}, true, 3},
        {"0", "prepareOp", 1, 0, 3, {3, 3}, true, 3},
        {"0", "password", 1, 0, 1, {3, 1}, true, 3}, // the pending authorization
        // A saved password: unlocked from the start, never run out, logout keeps it open.
        {"saved", "start", 0, -1, X, {0, 0}, true, 0},
        {"saved", "advance", 0, 100000000, X, {0, 0}, true, 0},
        {"saved", "logout", 0, 0, 2, {2, 0}, true, 0},
        {"saved", "logout", 1, 0, 2, {2, 2}, true, 0},
        {"saved", "prepare", 1, 0, 0, {2, 0}, true, 0},
    };
    const std::string path = TwoIDs();
    std::unique_ptr<Context> context;
    std::vector<Credential> ids;
    int readsBefore = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.scenario) + ": " + r.op + " " + std::to_string(r.who));
        const std::string op = r.op;
        int64_t answer = X;
        if (op == "start") {
            ids.clear();
            context.reset();
            imports.entries.clear();
            imports.saved.clear();
            {
                P12CredentialFile file(new CFilePathAccessor(path));
                ASSERT_TRUE(file.unlock(Pw(kPass)));
                file.setPasswordTimeout(r.arg < 0 ? 0u : uint32_t(r.arg));
            }
            imports.Know(path, {"other.der", "user.der"});
            if (r.arg < 0) imports.saved[path] = Pw(kPass);
            context = std::make_unique<Context>();
            ids = Credentials(*context);
            ASSERT_EQ(ids.size(), 2u);
            ASSERT_EQ(NameOf(ids[0]), "File Test Other");
        } else if (op == "prepare" || op == "prepareOp") {
            answer = ids[r.who].Object().PrepareLogin(op == "prepareOp");
        } else if (op == "wrong") {
            answer = ids[r.who].LoginWithPassword(HxUtil::CText("wrong"));
        } else if (op.rfind("password", 0) == 0) {
            readsBefore = FakeImports::reads;
            answer = ids[r.who].LoginWithPassword(HxUtil::CText(kPass));
            if (op == "password reads nothing") {
                EXPECT_EQ(FakeImports::reads, readsBefore);
            }
        } else if (op == "advance") {
            now += r.arg;
        } else if (op == "release") {
            ids[r.who].ReleaseAuthorization();
        } else if (op == "logout") {
            answer = ids[r.who].Logout();
        } else if (op == "cancel") {
            answer = ids[r.who].CancelLogin();
        }
        if (r.answer != X) {
            EXPECT_EQ(answer, r.answer);
        }
        EXPECT_EQ(ids[0].GetLoginState(), r.states[0]);
        EXPECT_EQ(ids[1].GetLoginState(), r.states[1]);
        EXPECT_EQ(FirstFile(*context).isLoggedIn(), r.unlocked);
        EXPECT_EQ(ids[0].GetSessionLoginState(), r.session);
        EXPECT_EQ(ids[1].GetSessionLoginState(), r.session);
    }
    EXPECT_EQ(FirstFile(*context).getPasswordTimeout(), -1);
}

TEST_F(FileProvider, ReplacedFileGivesRemovalAndAdditionNoticesAtRefresh) {
    const std::string path = Place(dir, "user.p12");
    imports.Know(path, {"user.der"}, {"inter.der", "root.der"});
    Context context;
    Recorder recorder(context);
    std::vector<Credential> ids = Credentials(context);
    ASSERT_EQ(Login(ids[0], kPass), HxPKI::kLoggedIn);
    recorder.heard.clear();
    imports.calls.clear();

    // Another program puts another file in its place (same password).
    const std::string replacement = Place(dir, "other.p12", "incoming.p12");
    ASSERT_EQ(rename(replacement.c_str(), path.c_str()), 0);
    provider->Refresh(context, false);
    EXPECT_EQ(recorder.heard,
              (std::vector<std::string>{"removed File Test User", "added File Test Other"}));
    EXPECT_EQ(imports.calls, (std::vector<std::string>{
                                 "eraseCred File Test User", "addCred File Test Other",
                                 "eraseCert File Test Intermediate", "eraseCert File Test Root"}));
    ids = Credentials(context);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(NameOf(ids[0]), "File Test Other");
    EXPECT_EQ(ids[0].GetLoginState(), HxPKI::kLoggedOut);
    EXPECT_TRUE(FirstFile(context).Certificates().empty());

    // Nothing changed since: a refresh tells nothing.
    recorder.heard.clear();
    provider->Refresh(context, false);
    EXPECT_TRUE(recorder.heard.empty());
}

TEST_F(FileProvider, DeletedFileIsDroppedAndForgottenAtRefresh) {
    const std::string kept = Place(dir, "other.p12");
    const std::string path = Place(dir, "user.p12");
    imports.Know(kept, {"other.der"});
    imports.Know(path, {"user.der"});
    Context context;
    Recorder recorder(context);
    FileObserver files;
    provider->AddFileObserver(context, &files);
    ASSERT_EQ(FileCount(context), 2u);
    std::filesystem::remove(path);
    provider->Refresh(context, false);
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"removed File Test User"});
    EXPECT_EQ(files.heard, std::vector<std::string>{"removed user.p12"});
    EXPECT_EQ(FileCount(context), 1u);
    ASSERT_EQ(imports.entries.size(), 1u);
    EXPECT_EQ(imports.entries[0].path, kept);
    provider->RemoveFileObserver(context, &files);
}

TEST_F(FileProvider, AFileGoneBeforeTheSessionIsForgottenAndEmptyFilesAreSkipped) {
    const std::string gone = dir.File("gone.p12").string();
    const std::string empty = Place(dir, "user.p12", "empty.p12");
    const std::string full = Place(dir, "other.p12");
    imports.Know(gone, {"user.der"});
    imports.Know(empty); // nothing cached: a locked file without IDs
    imports.Know(full, {"other.der"});
    {
        Context context;
        EXPECT_EQ(FileCount(context), 2u);
        EXPECT_EQ(imports.calls, std::vector<std::string>{"remove " + gone});
        const auto begin = provider->CredentialsBegin(context);
        EXPECT_EQ(NameOf(Credential(&context, provider.get(), begin)), "File Test Other");
        EXPECT_EQ(Credentials(context).size(), 1u);
    }
    imports.entries.erase(imports.entries.begin() + 1); // only the empty file is left
    Context context;
    EXPECT_TRUE(provider->CredentialsBegin(context) == provider->CredentialsEnd(context));
}

TEST_F(FileProvider, RemovingAFileAsksTheObserversFirst) {
    const std::string path = Place(dir, "user.p12");
    imports.Know(path, {"user.der"});
    Context context;
    Recorder recorder(context);
    FileObserver files;
    provider->AddFileObserver(context, &files);
    recorder.keep = "File Test User";
    EXPECT_FALSE(provider->RemoveFile(context, provider->FilesBegin(context)));
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_EQ(FileCount(context), 1u);
    recorder.keep.clear();
    EXPECT_TRUE(provider->RemoveFile(context, provider->FilesBegin(context)));
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"removed File Test User"});
    EXPECT_EQ(files.heard, std::vector<std::string>{"removed user.p12"});
    EXPECT_EQ(FileCount(context), 0u);
    EXPECT_TRUE(imports.entries.empty());
    EXPECT_TRUE(std::filesystem::exists(path)) << "the file on disk stays";
    provider->RemoveFileObserver(context, &files);
}

TEST_F(FileProvider, DeletingIDs) {
    const std::string path = TwoIDs();
    StoreTimeout(path, 300);
    imports.Know(path, {"other.der", "user.der"});
    Context context;
    Recorder recorder(context);
    FileObserver files;
    provider->AddFileObserver(context, &files);
    std::vector<Credential> ids = Credentials(context);
    const Bytes before = ReadFile(path);

    // Logged out: not allowed and nothing happens.
    EXPECT_EQ(provider->CanDeleteCredential(context, ids[0].GetCredentialObject()), 1u);
    provider->DeleteCredential(context, ids[0].GetCredentialObject());
    ASSERT_EQ(Login(ids[0], kPass), HxPKI::kLoggedIn);
    EXPECT_EQ(provider->CanDeleteCredential(context, ids[0].GetCredentialObject()), 4u);
    // Kept by an observer, or the file read-only: nothing happens.
    recorder.keep = "File Test Other";
    provider->DeleteCredential(context, ids[0].GetCredentialObject());
    recorder.keep.clear();
    chmod(path.c_str(), 0400);
    provider->DeleteCredential(context, ids[0].GetCredentialObject());
    chmod(path.c_str(), 0600);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(Credentials(context).size(), 2u);

    recorder.heard.clear();
    provider->DeleteCredential(context, ids[0].GetCredentialObject());
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"removed File Test Other"});
    ids = Credentials(context);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(PeersRead(path, kPass).substr(0, 16),
              LowerHex(Load("p12/user.p8.der")).substr(0, 16));

    // The last ID: the file goes from the disk, the imports and the session.
    recorder.heard.clear();
    provider->DeleteCredential(context, ids[0].GetCredentialObject());
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"removed File Test User"});
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(imports.entries.empty());
    EXPECT_EQ(files.heard, std::vector<std::string>{"removed two.p12"});
    EXPECT_EQ(FileCount(context), 0u);
    provider->RemoveFileObserver(context, &files);
}

TEST_F(FileProvider, DecryptionAndKeysNeedALoggedInCredential) {
    const std::string path = Place(dir, "user.p12");
    StoreTimeout(path, 300);
    imports.Know(path, {"user.der"});
    Context context;
    std::vector<Credential> ids = Credentials(context);
    const HxPKI::CredPosition cred = ids[0].GetCredentialObject();

    EXPECT_EQ(CodeOf([&] { provider->DecryptUpdate(context, Blob(std::string("x"))); }),
              0x10000001u);
    EXPECT_EQ(CodeOf([&] { provider->DecryptFinal(context); }), 0x10000001u);
    EXPECT_EQ(CodeOf([&] { provider->DecryptInit(context, cred); }), kErrLocked);
    // The creator is made while locked; its signing fails.
    std::unique_ptr<HxPKI::ISigCreator> creator(
        provider->CreateSigCreator(context, cred, HxPKI::kSigKindPKCS1, Sha256()));
    HxUtil::CDataSource data(Blob(std::string("data")));
    // The signature creator reports its own failure with the lock as the innermost cause.
    uint32_t innermost = 0;
    try {
        creator->Sign(data);
    } catch (const HxUtil::SimpleException& e) {
        const HxUtil::ChainedException* c = &e;
        while (c->Cause())
            c = c->Cause();
        if (auto* simple = dynamic_cast<const HxUtil::SimpleException*>(c))
            innermost = simple->Code();
    }
    EXPECT_EQ(innermost, kErrLocked);

    ASSERT_EQ(Login(ids[0], kPass), HxPKI::kLoggedIn);
    const std::string plain = "thirty-two bytes of a content key";
    WriteFile(dir.File("plain"), Blob(plain));
    Shell("openssl pkeyutl -encrypt -certin -inkey " + Quote(P12("user.pem").string()) + " -in " +
          Quote(dir.File("plain").string()) + " -out " + Quote(dir.File("cipher").string()));
    const Bytes cipher = ReadFile(dir.File("cipher"));
    provider->DecryptInit(context, cred);
    provider->DecryptUpdate(context, Blob(std::string("left over from an earlier start")));
    provider->DecryptInit(context, cred); // the first is dropped
    EXPECT_EQ(
        provider->DecryptUpdate(context, Blob(Bytes(cipher.begin(), cipher.begin() + 100))).Size(),
        0u);
    EXPECT_EQ(
        provider->DecryptUpdate(context, Blob(Bytes(cipher.begin() + 100, cipher.end()))).Size(),
        0u);
    EXPECT_EQ(Str(provider->DecryptFinal(context)), plain);
    EXPECT_EQ(CodeOf([&] { provider->DecryptFinal(context); }), 0x10000001u);

    // Logged out by its own Logout: no key, whatever the file.
    ids[0].Logout();
    EXPECT_EQ(CodeOf([&] { provider->DecryptInit(context, cred); }), kErrLocked);
}

TEST_F(FileProvider, SavedPasswordsAndTimeOuts) {
    const std::string path = Place(dir, "user.p12");
    imports.Know(path, {"user.der"});
    imports.saved[path] = Pw("not it");
    {
        Context context; // a wrong saved password is forgotten and the file stays locked
        EXPECT_FALSE(FirstFile(context).isLoggedIn());
        EXPECT_EQ(imports.saved.count(path), 0u);
    }
    Context context;
    FCPFile& file = FirstFile(context);
    ASSERT_TRUE(file.login(Pw(kPass)));
    file.setPasswordTimeout(-5);
    EXPECT_TRUE(SamePassword(imports.saved.at(path), Pw(kPass)));
    EXPECT_EQ(file.getPasswordTimeout(), -1);
    file.logout();
    EXPECT_TRUE(file.isLoggedIn());
    file.setPasswordTimeout(30);
    EXPECT_EQ(imports.saved.count(path), 0u);
    EXPECT_EQ(file.getPasswordTimeout(), 30);
    P12CredentialFile reread(new CFilePathAccessor(path));
    ASSERT_TRUE(reread.unlock(Pw(kPass)));
    EXPECT_EQ(reread.getPasswordTimeout(), 30u);
    EXPECT_EQ(CodeOf([&] { file.setPasswordTimeout(int64_t(1) << 32); }), kErrOutOfRange);

    // A new password follows into a saved one.
    file.setPasswordTimeout(-1);
    file.changePassword(Pw("s3cond"));
    EXPECT_TRUE(SamePassword(imports.saved.at(path), Pw("s3cond")));
}

TEST_F(FileProvider, SynchronisingTwiceChangesNothingAndALockedFileIsNotRefilled) {
    const std::string path = Place(dir, "user.p12");
    imports.Know(path, {"user.der"}, {"inter.der", "root.der"});
    Context context;
    Recorder recorder(context);
    FCPFile& file = FirstFile(context);
    provider->Refresh(context, false);
    provider->Refresh(context, false);
    EXPECT_EQ(file.CredentialList().size(), 1u);
    EXPECT_EQ(file.Certificates().size(), 2u);
    ASSERT_TRUE(file.login(Pw(kPass)));
    recorder.heard.clear();
    imports.calls.clear();
    file.SyncCredentials(false);
    file.SyncCredentials(false);
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_TRUE(imports.calls.empty());
    // An ID the file holds already is not added again.
    const Bytes before = ReadFile(path);
    file.AddKeyPair(Cert("user.der"), Key("user.p8.der"));
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(file.CredentialList().size(), 1u);
}

TEST_F(FileProvider, AnIDThatVanishesWhileItLogsInFailsWithItsCode) {
    const std::string path = Place(dir, "user.p12");
    imports.Know(path, {"user.der"});
    Context context;
    std::vector<Credential> ids = Credentials(context);
    // The file now holds another ID under the same password.
    const std::string replacement = Place(dir, "other.p12", "incoming.p12");
    ASSERT_EQ(rename(replacement.c_str(), path.c_str()), 0);
    ids[0].Object().PrepareLogin(false);
    EXPECT_EQ(CodeOf([&] { ids[0].LoginWithPassword(HxUtil::CText(kPass)); }), kErrCredentialGone);
    ids = Credentials(context);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(NameOf(ids[0]), "File Test Other");
}

} // namespace
