// security.chooseRecipientsDialog, getSecurityPolicies and chooseSecurityPolicy from real
// JavaScript, over the recording stand-in of the security-policy layer.
#include "HostAccess.h"
#include "KsRecipients.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scripting::ScriptHost;

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "|") + l;
    return out;
}

class RecipientPolicy : public ScriptHost {
protected:
    void SetUp() override {
        ScriptHost::SetUp();
        standIn().Reset();
        AddPolicy("p1", "Doc Cert", "Orvane.RizOre", 0, true);
        AddPolicy("p2", "Attach Pw", "Standard", 1, false);
        AddPolicy("p3", "Kvt", "Orvane.Kvt", -2, false); // stored without a target
    }
    void TearDown() override {
        standIn().Reset(); // its cabinets go before the host does
        ScriptHost::TearDown();
    }
    static KsPolicyStandIn& standIn() { return KsPolicyStandInServices(); }

    void AddPolicy(const char* id, const char* name, const char* handler, int32_t target,
                   bool favorite) {
        CHxCab p;
        p.PutString("SP_Id", id);
        CHxText text = KsText(name);
        p.PutText("SP_Name", text.Text());
        p.PutAtom("SP_Handler", HostAtom(handler));
        if (target >= -1) p.PutInt("SP_Target", target);
        p.PutBool("SP_IsFavorite", favorite);
        standIn().policies.push_back(p);
    }

    // Runs the script; what it printed (last line ending dropped), or "error N".
    std::string Outcome(const std::string& script, const char* type = "Console",
                        const char* name = "Exec") {
        auto outcome = Js(script, type, name);
        if (!outcome.ok) return "error " + std::to_string(outcome.code);
        std::string s = printed_;
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
};

TEST_F(RecipientPolicy, PolicyListsFollowTheFilterTheOptionsMake) {
    struct Case {
        const char* args;
        const char* listed; // policyId:handler:target of each policy listed
        const char* filter; // what the policy manager was asked
    };
    const Case cases[] = {
        {"", "p1:Orvane.Qvkline:document,p2:Orvane.Standard:attachments,p3:Orvane.Kvt:document",
         "{}"},
        {"{oOptions: {cTarget: 'attachments'}}", "p2:Orvane.Standard:attachments", "{SP_Target=1}"},
        {"{oOptions: {cTarget: 'Document'}}", "", "{SP_Target=-1}"},
        {"{oOptions: {cHandler: 'Orvane.Qvkline'}}", "p1:Orvane.Qvkline:document",
         "{SP_Handler=Orvane.RizOre}"},
        {"{oOptions: {cHandler: 'Orvane.Standard'}}", "p2:Orvane.Standard:attachments",
         "{SP_Handler=Standard}"},
        {"{oOptions: {cHandler: 'Orvane.RizOre'}}", "", "{SP_Handler=null-atom}"},
        {"{oOptions: {cHandler: 'Orvane.Kvt', cTarget: 'document'}}", "p3:Orvane.Kvt:document",
         "{SP_Handler=Orvane.Kvt SP_Target=0}"},
        {"{oOptions: {bFavorites: true}}", "p1:Orvane.Qvkline:document", "{SP_IsFavorite=true}"},
        {"{oOptions: {bFavorites: false, cTarget: 'attachments'}}",
         "p2:Orvane.Standard:attachments", "{SP_IsFavorite=false SP_Target=1}"},
        // Options given positionally, or not as an object, are not read.
        {"{cTarget: 'attachments'}",
         "p1:Orvane.Qvkline:document,p2:Orvane.Standard:attachments,p3:Orvane.Kvt:document", "{}"},
        {"{oOptions: 'attachments'}",
         "p1:Orvane.Qvkline:document,p2:Orvane.Standard:attachments,p3:Orvane.Kvt:document", "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        standIn().calls.clear();
        EXPECT_EQ(Outcome(std::string("var l = security.getSecurityPolicies(") + c.args +
                          "); console.println(Array.isArray(l) + ' ' + l.map(function (p) {"
                          " return p.policyId + ':' + p.handler + ':' + p.target; }).join());"),
                  std::string("true ") + c.listed);
        EXPECT_EQ(Joined(standIn().calls), std::string("SecPolicy_PoliciesMatching ") + c.filter);
    }
}

TEST_F(RecipientPolicy, TheChosenPolicyComesBackAsASecurityPolicyObject) {
    struct Case {
        const char* chosen; // the chooser's pick
        const char* args;
        const char* printed;
        const char* calls;
    };
    const Case cases[] = {
        {"", "", "true", "SecPolicy_ChoosePolicy {}"},
        {"p2", "{oOptions: {cTarget: 'attachments'}}",
         "p2 Attach Pw attachments Orvane.Standard SecurityPolicy",
         "SecPolicy_ChoosePolicy {SP_Target=1}|SecPolicy_PolicyById p2 2"},
        {"p1", "{oOptions: {cHandler: 'Orvane.Qvkline', bFavorites: true}}",
         "p1 Doc Cert document Orvane.Qvkline SecurityPolicy",
         "SecPolicy_ChoosePolicy {SP_IsFavorite=true SP_Handler=Orvane.RizOre}|"
         "SecPolicy_PolicyById p1 2"},
        // A pick the store no longer holds: the store's error reaches the script.
        {"gone", "", "error 14", "SecPolicy_ChoosePolicy {}|SecPolicy_PolicyById gone 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        standIn().calls.clear();
        standIn().chosen = c.chosen;
        EXPECT_EQ(Outcome(std::string("var p = security.chooseSecurityPolicy(") + c.args +
                          "); console.println(p === undefined ? 'true' : [p.policyId, p.name,"
                          " p.target, p.handler, String(p).split(' ')[1]].join(' '));"),
                  c.printed);
        EXPECT_EQ(Joined(standIn().calls), c.calls);
    }
}

TEST_F(RecipientPolicy, RecipientGroupsComeBackInTheFormTheEncryptionMethodsRead) {
    static TarvSecurityHandlerRec handler{};
    const std::string own =
        R"({"userEntities":[{"fullName":"Own Certificates"}],"permissions":{"allowAll":true}})";
    const std::string alice =
        R"({"userEntities":[{"fullName":"Alice"}],"permissions":{"allowAll":false}})";
    struct Case {
        const char* args;
        bool ownGroup; // an own-certificate group can be made
        bool confirm;  // the user's answer in the picker
        std::string printed;
        const char* calls;
    };
    const Case cases[] = {
        {"", false, false, "undefined", "NewRecipientGroupList|RunRecipientPicker 0 {}"},
        {"", false, true, "[" + alice + "]", "NewRecipientGroupList|RunRecipientPicker 0 {}"},
        {"{cTitle: 'Pick', bRequireEmail: true, bAllowPermGroups: false}", false, true,
         "[" + alice + "]",
         "NewRecipientGroupList|RunRecipientPicker 0 {cTitle='Pick' bRequireEmail=true "
         "bAllowPermGroups=false}"},
        {"'positional'", false, true, "[" + alice + "]",
         "NewRecipientGroupList|RunRecipientPicker 0 {}"},
        {"{bUserCert: true}", true, true, "[" + own + "," + alice + "]",
         "NewRecipientGroupList|ChooseSecurityHandler docEncrypt Handlers:PrivKey 1402|"
         "MakeOwnCertRecipientGroup handler 1|RunRecipientPicker 1 {bUserCert=true}"},
        {"{bUserCert: true}", true, false, "undefined",
         "NewRecipientGroupList|ChooseSecurityHandler docEncrypt Handlers:PrivKey 1402|"
         "MakeOwnCertRecipientGroup handler 1|RunRecipientPicker 1 {bUserCert=true}"},
        // No own group: the call ends without the picker and without an error.
        {"{bUserCert: true}", false, true, "undefined",
         "NewRecipientGroupList|ChooseSecurityHandler docEncrypt Handlers:PrivKey 1402|"
         "MakeOwnCertRecipientGroup handler 1"},
        {"{bUserCert: false}", true, true, "[" + alice + "]",
         "NewRecipientGroupList|RunRecipientPicker 0 {bUserCert=false}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        standIn().Reset();
        standIn().handler = &handler;
        standIn().ownGroup = c.ownGroup;
        standIn().confirm = c.confirm;
        standIn().picked = {{"Alice", false}};
        EXPECT_EQ(Outcome(std::string("var r = security.chooseRecipientsDialog(") + c.args +
                          "); console.println(r === undefined ? 'undefined' : JSON.stringify(r));"),
                  c.printed);
        EXPECT_EQ(Joined(standIn().calls), c.calls);
    }
}

TEST_F(RecipientPolicy, EventsOutsideEachMethodsTableRaiseElevenBeforeTheArgumentsAreRead) {
    // Options whose reading throws show the event check comes first.
    const std::string throwing = "({get oOptions() { throw new Error('read'); },"
                                 " get bUserCert() { throw new Error('read'); }})";
    struct Case {
        const char* method;
        const char* type;
        const char* name;
        bool allowed;
    };
    const Case cases[] = {
        {"getSecurityPolicies", "Batch", "Exec", true},
        {"getSecurityPolicies", "App", "Init", true},
        {"getSecurityPolicies", "Field", "Mouse Up", false},
        {"getSecurityPolicies", "Page", "Open", false},
        {"chooseSecurityPolicy", "App", "Init", true},
        {"chooseSecurityPolicy", "Batch", "Exec", false},
        {"chooseSecurityPolicy", "Field", "Mouse Up", false},
        {"chooseRecipientsDialog", "App", "Init", true},
        {"chooseRecipientsDialog", "Batch", "Exec", false},
        {"chooseRecipientsDialog", "Doc", "Open", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.type + ":" + c.name);
        standIn().calls.clear();
        if (c.allowed) {
            EXPECT_EQ(Outcome(std::string("security.") + c.method + "(); console.println('ran')",
                              c.type, c.name),
                      "ran");
            EXPECT_FALSE(standIn().calls.empty());
            // Inside an allowed event the throwing options do get read.
            EXPECT_EQ(Outcome(std::string("security.") + c.method + "(" + throwing + ")", c.type,
                              c.name),
                      "error 14");
        } else {
            EXPECT_EQ(Outcome(std::string("security.") + c.method + "(" + throwing + ")", c.type,
                              c.name),
                      "error 11");
            EXPECT_TRUE(standIn().calls.empty()) << Joined(standIn().calls);
        }
    }
}

TEST_F(RecipientPolicy, ArgumentsThatCannotBecomeACabinetRaiseFourteenAndNothingRuns) {
    for (const char* method : {"getSecurityPolicies", "chooseSecurityPolicy",
                               "chooseRecipientsDialog"}) {
        SCOPED_TRACE(method);
        standIn().calls.clear();
        EXPECT_EQ(Outcome(std::string("var o = {}; o.self = o; security.") + method +
                          "({oOptions: o, cTitle: o})"),
                  "error 14");
        EXPECT_TRUE(standIn().calls.empty()) << Joined(standIn().calls);
    }
}

class DeadRecipientPolicy : public RecipientPolicy {
protected:
    void SetUp() override {
        scripting::MarkSecurityDead() = true;
        RecipientPolicy::SetUp();
    }
};

TEST_F(DeadRecipientPolicy, MethodsOfADeadSecurityObjectRaiseThirteen) {
    for (const char* method : {"getSecurityPolicies", "chooseSecurityPolicy",
                               "chooseRecipientsDialog"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(Outcome(std::string("security.") + method + "()"), "error 13");
        // The event check still comes first.
        EXPECT_EQ(Outcome(std::string("security.") + method + "()", "Page", "Open"), "error 11");
    }
    EXPECT_TRUE(standIn().calls.empty()) << Joined(standIn().calls);
}

} // namespace
