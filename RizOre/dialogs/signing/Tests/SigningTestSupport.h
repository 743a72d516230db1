// A signing request over the form fixture's field "Sig1", signed by the test handler (another
// handler than this plug-in's: its one identity is the certificate it puts in the request).
#pragma once
#include "SigTestSupport.h"

#include "RizOre/CRizOreGlobal.h"
#include "RizOre/SigningWorkflow.h"

#include "HostTestDialogs.h"
#include "HostTestUser.h"
#include "ToolkitSuites.h"

#include <cstring>
#include <optional>

namespace signtest {

using namespace sigtest;
namespace ui = tarv::host::ui;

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
