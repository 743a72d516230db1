// The "SecurityDMB" message bar: its tool bar made once with its one button, the command's
// registration callback, and the button's test.
#include "PolicyTestSupport.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "HostTestViewer.h"
#include "PluginMain.h"
#include "CResContext.h"
#include "HostTestUser.h"

#include <TarvCommands.h>
#include <TarvViewsHFT.h>

namespace {

namespace views = tarv::host::ui::views;

class MessageBar : public policytest::PolicyHost {
protected:
    // The bundle's strings for the button's texts.
    void SetUp() override {
        PolicyHost::SetUp();
        std::string here = __FILE__;
        bundle_ = here.substr(0, here.rfind('/')) + "/../../bundle";
        bundleRef_ = TarvCFObject{kTarvCFMagic, 1, bundle_.c_str(), nullptr};
        gPluginBundle = &bundleRef_;
        ResetResourceState();
        tarv::host::os::ResourceManager::Get().SetPluginBundle(bundle_);
    }
    template <class F, class... A> static auto Ui(unsigned n, A... a) {
        return HX_HOST_CALL("test", HostEntry<F>(gTarvViewUserInterfaceHFT, n)(a...));
    }
    void TearDown() override {
        if (TarvCommand c = Ui<TarvCommands::FindGlobalProc>(TarvCommands::kFindGlobal, HostAtom("SecurityDMB")))
            Ui<TarvCommands::DestroyProc>(TarvCommands::kDestroy, c);
        gPluginBundle = nullptr;
        ResetResourceState();
        PolicyHost::TearDown();
    }
    std::string bundle_;
    TarvCFObject bundleRef_{};
};

TEST_F(MessageBar, OneToolBarWithOneButtonAndOneAtom) {
    const TarvAtom first = secpolicy::SecurityDMBCommand_GetToolBar();
    const TarvAtom second = secpolicy::SecurityDMBCommand_GetToolBar();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, HostAtom("SecurityDMB"));
    TarvToolBar bar = views::FindToolBar("SecurityDMB");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(views::ButtonNames(bar), std::vector<std::string>{"Qvkline:ShowSecurityProps"});
    EXPECT_EQ(views::ButtonLabel(bar, "Qvkline:ShowSecurityProps"), "Security Properties");
    EXPECT_EQ(views::ButtonTip(bar, "Qvkline:ShowSecurityProps"), "Show the security settings of this document.");
    EXPECT_TRUE(views::ButtonHasProcs(bar, "Qvkline:ShowSecurityProps"));
    // Without an active document the button is disabled.
    EXPECT_FALSE(views::ButtonEnabled(bar, "Qvkline:ShowSecurityProps"));
}

TEST_F(MessageBar, RegistrationIgnoresOtherCommandsAndMakesOneGlobalCommand) {
    secpolicy::SecurityDMBCommand_RegisterCommands(nullptr, HostAtom("PopulateMeetingLoginFields"));
    EXPECT_EQ(Ui<TarvCommands::FindGlobalProc>(TarvCommands::kFindGlobal, HostAtom("SecurityDMB")), nullptr);
    secpolicy::SecPolicy_RegisterDMBCommand();
    secpolicy::SecurityDMBCommand_RegisterCommands(nullptr, secpolicy::SecurityDMBCommand_NameAtom());
    TarvCommand made = Ui<TarvCommands::FindGlobalProc>(TarvCommands::kFindGlobal, HostAtom("SecurityDMB"));
    ASSERT_NE(made, nullptr);
    secpolicy::SecurityDMBCommand_RegisterCommands(nullptr, secpolicy::SecurityDMBCommand_NameAtom());
    EXPECT_EQ(Ui<TarvCommands::FindGlobalProc>(TarvCommands::kFindGlobal, HostAtom("SecurityDMB")), made);
    // Its properties name the tool bar.
    CHxCab props;
    props.EnsureCab();
    Ui<void (*)(TarvCommand, TarvCab)>(TarvCommands::kGetProps, made, props.Cab());
    EXPECT_EQ(props.GetAtom("MDCE:ToolBar", 0), HostAtom("SecurityDMB"));
    EXPECT_NE(views::FindToolBar("SecurityDMB"), nullptr);
}

} // namespace
