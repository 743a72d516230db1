// The wizard's tests: an engine with its providers and a scripted user with the dialog
// toolkit's tables of each test's host, and what a kept picture shows of an item.
#pragma once
#include "EngineTestSupport.h"

#include "SecretForms.h"
#include "ToolkitSuites.h"

#include <HostTestCore.h>
#include <HostTestUser.h>

#include <string>

namespace wizardtest {

namespace ui = tarv::host::ui;

// The part of a picture that draws the item (up to the next item); empty when it is not shown.
inline std::string ItemIn(const std::string& svg, const std::string& code) {
    const std::string key = "data-id=\"&apos;" + code + "&apos;\"";
    const size_t at = svg.find(key);
    if (at == std::string::npos) return "";
    const size_t next = svg.find("<g class=\"item\"", at);
    return svg.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

// Ticks the new self-signed ID, fills the identity (the key entry chosen unless -1), then the
// file and password.
inline ui::Script SelfSigned(const std::string& path, const std::string& password,
                      const std::string& confirmation, int key = 1) {
    ui::Script s;
    s.Dialog("#20142")
        .Tick(ui::ItemRef::Code("_ss_"))
        .Press(ui::ItemRef::Code("wzNX"))
        .Type(ui::ItemRef::Code("Name"), "Ann. Lee/Co")
        .Type(ui::ItemRef::Code("Emal"), "ann@example.com");
    if (key >= 0) s.SelectIndex(ui::ItemRef::Code("KeyA"), key);
    s.Press(ui::ItemRef::Code("wzNX"))
        .Type(ui::ItemRef::Code("path"), path)
        .Type(ui::ItemRef::Code("pwd_"), password)
        .Type(ui::ItemRef::Code("cpet"), confirmation)
        .Press(ui::ItemRef::Code("wzNX"));
    return s;
}

class WizardTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ResetToolkitSuites();
        ui::FailureHandler() = [](const std::string&) {};
    }
    void TearDown() override {
        ui::FailureHandler() = nullptr;
        ResetToolkitSuites();
        EngineTest::TearDown();
    }
    static std::string Failures() {
        std::string all;
        for (const std::string& f : ui::Failures())
            all += f + "\n";
        return all;
    }
    // The host's calls (recorded from here on) and the pictures kept that hold one of the
    // typed secrets, "" for none.
    static void RecordCalls() { tarv::host::Host::Get().RecordCalls(true); }
    static std::string SecretsSeen(std::initializer_list<const char*> secrets) {
        std::string found;
        for (const char* secret : secrets) {
            for (const auto& call : tarv::host::Host::Get().Calls())
                if (secretforms::Holds(call.args, secret))
                    found += std::string(secret) + " in a call to " + call.table + " " +
                             std::to_string(call.entry) + "\n";
            for (const ui::Snapshot& shot : ui::Snapshots())
                if (secretforms::Holds(shot.svg, secret))
                    found += std::string(secret) + " in a picture\n";
        }
        return found;
    }
};

} // namespace wizardtest
