// The "FDF" objects' methods over an FDF the host hands to a script: what they change, the
// events they refuse (11, nothing changed) and an object whose FDF closed (13).
#include "CFDF.h"
#include "CQelDoc.h"
#include "HostTestScript.h"
#include "KsValues.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using scripting::ScriptHost;

class FDFObject : public ScriptHost {
protected:
    void SetUp() override {
        ScriptHost::SetUp();
        doc_.Create(0);
        tarv::host::script::SetGlobalObject("fdf", tarv::host::script::FDFObject(doc_.Doc()));
    }
    void TearDown() override {
        if (!doc_.IsEmpty()) Close();
        ScriptHost::TearDown();
    }
    void Close() {
        tarv::host::script::FDFClosing(doc_.Doc());
        doc_.Close();
    }
    std::string RequestEMail() {
        CFDF read(doc_.Doc());
        CHxText email = read.GetRequestEMail();
        return email.Text() ? KsUtf8(email) : std::string("none");
    }

    CQelDoc doc_;
};

TEST_F(FDFObject, ARequestIsWrittenOnlyInBatchAndConsoleEvents) {
    EXPECT_EQ(Print("fdf.addRequest('CMS', 'mailto:a@example.org')"), "true");
    EXPECT_EQ(RequestEMail(), "a@example.org");
    const struct {
        const char *type, *name;
        uint32_t code;
    } events[] = {{"Batch", "Exec", 0},
                  {"Console", "Exec", 0},
                  {"Page", "Open", 11},
                  {"Doc", "Open", 11},
                  {"App", "Init", 11}};
    for (const auto& e : events) {
        SCOPED_TRACE(std::string(e.type) + ":" + e.name);
        const std::string to = std::string(e.type) + "@example.org";
        for (const std::string& call : {"fdf.addRequest('CMS', 'mailto:" + to + "')",
                                        std::string("fdf.addContact({oEntity: {EMail: 'x'}})")}) {
            auto outcome = Js(call, e.type, e.name);
            EXPECT_EQ(outcome.ok, e.code == 0) << call << ": " << outcome.text;
            EXPECT_EQ(outcome.code, e.code) << call;
        }
        EXPECT_EQ(RequestEMail(), e.code ? "Console@example.org" : to)
            << "a refusal changes nothing";
    }
}

TEST_F(FDFObject, AnObjectWhoseFDFClosedRaisesThirteen) {
    Close();
    for (const char* call : {"fdf.addRequest('CMS', 'mailto:a@example.org')",
                             "fdf.addContact({oEntity: {EMail: 'a@example.org'}})"}) {
        auto outcome = Js(call, "Batch", "Exec");
        EXPECT_FALSE(outcome.ok) << call;
        EXPECT_EQ(outcome.code, 13u) << call << ": " << outcome.text;
    }
}

} // namespace
