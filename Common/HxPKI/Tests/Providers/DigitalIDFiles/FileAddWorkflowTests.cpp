// The file provider's add-digital-ID steps through the test driver and AddFile: opening new
// and known files (wrong passwords, PBES2 files), new self-signed IDs in new files read back by
// openssl and python3-cryptography, a known file at the new file's path, and the per-file add
// workflow importing IDs or making a new one.
#include "P12TestSupport.h"

#include "WorkflowTestDriver.h"

#include <HxPKI/Context.h>
#include <HxPKI/Discovery.h>
#include <HxPKI/Providers/FileAddWorkflow.h>

#include <ctime>

using namespace pkitest;
using namespace p12test;
using namespace HxCrypt;
using HxPKI::Context;
using HxPKI::Credential;
using workflowtest::TestDriver;

namespace {

class FileAdd : public PkiTest {
protected:
    void SetUp() override {
        PkiTest::SetUp();
        provider = std::make_unique<FileCredentialProvider>(&imports);
        provider->Register();
    }
    void TearDown() override {
        provider.reset();
        PkiTest::TearDown();
    }

    // Fills every step the way a user of the wizard would.
    TestDriver::Answer Answers() {
        return [this](HxUtil::IWorkflowStep& step) {
            if (auto* first = dynamic_cast<HxPKI::ChooseDiscoveryWorkflowStep*>(&step)) {
                first->SetChoice(choice);
            } else if (auto* open = dynamic_cast<SelectAndOpenCredFileStep*>(&step)) {
                open->SetFile(new CFilePathAccessor(openPath));
                open->SetPassword(Pw(openPassword.c_str()));
            } else if (auto* spec = dynamic_cast<HxPKI::CollectSelfSignedAttributesStep*>(&step)) {
                HxUtil::CCab rdn;
                rdn.PutString("cn", "New Self-Signed ID");
                spec->GetCertSpec()->PutCab("oRDN", rdn);
            } else if (auto* save = dynamic_cast<SaveNewCredFileStep*>(&step)) {
                save->SetFile(new CFilePathAccessor(savePath));
                save->SetPassword(Pw(savePassword.c_str()));
            } else if (auto* choose = dynamic_cast<ChooseFileAddWorkflowStep*>(&step)) {
                EXPECT_EQ(choose->validate(*driverSeen).flag, 0) << "nothing chosen yet";
                for (auto it = choose->ChoicesBegin(), end = choose->ChoicesEnd(); !(it == end);
                     ++it)
                    if (std::string(it->GetID()) == fileChoice) choose->SetChoice(it);
            }
            steps.push_back(StepName(step));
        };
    }
    static std::string StepName(HxUtil::IWorkflowStep& step) {
        if (dynamic_cast<SelectAndOpenCredFileStep*>(&step)) return "open";
        if (dynamic_cast<HxPKI::SelectAndAddCredentialsStep*>(&step)) return "add";
        if (dynamic_cast<FileSpecificCollectSelfSignedAttributesStep*>(&step)) return "file spec";
        if (dynamic_cast<HxPKI::CollectSelfSignedAttributesStep*>(&step)) return "spec";
        if (dynamic_cast<SaveNewCredFileStep*>(&step)) return "save";
        if (dynamic_cast<ChooseFileAddWorkflowStep*>(&step)) return "choose";
        if (dynamic_cast<FinishFileAddWorkflowStep*>(&step)) return "finish";
        if (dynamic_cast<HxPKI::ChooseDiscoveryWorkflowStep*>(&step)) return "discover";
        return "other";
    }
    std::vector<std::string> ResultNames(TestDriver& driver) {
        std::vector<std::string> names;
        if (auto results =
                driver.take<HxPKI::CredDiscoveryResults>(HxPKI::kCredDiscoveryResultsKey))
            for (Credential* c : *results)
                names.push_back(NameOf(*c));
        return names;
    }
    FCPSession& Session(Context& context) { return *FileCredentialProvider::FindSession(context); }
    std::vector<std::string> FileNames(Context& context) {
        std::vector<std::string> names;
        for (FCPFile* f : Session(context))
            names.push_back(
                std::filesystem::path(Text(f->getAccessor()->GetPathText())).filename());
        return names;
    }

    FakeImports imports;
    std::unique_ptr<FileCredentialProvider> provider;
    TempDir dir;
    uint32_t choice = 0;
    std::string openPath, openPassword = kPass, savePath, savePassword = "n3w-file";
    std::string fileChoice;
    std::vector<std::string> steps;
    TestDriver* driverSeen = nullptr;
};

TEST_F(FileAdd, AddFileRefusesAWrongPasswordFindsAKnownFileAndPutsANewOneFirst) {
    const std::string known = Place(dir, "other.p12");
    const std::string fresh = Place(dir, "user.p12");
    imports.Know(known, {"other.der"});
    Context context;
    Recorder recorder(context);

    EXPECT_TRUE(provider->AddFile(context, new CFilePathAccessor(fresh), Pw("wrong")) ==
                provider->FilesEnd(context));
    EXPECT_EQ(FileNames(context), std::vector<std::string>{"other.p12"});
    EXPECT_EQ(imports.entries.size(), 1u);
    EXPECT_TRUE(recorder.heard.empty());

    // A known file: its own position, no second object.
    FileIterator at = provider->AddFile(context, new CFilePathAccessor(known), Pw(kPass));
    ASSERT_FALSE(at == provider->FilesEnd(context));
    EXPECT_EQ(&*at, static_cast<ICredentialFile*>(Session(context).front()));
    EXPECT_EQ(FileNames(context), std::vector<std::string>{"other.p12"});

    // A new file comes first; its IDs start logged out although it is unlocked.
    at = provider->AddFile(context, new CFilePathAccessor(fresh), Pw(kPass));
    ASSERT_FALSE(at == provider->FilesEnd(context));
    EXPECT_EQ(FileNames(context), (std::vector<std::string>{"user.p12", "other.p12"}));
    EXPECT_TRUE(at->isLoggedIn());
    Credential id(&context, provider.get(), at->credentialsBegin());
    EXPECT_EQ(NameOf(id), "File Test User");
    EXPECT_EQ(id.GetLoginState(), HxPKI::kLoggedOut);
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"added File Test User"});
    ASSERT_NE(imports.Find(fresh), nullptr);
    EXPECT_EQ(imports.Find(fresh)->credentials.size(), 1u);
    EXPECT_EQ(imports.Find(fresh)->certificates.size(), 2u);
}

TEST_F(FileAdd, BrowsingThroughTheDiscoveryAddsTheFileAndReportsItsIDs) {
    openPath = Place(dir, "user.p12");
    Context context;
    TestDriver driver(&context, Answers());
    driverSeen = &driver;
    HxPKI::StartDiscoveryWorkflow(driver, true);
    choice = HxPKI::kDiscoverAtLocation;
    EXPECT_EQ(driver.run(), 0);
    // The provider's single location adds its steps without a location page.
    EXPECT_EQ(steps, (std::vector<std::string>{"discover", "open", "add"}));
    EXPECT_EQ(ResultNames(driver), std::vector<std::string>{"File Test User"});
    EXPECT_EQ(FileNames(context), std::vector<std::string>{"user.p12"});
}

TEST_F(FileAdd, OpeningAFileThatCannotBeOpenedKeepsTheDriverOnTheStep) {
    struct Case {
        const char* fixture;
        const char* password;
        const char* reason;
    } cases[] = {
        {"user.p12", "wrong", kReasonWrongPassword},
        {"user-pbes2.p12", kPass, kReasonEncryptionNotSupported},
        {"user-pbes2.p12", "wrong", kReasonWrongPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        openPath = Place(dir, c.fixture);
        openPassword = c.password;
        Context context;
        TestDriver driver(&context, Answers());
        provider->PushSelectAndOpenFileStep(driver);
        EXPECT_EQ(driver.run(), 2);
        EXPECT_EQ(driver.lastReason, c.reason);
        EXPECT_TRUE(FileNames(context).empty());
    }
    // Completing it anyway is refused.
    Context context;
    TestDriver driver(&context);
    SelectAndOpenCredFileStepImpl step;
    step.prepare(driver);
    EXPECT_EQ(CodeOf([&] { step.complete(driver); }), 0x10000001u);
    step.SetFile(new CFilePathAccessor(Place(dir, "user.p12")));
    step.SetPassword(Pw("wrong"));
    EXPECT_EQ(CodeOf([&] { step.complete(driver); }), 0x10000001u);
}

TEST_F(FileAdd, NewSelfSignedIDInANewFileIsReadByThePeers) {
    savePath = dir.File("new.p12").string();
    Context context;
    TestDriver driver(&context, Answers());
    driverSeen = &driver;
    HxPKI::StartDiscoveryWorkflow(driver, true);
    choice = HxPKI::kDiscoverSelfSigned;
    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(steps, (std::vector<std::string>{"discover", "spec", "save"}));
    EXPECT_EQ(ResultNames(driver), std::vector<std::string>{"New Self-Signed ID"});
    EXPECT_EQ(FileNames(context), std::vector<std::string>{"new.p12"});
    EXPECT_EQ(ModeOf(savePath), 0600u);
    const std::string peers = PeersRead(savePath, savePassword);
    EXPECT_EQ(std::count(peers.begin(), peers.end(), '\n'), 3);
    EXPECT_GT(peers.find('\n'), 100u) << "a key";
    FCPFile& file = *Session(context).front();
    ASSERT_EQ(file.CredentialList().size(), 1u);
    EXPECT_EQ(file.CredentialList().front()->GetLoginState(), HxPKI::kLoggedOut);
    EXPECT_TRUE(imports.Find(savePath));
}

// The mend: a known file at the chosen path whose ID an observer keeps is neither replaced on
// disk nor given up; without the observer it makes way for the new file.
TEST_F(FileAdd, ANewFileOverAKnownOneWaitsForItsObservers) {
    savePath = Place(dir, "user.p12");
    imports.Know(savePath, {"user.der"});
    const Bytes before = ReadFile(savePath);
    {
        Context context;
        Recorder recorder(context);
        recorder.keep = "File Test User";
        TestDriver driver(&context, Answers());
        driverSeen = &driver;
        HxUtil::AppendStep(driver, std::make_unique<HxPKI::CollectSelfSignedAttributesStep>());
        HxUtil::AppendStep(driver, std::make_unique<SaveNewCredFileStepImpl>());
        EXPECT_EQ(driver.run(), 2);
        EXPECT_EQ(driver.lastReason, kReasonFileInUse);
        EXPECT_EQ(ReadFile(savePath), before);
        EXPECT_EQ(FileNames(context), std::vector<std::string>{"user.p12"});
        EXPECT_TRUE(recorder.heard.empty());
    }
    Context context;
    Recorder recorder(context);
    TestDriver driver(&context, Answers());
    driverSeen = &driver;
    HxUtil::AppendStep(driver, std::make_unique<HxPKI::CollectSelfSignedAttributesStep>());
    HxUtil::AppendStep(driver, std::make_unique<SaveNewCredFileStepImpl>());
    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(recorder.heard,
              (std::vector<std::string>{"removed File Test User", "added New Self-Signed ID"}));
    EXPECT_EQ(FileNames(context), std::vector<std::string>{"user.p12"});
    ASSERT_NE(imports.Find(savePath), nullptr);
    ASSERT_EQ(imports.Find(savePath)->credentials.size(), 1u);
    EXPECT_EQ(NameOf(CCert(Blob(imports.Find(savePath)->credentials[0]))), "New Self-Signed ID");
    P12CredentialFile reread(new CFilePathAccessor(savePath));
    EXPECT_TRUE(reread.unlock(Pw(savePassword.c_str())));
}

TEST_F(FileAdd, SaveStepNeedsAFileAndAPassword) {
    Context context;
    TestDriver driver(&context);
    SaveNewCredFileStepImpl step;
    step.prepare(driver);
    EXPECT_EQ(step.validate(driver).flag, 0);
    step.SetFile(new CFilePathAccessor(dir.File("x.p12").string()));
    EXPECT_EQ(step.validate(driver).flag, 0);
    step.SetPassword(Pw(""));
    EXPECT_EQ(step.validate(driver).flag, 0);
    step.SetPassword(Pw("p"));
    EXPECT_EQ(step.validate(driver).flag, 1);
}

// The per-file add workflow: importing another file's IDs (those already in the target are
// skipped) and making a new self-signed ID into the target.
TEST_F(FileAdd, PerFileWorkflowImportsIDsAndMakesNewOnes) {
    const std::string target = Place(dir, "user.p12");
    AddAttributeCertsEntry(target, kPass);
    const std::string entry = AttributeCertsBag(target, kPass);
    imports.Know(target, {"user.der"});
    Context context;
    Recorder recorder(context);
    FCPFile& file = *Session(context).front();
    ASSERT_TRUE(file.login(Pw(kPass)));

    struct Case {
        const char* what;
        const char* choice;
        const char* source;
        std::vector<std::string> steps;
        std::vector<std::string> heard;
        size_t ids;
    } cases[] = {
        {"importing IDs already there adds nothing",
         "Orvane_FAW_Import",
         "user.p12",
         {"choose", "open", "finish"},
         {},
         1},
        {"importing another file's ID",
         "Orvane_FAW_Import",
         "other.p12",
         {"choose", "open", "finish"},
         {"added File Test Other"},
         2},
        {"a new self-signed ID",
         "Orvane_FAW_Generate",
         "",
         {"choose", "file spec"},
         {"added New Self-Signed ID"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        steps.clear();
        recorder.heard.clear();
        fileChoice = c.choice;
        if (*c.source) openPath = Place(dir, c.source, std::string("source-") + c.source);
        TestDriver driver(&context, Answers());
        driverSeen = &driver;
        file.startAddWorkflow(driver);
        EXPECT_EQ(driver.run(), 0);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(recorder.heard, c.heard);
        EXPECT_EQ(file.CredentialList().size(), c.ids);
        // A new ID is first, logged in for the operation.
        if (!c.heard.empty()) {
            EXPECT_EQ(file.CredentialList().front()->GetLoginState(), HxPKI::kLoggedInAuthorized);
        }
        EXPECT_EQ(AttributeCertsBag(target, kPass), entry);
    }
    const std::string peers = PeersRead(target, kPass);
    EXPECT_NE(peers.find(LowerHex(Load("p12/user.der"))), std::string::npos);
    EXPECT_NE(peers.find(LowerHex(Load("p12/other.der"))), std::string::npos);
    EXPECT_EQ(imports.Find(target)->credentials.size(), 3u);
}

} // namespace
