// A signing request over the form fixture's field "Sig1", signed by the test handler (another
// handler than this plug-in's: its one identity is the certificate it puts in the request).
#pragma once
#include "SigTestSupport.h"

#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/SigDict/SigningWorkflow.h"

#include "HostTestDialogs.h"
#include "HostTestUser.h"
#include "ToolkitSuites.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace signtest {

using namespace sigtest;
namespace ui = tarv::host::ui;

// Another handler's password callback as the tests install it: it records each call and
// answers 1 for the password it expects (or, without a cabinet, when that one came before).
struct PasswordLogin {
    void* engine = nullptr;
    void* document = nullptr;
    TarvCab cabinet = nullptr;
    TarvText text = nullptr;   // the text under "password"
    std::string password;      // its characters, UTF-8
    int32_t keys = 0;
    uint16_t flags = 0;
};
struct PasswordLogins {
    static PasswordLogins& Get() {
        static PasswordLogins logins;
        return logins;
    }
    static int32_t Record(void* engine, void* document, TarvCab parameters, uint16_t flags) {
        PasswordLogins& l = Get();
        PasswordLogin call{engine, document, parameters, nullptr, "", 0, flags};
        if (parameters) {
            CHxCab cab = CHxCab::Borrow(parameters);
            call.keys = cab.NumKeys();
            if (cab.GetType("password") == kTarvCabText) {
                call.text = cab.GetTextRef("password");
                call.password = Utf8(CHxText(call.text));
            }
            l.loggedIn = call.password == l.expected;
        }
        l.calls.push_back(call);
        return l.loggedIn ? 1 : 0;
    }
    void Install(TarvSecurityHandlerRec& rec, std::string password) {
        calls.clear();
        loggedIn = false;
        expected = std::move(password);
        rec.loginWithPassword = reinterpret_cast<TarvCallback>(&Record);
    }
    std::vector<PasswordLogin> calls;
    std::string expected;
    bool loggedIn = false;
};

class SigningTest : public SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        ResetToolkitSuites(); // the suites of this test's host
        doc = Open(Copy("form.pdf", "doc.pdf"));
        // Cabinets need the host, which the set-up starts.
        properties.emplace();
        certificates.emplace();
        options.emplace();
        appearanceOptions.emplace();
        certificates->PutBinary("0", handler->signerDer.data(),
                               static_cast<int32_t>(handler->signerDer.size()));
        ui::FailureHandler() = [](const std::string&) {};
    }
    void TearDown() override {
        ui::FailureHandler() = nullptr;
        properties.reset();
        certificates.reset();
        options.reset();
        appearanceOptions.reset();
        ResetToolkitSuites();
        SigTest::TearDown();
    }
    // A workflow over Sig1 (a certification with certify), visible or not.
    SigningWorkflow Workflow(uint16_t certify = 0, bool visible = false, int32_t level = -1) {
        CQelObj field = Field(doc, "Sig1");
        fieldRec = SignFieldRecord{field.Value(), field.Value(), certify, {}, level};
        request = SigningRequest{};
        request.size = sizeof(SigningRequest);
        request.signedObject = 1;
        request.properties = properties->Cab();
        request.certificates = certificates->Cab();
        request.options = options->Cab();
        appearance = SigningAppearanceRecord{appearanceOptions->Cab(), visible};
        return SigningWorkflow({doc.Doc(), &handler->rec, handler->rec.engine, &request,
                                &fieldRec, 1, &appearance});
    }
    static CRizOreGlobal& Prefs() { return *GetRizOreGlobal(); }
    static std::string Failures() {
        std::string all;
        for (auto& f : ui::Failures())
            all += f + "\n";
        return all;
    }

    CPDDoc doc;
    SignFieldRecord fieldRec{};
    SigningRequest request{};
    SigningAppearanceRecord appearance{};
    std::optional<CHxCab> properties, certificates, options, appearanceOptions;
};

} // namespace signtest
