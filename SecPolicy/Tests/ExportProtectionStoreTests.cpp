// Protection of an exported settings document over the real policy store, as start-up hands it
// to the settings layer: the temporary policy key for key as the store receives it, the
// password protection judged by qpdf, a stored policy of the name replaced, applied and
// removed, and no temporary policy left after success, a cancelled or failed apply or a
// cancelled dialog.  The protection dialog and the certify-and-save entry are doubles.
#include "PolicyTestSupport.h"

#include "SecPolicy/SecPolicyStartup.h"

#include "RizOre/Settings/ExportProtection.h"
#include "RizOre/Settings/SecPolicyStore.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "CResContext.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"
#include "PluginMain.h"
#include "TestFiles.h"

#include <TarvCF.h>
#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace policytest;
namespace ui = tarv::host::ui;
using ui::ItemRef;

const char* const kPasswordName = "PasswordEncryptForExportSecuritySettings";
const char* const kCertificateName = "CertificateEncryptForExportSecuritySettings";
const char* const kNotApplied = "could not be applied"; // the reported failure of an apply

int32_t gChoice = 0; // 0: cancel
int32_t gSaveAnswer = 1;
std::vector<std::string> gEvents;
std::string gSavedTo; // where certify-and-save writes the document (empty: nowhere)

class CRtkEncryptSecSettings : public IEncryptSecSettingsDialog {
public:
    bool Run() override {
        gEvents.push_back("dialog");
        return gChoice != 0;
    }
    int32_t Choice() override { return gChoice; }
};

// The cabinet's keys with their values, in order ("SP_Id" as "<id>" when it is the id given).
std::string Listing(const CHxCab& cab, const std::string& id = "") {
    std::string out;
    for (int32_t i = 0; i < cab.NumKeys(); ++i) {
        const char* k = cab.GetKeyAt(i);
        out += std::string(k) + "=";
        switch (cab.GetType(k)) {
        case 0: out += cab.GetBool(k, false) ? "true" : "false"; break;
        case 1: out += std::to_string(cab.GetInt(k, 0)); break;
        case 4: {
            const std::string s = secpolicy::StringOf(cab, k);
            out += !id.empty() && s == id ? "<id>" : s;
            break;
        }
        case 5: out += Utf8(secpolicy::TextOf(cab, k)); break;
        case 2: {
            const TarvAtom a = cab.GetAtom(k, 0);
            out += a == secpolicy::Atom("Standard")        ? "Standard"
                   : a == secpolicy::Atom("Orvane.RizOre") ? "Orvane.RizOre"
                                                           : "atom";
            break;
        }
        case 8: {
            CHxCab sub = CHxCab::Borrow(secpolicy::SubCab(cab, k));
            out += "{" + Listing(sub) + "}";
            break;
        }
        }
        out += ";";
    }
    return out;
}

// The store start-up hands the settings layer, with what reaches it recorded.
class RecordingStore : public ISecPolicyStore {
public:
    explicit RecordingStore(ISecPolicyStore& real) : real_(real) {}
    TarvCab SecPolicy_GetPolicies(const CHxCab& filter) override {
        return real_.SecPolicy_GetPolicies(filter);
    }
    bool SecPolicy_NameExists(TarvAtom handler, const CHxText& name, std::string* id) override {
        return real_.SecPolicy_NameExists(handler, name, id);
    }
    void SecPolicy_CreatePolicy(const CHxCab& policy, std::string* id) override {
        given.push_back(CHxCab(policy));
        real_.SecPolicy_CreatePolicy(policy, id);
        calls.push_back("create");
    }
    void SecPolicy_Delete(const std::string& id) override {
        calls.push_back("delete " + id);
        real_.SecPolicy_Delete(id);
    }
    void SecPolicy_UpdatePolicy(const std::string& id, const CHxCab& policy) override {
        given.push_back(CHxCab(policy));
        calls.push_back("update " + id);
        real_.SecPolicy_UpdatePolicy(id, policy);
    }
    void SecPolicy_ApplyToDocument(const std::string& id, TarvPDDoc doc, bool allowUI) override {
        calls.push_back("apply " + id + (allowUI ? " ui" : ""));
        real_.SecPolicy_ApplyToDocument(id, doc, allowUI);
    }
    void SecPolicy_SetFavorite(const std::string& id, bool favorite) override {
        real_.SecPolicy_SetFavorite(id, favorite);
    }
    std::vector<CHxCab> given;
    std::vector<std::string> calls;

private:
    ISecPolicyStore& real_;
};

class ExportProtectionOverTheStore : public PolicyHost {
protected:
    void SetUp() override {
        PolicyHost::SetUp();
        // The bundle's texts, so that reported failures have their messages.
        static std::string bundle =
            (std::filesystem::path(__FILE__).parent_path() / "../../bundle").string();
        static TarvCFObject ref{kTarvCFMagic, 1, bundle.c_str(), nullptr};
        gPluginBundle = &ref;
        ResetResourceState();
        tarv::host::os::ResourceManager::Get().SetPluginBundle(bundle);
        recorder = std::make_unique<RecordingStore>(SecPolicySettingsStore());
        oldStore = SetSecPolicyStore(recorder.get());
        gEvents.clear();
        gSaveAnswer = 1;
        gSavedTo.clear();
        oldServices = SetExportProtectionServices(
            {[]() -> std::unique_ptr<IEncryptSecSettingsDialog> {
                 return std::make_unique<CRtkEncryptSecSettings>();
             },
             [](const char* name) { gEvents.push_back(std::string("alert ") + name); },
             [](TarvPDDoc doc) {
                 gEvents.push_back("certify and save");
                 if (!gSavedTo.empty()) Save(doc, gSavedTo);
                 return gSaveAnswer;
             }});
    }
    void TearDown() override {
        SetExportProtectionServices(oldServices);
        SetSecPolicyStore(oldStore);
        gPluginBundle = nullptr;
        ResetResourceState();
        for (TarvPDDoc d : open_)
            HX_HOST_CALL("test", (HostEntry<TarvPDModel::CloseProc>(gPDModelHFT,
                                                                    TarvPDModel::kClose)(d),
                                  0));
        PolicyHost::TearDown();
    }
    static TarvPath PathOf(const std::string& p) {
        return HX_HOST_CALL("test", HostEntry<TarvFiles::MakePathProc>(
                                        gTarvSupportHFT, TarvFiles::kMakePath)(
                                        nullptr, HostAtom("Cstring"), p.c_str(), nullptr));
    }
    static void Save(TarvPDDoc pd, const std::string& out) {
        TarvPath path = PathOf(out);
        HX_HOST_CALL("test", (HostEntry<TarvPDSave::SaveProc>(gCoreToolHFT, TarvPDSave::kSave)(
                                  pd, kTarvPDSaveFull, path, nullptr, nullptr, nullptr),
                              0));
    }
    TarvPDDoc Open() {
        const std::string fixture =
            (std::filesystem::path(__FILE__).parent_path() / "../../host/tests/testdata/secure-plain.pdf")
                .string();
        TarvPDDoc pd = HX_HOST_CALL("test", HostEntry<TarvPDModel::OpenDocProc>(
                                                gPDModelHFT, TarvPDModel::kOpenDoc)(
                                                PathOf(fixture), nullptr, nullptr, 0));
        open_.push_back(pd);
        return pd;
    }
    static std::string Out(const std::string& name) {
        return Profile() + "/../protect-" + std::to_string(getpid()) + "-" + name + ".pdf";
    }
    // No policy of the two temporary names is in the store, nor in its file.
    static void NoTemporaryPolicyLeft() {
        for (const auto& [handler, name] : {std::pair{"Standard", kPasswordName},
                                            std::pair{"Orvane.RizOre", kCertificateName}}) {
            EXPECT_FALSE(SecPolicy_NameExists(SecPolicy_GetPolicyStore(), Atom(handler), T(name),
                                              nullptr))
                << name;
            EXPECT_FALSE(HoldsAnyForm(ReadAll(PolicyFilePath()), name)) << name;
        }
    }
    static ui::Script PasswordDialog(const std::string& password) {
        return ui::Script().Dialog("Password Security").Type(ItemRef::Code("upw_"), password).Press(
            ItemRef::Id(1));
    }
    std::unique_ptr<RecordingStore> recorder;
    ISecPolicyStore* oldStore = nullptr;
    ExportProtectionServices oldServices;
    std::vector<TarvPDDoc> open_;
};

// The temporary policy of each kind as the store receives it, key for key.  This host has no
// crypt handler "Orvane.RizOre" (the plug-in's is registered by its start-up), so applying the
// certificate policy fails: reported, removed, 0 and not certified.
TEST_F(ExportProtectionOverTheStore, TheTemporaryPolicyOfEachKind) {
    const struct {
        int32_t choice;
        const char* policy;
        int32_t result;
        std::vector<std::string> events;
        size_t reported;
    } cases[] = {
        {1, "SP_Name=PasswordEncryptForExportSecuritySettings;SP_Target=0;SP_Category=2;"
            "SP_Handler=Standard;SP_HandlerData={EncryptAttachmentsOnly=false;EncryptionMethod=7;"
            "KeyLength=32;NewOwnerPW=false;NewUserPW=true;PDPerms=3900;PlaintextMetadata=false;"
            "Revision=5;SavePasswords=false;Version=5;};SP_IsTemporary=true;",
         1, {"dialog", "certify and save"}, 0},
        {2, "SP_Name=CertificateEncryptForExportSecuritySettings;SP_Target=0;SP_Category=2;"
            "SP_Handler=Orvane.RizOre;SP_HandlerData={BatchParamsVersion=2;EncryptMetaData=true;"
            "EncryptionAlgorithm=2;Length=256;V=2;};SP_IsTemporary=true;",
         0, {"dialog"}, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.choice);
        gChoice = c.choice;
        recorder->given.clear();
        recorder->calls.clear();
        gEvents.clear();
        const size_t alerts = ui::Alerts().size();
        ui::SetScript(PasswordDialog("export-open-41").Alert(kNotApplied, true).Button(1));
        EXPECT_EQ(EncryptExportedSecuritySettings(Open()), c.result);
        ASSERT_EQ(recorder->given.size(), 1u);
        EXPECT_EQ(Listing(recorder->given[0]), c.policy);
        ASSERT_EQ(recorder->calls.size(), 3u);
        EXPECT_EQ(recorder->calls[0], "create");
        EXPECT_EQ(gEvents, c.events);
        EXPECT_EQ(ui::Alerts().size() - alerts, c.reported);
        NoTemporaryPolicyLeft();
    }
    EXPECT_TRUE(ui::Failures().empty());
}

// Password protection twice: each run encrypts the document with the password the handler
// asked for (revision 5 with method 7: R 6, AES-256), certifies it, and leaves no policy.
TEST_F(ExportProtectionOverTheStore, PasswordProtectionEncryptsTheDocumentAndLeavesNoPolicy) {
    gChoice = 1;
    for (const std::string password : {"export-open-42", "export-open-43"}) {
        SCOPED_TRACE(password);
        gEvents.clear();
        gSavedTo = Out(password);
        ui::SetScript(PasswordDialog(password));
        ASSERT_EQ(EncryptExportedSecuritySettings(Open()), 1) << ui::Transcript();
        EXPECT_EQ(gEvents, (std::vector<std::string>{"dialog", "certify and save"}));
        const auto shown =
            tarv::testing::Shell("qpdf --password=" + password + " --show-encryption " + gSavedTo);
        EXPECT_NE(shown.out.find("R = 6"), std::string::npos) << shown.out;
        EXPECT_NE(shown.out.find("AESv3"), std::string::npos) << shown.out;
        EXPECT_NE(tarv::testing::Shell("qpdf --password=wrong --check " + gSavedTo).status, 0);
        EXPECT_FALSE(HoldsAnyForm(ReadAll(gSavedTo), password));
        std::filesystem::remove(gSavedTo);
        NoTemporaryPolicyLeft();
        for (auto& e : std::filesystem::recursive_directory_iterator(Profile())) {
            if (!e.is_regular_file()) continue;
            EXPECT_FALSE(HoldsAnyForm(ReadAll(e.path()), password)) << e.path();
        }
    }
    EXPECT_TRUE(ui::Failures().empty());
}

// A stored policy of the handler and name (left by an earlier run) is replaced through its
// id, applied and removed.
TEST_F(ExportProtectionOverTheStore, AStoredPolicyOfTheNameIsReplacedAppliedAndRemoved) {
    CHxCab left = ExportProtectionPolicy(1);
    {
        CHxCab d = CHxCab::Borrow(secpolicy::SubCab(left, "SP_HandlerData"));
        d.PutInt("Revision", 3);
    }
    std::string id;
    SecPolicy_CreatePolicy(SecPolicy_GetPolicyStore(), left, &id);
    ASSERT_FALSE(id.empty());
    gChoice = 1;
    ui::SetScript(PasswordDialog("export-open-44"));
    EXPECT_EQ(EncryptExportedSecuritySettings(Open()), 1) << ui::Transcript();
    ASSERT_EQ(recorder->given.size(), 1u);
    EXPECT_EQ(secpolicy::StringOf(recorder->given[0], "SP_Id"), id);
    ASSERT_EQ(recorder->calls.size(), 3u);
    EXPECT_EQ(recorder->calls[0], "update " + id);
    // The store may give the replaced policy an id of its own: that one is applied and removed.
    const std::string applied = recorder->calls[1].substr(6, recorder->calls[1].size() - 6 - 3);
    EXPECT_EQ(recorder->calls[1], "apply " + applied + " ui");
    EXPECT_EQ(recorder->calls[2], "delete " + applied);
    NoTemporaryPolicyLeft();
}

// None touches no policy and only certifies; a cancelled dialog or an unknown answer does
// nothing; an apply the user cancels or that fails answers 0, without certifying, and still
// removes the policy.
TEST_F(ExportProtectionOverTheStore, NoneCancelAndFailures) {
    const struct {
        const char* name;
        int32_t choice;
        int32_t saveAnswer;
        bool cancelPassword;
        int32_t result;
        std::vector<std::string> events;
        size_t storeCalls;
        size_t reported;
    } cases[] = {
        {"none", 3, 1, false, 1, {"dialog", "certify and save"}, 0, 0},
        {"none, saving fails", 3, 0, false, 0, {"dialog", "certify and save"}, 0, 0},
        {"dialog cancelled", 0, 1, false, 0, {"dialog"}, 0, 0},
        {"unknown answer", 7, 1, false, 0, {"dialog"}, 0, 0},
        {"password dialog cancelled", 1, 1, true, 0, {"dialog"}, 3, 1},
        {"password, saving fails", 1, -1, false, 0, {"dialog", "certify and save"}, 3, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        gChoice = c.choice;
        gSaveAnswer = c.saveAnswer;
        gEvents.clear();
        recorder->calls.clear();
        ui::SetScript((c.cancelPassword
                           ? ui::Script().Dialog("Password Security").Press(ItemRef::Cancel())
                           : PasswordDialog("export-open-45"))
                          .Alert(kNotApplied, true)
                          .Button(1));
        const size_t alerts = ui::Alerts().size();
        EXPECT_EQ(EncryptExportedSecuritySettings(Open()), c.result);
        EXPECT_EQ(gEvents, c.events);
        EXPECT_EQ(recorder->calls.size(), c.storeCalls);
        EXPECT_EQ(ui::Alerts().size() - alerts, c.reported);
        NoTemporaryPolicyLeft();
    }
    EXPECT_TRUE(ui::Failures().empty());
    // Without a store the policy cannot be made: named in an alert, nothing applied.
    gChoice = 1;
    gEvents.clear();
    SetSecPolicyStore(nullptr);
    EXPECT_EQ(EncryptExportedSecuritySettings(Open()), 0);
    EXPECT_EQ(gEvents, (std::vector<std::string>{
                           "dialog", "alert IDS_ENCRYPT_SEC_SETTINGS_POLICY_CREATE_FAILED"}));
    SetSecPolicyStore(recorder.get());
}

} // namespace
