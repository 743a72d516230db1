// The sub-plug-in's start-up and unload as the host runs them: the handlers registered, the
// "SecurityDMB" command type that does nothing and reports done, and its properties (the name
// and the security description as the viewer gives them, the icon).
#include "PolicyTestSupport.h"

#include "SecPolicy/SecPolicyStartup.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "SecPolicyText.h"

#include <TarvCommands.h>
#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>

namespace {

using namespace policytest;
namespace C = TarvCommands;

// F appears only as the return type, so the caller has to spell it out and pair it with the right
// selector n; the entry is called through whatever signature F names.
template <class F> F Ui(unsigned n) {
    return HostEntry<F>(gTarvViewUserInterfaceHFT, n);
}

// SetUp boots the host before initialising the plug-in, so a test body starts with a fresh
// start-up. If the ASSERT there fails, the body is skipped but TearDown still runs.
class SubPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::testing::BootHost();
        ASSERT_EQ(SecPolicy_Init(), 1);
    }
    void TearDown() override { EXPECT_EQ(SecPolicy_Unload(), 1); }
    // The command's properties.
    CHxCab Props(TarvCommand cmd) {
        // The cab has to exist before the call, because the command writes its properties into the
        // cab it is handed. The outer parentheses keep the comma expression one macro argument,
        // and the 0 gives the call a value.
        CHxCab props;
        props.EnsureCab();
        HX_HOST_CALL("test", (Ui<C::SetCabProc>(C::kGetProps)(cmd, props.Cab()), 0));
        return props;
    }
};

TEST_F(SubPlugin, StartUpRegistersTheHandlersAndTheMessageBarCommand) {
    CSecPolicyStore& store = SecPolicy_GetPolicyStore();
    EXPECT_EQ(store.handlers.size(), 3u);
    EXPECT_TRUE(store.notLoaded); // nothing is read at start-up
    TarvCommand cmd = HX_HOST_CALL("test", Ui<C::NewProc>(C::kNew)(secpolicy::Atom("SecurityDMB")));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(HX_HOST_CALL("test", Ui<C::RunProc>(C::kRun)(cmd)), kTarvCommandDone);
    CHxCab props = Props(cmd);
    // The fallbacks passed to these getters differ from the expected values, so a missing key
    // fails the check instead of passing by default.
    EXPECT_TRUE(props.GetBool("IsMDCEItem", false));
    EXPECT_FALSE(props.GetBool("CanBatch", true));
    EXPECT_EQ(props.GetInt("MDCE:Priority", 0), 0x60001);
    EXPECT_FALSE(props.GetBool("MDCE:Active", true)); // no document
    EXPECT_EQ(secpolicy::Utf8Of(CHxText(props.GetTextRef("MDCE:Name"))), "SecurityDMB");
    EXPECT_NE(HostEntry<TarvCabEntry::GetPointerProc>(gHxExtraHFT, TarvCabEntry::kGetPointer)(
                  props.Cab(), "MDCE:Icon", "WyIcon"),
              nullptr);
    EXPECT_FALSE(props.HasKey("MDCE:Description")) << "only a command with a document";

    // Parameters go into the command's own "Params".
    CHxCab given;
    given.PutInt("k", 7);
    HX_HOST_CALL("test", (Ui<C::SetCabProc>(C::kSetParams)(cmd, given.Cab()), 0));
    CHxCab back;
    // The stale key shows that kGetParams replaces what the cab held: merging would return k = 7
    // but leave stale behind.
    back.PutInt("stale", 1);
    HX_HOST_CALL("test", (Ui<C::SetCabProc>(C::kGetParams)(cmd, back.Cab()), 0));
    EXPECT_EQ(back.GetInt("k", 0), 7);
    EXPECT_FALSE(back.HasKey("stale"));

    // An unencrypted document: not active.
    const std::string fixture =
        (std::filesystem::path(__FILE__).parent_path() / "../../host/tests/testdata/secure-plain.pdf")
            .string();
    // The lambda is invoked on the spot, so that making the path and opening the document both
    // happen inside one host call.
    TarvPDDoc doc = HX_HOST_CALL("test", [&] {
        TarvPath path = HostEntry<TarvFiles::MakePathProc>(gTarvSupportHFT, TarvFiles::kMakePath)(
            nullptr, HostAtom("Cstring"), fixture.c_str(), nullptr);
        return HostEntry<TarvPDModel::OpenDocProc>(gPDModelHFT, TarvPDModel::kOpenDoc)(
            path, nullptr, nullptr, 0);
    }());
    CHxCab inputs;
    HX_HOST_CALL("test", (HostEntry<TarvCabEntry::PutPointerProc>(gHxExtraHFT,
                                                                  TarvCabEntry::kPutPointer)(
                              inputs.Cab() ? inputs.Cab() : (inputs.EnsureCab(), inputs.Cab()),
                              "PDDoc", "PDDoc", doc, nullptr),
                          0));
    HX_HOST_CALL("test", (Ui<C::SetCabProc>(C::kSetInputs)(cmd, inputs.Cab()), 0));
    CHxCab withDoc = Props(cmd);
    // Active was already false without a document, so it is the description, absent before, that
    // shows the document reached the command.
    EXPECT_FALSE(withDoc.GetBool("MDCE:Active", true));
    EXPECT_EQ(secpolicy::Utf8Of(CHxText(withDoc.GetTextRef("MDCE:Description"))), "No Security");
    // The command goes first, since its inputs still refer to the document closed next.
    HX_HOST_CALL("test", (Ui<C::DestroyProc>(C::kDestroy)(cmd), 0));
    HX_HOST_CALL("test", (HostEntry<TarvPDModel::CloseProc>(gPDModelHFT, TarvPDModel::kClose)(doc), 0));
}

// This does not use the fixture, because the product name must be in the configuration before the
// host boots and SecPolicy_Init runs.
TEST(LibraryHost, TheDocumentLibraryHasNoViewer) {
    tarv::host::HostConfig cfg = tarv::host::HostConfig::Default();
    cfg.configuration["Product"] = "Orvane PDF Library";
    tarv::testing::BootHost(cfg);
    EXPECT_TRUE(IsPDFLibraryHost());
    ASSERT_EQ(SecPolicy_Init(), 1);
    EXPECT_EQ(SecPolicy_GetPolicyStore().handlers.size(), 3u);
    EXPECT_NE(HX_HOST_CALL("test", Ui<C::NewProc>(C::kNew)(secpolicy::Atom("SecurityDMB"))),
              nullptr);
    EXPECT_EQ(SecPolicy_Unload(), 1);
    // Booting again with the default configuration restores the viewer host for later tests, and
    // shows that the answer follows the current boot.
    tarv::testing::BootHost();
    EXPECT_FALSE(IsPDFLibraryHost());
}

} // namespace
