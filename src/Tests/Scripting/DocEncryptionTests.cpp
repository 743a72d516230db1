// The documents' encryption methods against a recording double of the certificate-security
// layer: the checks before the arguments are read, the cipher and key-length choice, the
// group counts and the codes the script sees.
#include "CPDDoc.h"
#include "CHxPathName.h"
#include "KsDocEncryption.h"
#include "KsErrors.h"
#include "KsRecipients.h"
#include "ScriptTestSupport.h"

#include <TarvCryptDocHFT.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Recording : IKsDocEncryption {
    bool valid = true;
    bool repeatedName = false; // the filter's name is in the security already
    std::vector<std::string> calls;

    bool GroupsValid(const StructureParser::IParser&) override {
        calls.push_back("valid?");
        return valid;
    }
    void EncryptForRecipients(TarvPDDoc, const StructureParser::IParser&, bool metadata,
                              int32_t cipher) override {
        calls.push_back("document " + std::to_string(cipher) + (metadata ? " metadata" : ""));
    }
    void AddRecipientListCryptFilter(TarvPDDoc, TarvAtom filter, const StructureParser::IParser&,
                                     int32_t cipher, int32_t keyLength) override {
        if (repeatedName) throw KsErrorException(kTarvKsScriptBadArg);
        const char* name =
            HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(filter);
        calls.push_back(std::string("filter ") + name + " " + std::to_string(cipher) + " " +
                        std::to_string(keyLength));
    }
};

class DocEncryption : public scripting::ScriptHost {
protected:
    void SetUp() override {
        ScriptHost::SetUp();
        std::filesystem::create_directories(profile_ + "/docs");
        std::filesystem::copy_file(lifecycle::TestsDir() + "/testdata/nulls/null-key.pdf",
                                   profile_ + "/docs/doc.pdf");
        doc_.Open(CHxPathName((profile_ + "/docs/doc.pdf").c_str(), true), 0, nullptr);
        old_ = SetKsDocEncryption(&layer_);
    }
    void TearDown() override {
        SetKsDocEncryption(old_);
        doc_.Close();
        ScriptHost::TearDown();
    }
    tarv::host::script::ScriptOutcome Run(const std::string& js, const char* type = "Console",
                                          const char* name = "Exec") {
        printed_.clear();
        layer_.calls.clear();
        return tarv::host::script::RunScript(js, "t.js", doc_.Doc(), type, name);
    }
    Recording layer_;
    IKsDocEncryption* old_ = nullptr;
    CPDDoc doc_;
};

TEST_F(DocEncryption, CipherChoicesAndGroupCountsReachTheLayer) {
    const char* g = "{userEntities: [{}]}";
    struct Case {
        std::string script;
        uint32_t code; // 0: the script ends
        std::vector<std::string> calls;
    } cases[] = {
        {std::string("this.encryptForRecipients({oGroups: [") + g + "]})", 0,
         {"valid?", "document 0 metadata"}},
        {std::string("this.encryptForRecipients({oGroups: [") + g + ", " + g +
             "], bMetaData: false, cEncryptionAlgorithm: 'AES'})",
         0,
         {"valid?", "document 1"}},
        {std::string("this.encryptForRecipients({oGroups: ") + g +
             ", cEncryptionAlgorithm: 'AES256'})",
         0,
         {"valid?", "document 2 metadata"}},
        {std::string("this.encryptForRecipients({oGroups: [") + g +
             "], cEncryptionAlgorithm: 'aes'})",
         0,
         {"valid?", "document 0 metadata"}},
        {"this.encryptForRecipients({oGroups: []})", kTarvKsScriptBadArg, {}},
        {"this.encryptForRecipients({bMetaData: true})", kTarvKsScriptMissingArg, {}},
        {std::string("this.addRecipientListCryptFilter('Mine', [") + g + "], 'AES256')", 0,
         {"valid?", "filter Mine 2 32"}},
        {std::string("this.addRecipientListCryptFilter('Mine', ") + g + ", 'AES')", 0,
         {"valid?", "filter Mine 1 16"}},
        {std::string("this.addRecipientListCryptFilter('Rc4', [") + g + "], 'Aes')", 0,
         {"valid?", "filter Rc4 0 16"}}, // the host's RC4 key length
        {std::string("this.addRecipientListCryptFilter('Two', [") + g + ", " + g + "])",
         kTarvKsScriptBadArg,
         {}},
        {"this.addRecipientListCryptFilter('None', [])", kTarvKsScriptBadArg, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto out = Run(c.script);
        EXPECT_EQ(out.ok, c.code == 0) << out.text;
        EXPECT_EQ(out.code, c.code) << out.text;
        EXPECT_EQ(layer_.calls, c.calls);
    }
}

TEST_F(DocEncryption, RefusalsComeBeforeTheLayerIsAsked) {
    const std::string add = "this.addRecipientListCryptFilter('F', [{userEntities: [{}]}])";
    const std::string all = "this.encryptForRecipients({oGroups: [{userEntities: [{}]}]})";
    // Page and field events: refused before the (missing) arguments are read.
    for (const char* js : {"this.encryptForRecipients()", "this.addRecipientListCryptFilter()"})
        for (auto [type, name] : {std::pair{"Page", "Open"}, std::pair{"Field", "Mouse Up"}}) {
            SCOPED_TRACE(std::string(js) + " " + type);
            auto out = Run(js, type, name);
            EXPECT_EQ(out.code, kTarvKsScriptNotAllowed) << out.text;
        }
    EXPECT_EQ(Run(all, "Batch", "Exec").code, 0u);

    // Invalid groups: the plug-in's general error for the document, 5 for a filter.
    layer_.valid = false;
    EXPECT_EQ(Run(all).code, kTarvKsScriptGeneral);
    EXPECT_EQ(layer_.calls, std::vector<std::string>{"valid?"});
    EXPECT_EQ(Run(add).code, kTarvKsScriptBadArg);
    layer_.valid = true;
    // A name the security has already.
    layer_.repeatedName = true;
    EXPECT_EQ(Run(add).code, kTarvKsScriptBadArg);
    layer_.repeatedName = false;

    // The host refuses changing the document's security.
    tarv::host::pdf::RefusePermission(doc_.Doc(), TarvPerm::kDocument, TarvPerm::kChangeSecurity,
                                      1);
    EXPECT_EQ(Run(all).code, kTarvKsScriptNotAllowed);
    EXPECT_TRUE(layer_.calls.empty());
    tarv::host::pdf::RefusePermission(doc_.Doc(), TarvPerm::kDocument, TarvPerm::kChangeSecurity,
                                      0);
    // Without the layer the method is unavailable.
    SetKsDocEncryption(nullptr);
    EXPECT_EQ(Run(all).code, kTarvKsScriptUnavailable);
    SetKsDocEncryption(&layer_);
    // A document object marked dead.
    TarvKsObject self = HostEntry<TarvKs::DocObjectProc>(gKsHFT, TarvKs::kDocObject)(doc_.Doc());
    HostEntry<TarvKs::SetPrivateProc>(gKsHFT, TarvKs::kSetPrivate)(self, "Dead",
                                                                    reinterpret_cast<void*>(1));
    EXPECT_EQ(Run(add).code, kTarvKsScriptDead);
    EXPECT_TRUE(layer_.calls.empty());
}

// encryptUsingPolicy over the policy layer's stand-in, which records what it is asked.
TEST_F(DocEncryption, APolicyIsAppliedByItsIdWithTheGroupsAndTheEngine) {
    KsPolicyStandIn& policies = KsPolicyStandInServices();
    policies.Reset();
    CHxCab stored;
    stored.PutString("SP_Id", "p1");
    CHxText title = KsText("Doc Cert");
    stored.PutText("SP_Name", title.Text());
    stored.PutAtom("SP_Handler", HostAtom("Orvane.RizOre"));
    stored.PutInt("SP_Target", 0);
    policies.policies.push_back(stored);
    const std::string show = "console.println(r.errorCode + ' ' + r.policyApplied.policyId + ' ' +"
                             " r.policyApplied.name + ' ' + (r.unknownRecipients === undefined));";
    struct Case {
        std::string script;
        uint32_t code;
        std::string printed, call; // call: what the stand-in was asked, "" for nothing
    } cases[] = {
        {"var r = this.encryptUsingPolicy({oPolicy: {policyId: 'p1'}});" + show, 0,
         "0 p1 Doc Cert true\n", "SecPolicy_ApplyPolicy p1 doc"},
        {"var r = this.encryptUsingPolicy({oPolicy: security.getSecurityPolicies()[0],"
         " oGroups: {a: 'x'}, bUI: true});" + show,
         0, "0 p1 Doc Cert true\n", "SecPolicy_ApplyPolicy p1 doc ui {a='x'}"},
        {"this.encryptUsingPolicy({oPolicy: {policyId: 'p1'}, oHandler: {}})", kTarvKsScriptBadArg,
         "", ""},
        {"this.encryptUsingPolicy({oPolicy: {id: 'p1'}})", kTarvKsScriptBadArg, "", ""},
        {"this.encryptUsingPolicy({oPolicy: {policyId: 'nope'}})", kTarvKsScriptGeneral, "",
         "SecPolicy_ApplyPolicy nope doc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        policies.calls.clear();
        auto out = Run(c.script);
        EXPECT_EQ(out.code, c.code) << out.text;
        EXPECT_EQ(printed_, c.printed);
        std::string last;
        for (const std::string& call : policies.calls)
            if (call.rfind("SecPolicy_ApplyPolicy", 0) == 0) last = call;
        EXPECT_EQ(last, c.call);
    }
    // A handler object passes its engine; unknown recipients come back as an object.
    policies.calls.clear();
    policies.unknownRecipients.PutBool("bob", true);
    auto out = Run("var r = this.encryptUsingPolicy({oPolicy: {policyId: 'p1'},"
                   " oHandler: security.getHandler('Orvane.Qvkline', true)});"
                   "console.println(r.unknownRecipients.bob);");
    EXPECT_TRUE(out.ok) << out.text;
    EXPECT_EQ(printed_, "true\n");
    ASSERT_FALSE(policies.calls.empty());
    EXPECT_EQ(policies.calls.back(), "SecPolicy_ApplyPolicy p1 doc engine");
    // A page event is refused before anything is read.
    policies.calls.clear();
    EXPECT_EQ(Run("this.encryptUsingPolicy()", "Page", "Open").code, kTarvKsScriptNotAllowed);
    EXPECT_TRUE(policies.calls.empty());
    policies.Reset(); // its cabinets go before the host does
}

} // namespace
