// Protection of an exported settings document over doubles: the protection dialog
// (CRtkEncryptSecSettings answering 1, 2, 3 or cancel), the policy store and the signature
// plug-in's certify-and-save entry, each recording its calls.
#include "SectionTestSupport.h"

#include "MemorySecPolicyStore.h"

#include "RizOre/Settings/ExportProtection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settingstest;

int32_t gChoice = 0; // 0: cancel
std::vector<std::string> gEvents;
int32_t gSaveAnswer = 1;

class CRtkEncryptSecSettings : public IEncryptSecSettingsDialog {
public:
    bool Run() override {
        gEvents.push_back("dialog");
        return gChoice != 0;
    }
    int32_t Choice() override { return gChoice; }
};

class ExportProtection : public SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        gEvents.clear();
        gSaveAnswer = 1;
        oldStore = SetSecPolicyStore(&store);
        oldServices = SetExportProtectionServices(
            {[]() -> std::unique_ptr<IEncryptSecSettingsDialog> {
                 return std::make_unique<CRtkEncryptSecSettings>();
             },
             [](const char* name) { gEvents.push_back(std::string("alert ") + name); },
             [](TarvPDDoc) {
                 gEvents.push_back("certify and save");
                 return gSaveAnswer;
             }});
    }
    void TearDown() override {
        SetExportProtectionServices(oldServices);
        SetSecPolicyStore(oldStore);
        SectionTest::TearDown();
    }
    // The applied policy's keys with their values, in order.
    static std::string Listing(const CHxCab& cab, const std::string& indent = "") {
        std::string out;
        for (int32_t i = 0; i < cab.NumKeys(); ++i) {
            const char* k = cab.GetKeyAt(i);
            out += indent + k + "=";
            switch (cab.GetType(k)) {
            case 0: out += cab.GetBool(k, false) ? "true" : "false"; break;
            case 1: out += std::to_string(cab.GetInt(k, 0)); break;
            case 4: out += cab.GetString(k); break;
            case 5: out += TextAt(cab, k); break;
            case 2: {
                HxAtomSetting a;
                a.setValue(cab.GetAtom(k, 0xFFFF));
                out += U8(a.toText());
                break;
            }
            case 8: out += "{" + Listing(CopySubCab(cab, k)) + "}"; break;
            }
            out += ";";
        }
        return out;
    }
    MemorySecPolicyStore store;
    ISecPolicyStore* oldStore = nullptr;
    ExportProtectionServices oldServices;
};

TEST_F(ExportProtection, TheTemporaryPolicyOfEachKind) {
    const struct {
        int32_t choice;
        const char* policy;
    } cases[] = {
        {1, "SP_Name=PasswordEncryptForExportSecuritySettings;SP_Target=0;SP_Category=2;"
            "SP_Handler=Standard;SP_HandlerData={EncryptAttachmentsOnly=false;EncryptionMethod=7;"
            "KeyLength=32;NewOwnerPW=false;NewUserPW=true;PDPerms=3900;PlaintextMetadata=false;"
            "Revision=5;SavePasswords=false;Version=5;};SP_IsTemporary=true;SP_Id=SP1;"},
        {2, "SP_Name=CertificateEncryptForExportSecuritySettings;SP_Target=0;SP_Category=2;"
            "SP_Handler=Orvane.RizOre;SP_HandlerData={BatchParamsVersion=2;EncryptMetaData=true;"
            "EncryptionAlgorithm=2;Length=256;V=2;};SP_IsTemporary=true;SP_Id=SP2;"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.choice);
        gChoice = c.choice;
        gEvents.clear();
        store.applied.clear();
        EXPECT_EQ(EncryptExportedSecuritySettings(nullptr), 1);
        ASSERT_EQ(store.applied.size(), 1u);
        EXPECT_EQ(Listing(store.applied[0]), c.policy);
        EXPECT_TRUE(store.policies.empty()); // removed after use
        EXPECT_EQ(gEvents, (std::vector<std::string>{"dialog", "certify and save"}));
    }
}

TEST_F(ExportProtection, AStoredPolicyOfTheNameIsReplacedAppliedAndRemoved) {
    CHxCab left = ExportProtectionPolicy(1);
    std::string id;
    store.SecPolicy_CreatePolicy(left, &id);
    store.calls.clear();
    gChoice = 1;
    EXPECT_EQ(EncryptExportedSecuritySettings(nullptr), 1);
    EXPECT_EQ(store.calls, (std::vector<std::string>{"update " + id, "apply " + id + " ui",
                                                     "delete " + id}));
    EXPECT_TRUE(store.policies.empty());
}

TEST_F(ExportProtection, NoneCancelAndFailures) {
    // None touches no policy and only certifies; cancel and unknown answers do nothing.
    const struct {
        int32_t choice;
        bool failApply;
        int32_t saveAnswer;
        int32_t result;
        std::vector<std::string> events;
        size_t storeCalls;
    } cases[] = {
        {3, false, 1, 1, {"dialog", "certify and save"}, 0},
        {3, false, 0, 0, {"dialog", "certify and save"}, 0},
        {0, false, 1, 0, {"dialog"}, 0},
        {7, false, 1, 0, {"dialog"}, 0},
        {1, true, 1, 0, {"dialog"}, 3}, // created, applied (failing, reported), deleted
        {2, false, -1, 0, {"dialog", "certify and save"}, 3},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.choice) + (c.failApply ? " failing" : ""));
        gChoice = c.choice;
        gSaveAnswer = c.saveAnswer;
        gEvents.clear();
        store.calls.clear();
        store.failApply = c.failApply;
        EXPECT_EQ(EncryptExportedSecuritySettings(nullptr), c.result);
        EXPECT_EQ(gEvents, c.events);
        EXPECT_EQ(store.calls.size(), c.storeCalls);
        EXPECT_TRUE(store.policies.empty());
    }
    // A policy that cannot be made is named in an alert, and nothing is applied.
    gChoice = 1;
    gEvents.clear();
    store.calls.clear();
    SetSecPolicyStore(nullptr);
    EXPECT_EQ(EncryptExportedSecuritySettings(nullptr), 0);
    EXPECT_EQ(gEvents, (std::vector<std::string>{
                           "dialog", "alert IDS_ENCRYPT_SEC_SETTINGS_POLICY_CREATE_FAILED"}));
    SetSecPolicyStore(&store);
}

} // namespace
