// The sub-plug-ins' start-up and unload: the order of the steps, what they register, the
// failure rules and the reports.
#include "LifecycleSupport.h"

#include "CHxPathName.h"
#include "CPrefsCab.h"
#include "DefaultAlertTitle.h"
#include "HandlerRecords.h"
#include "HostTables.h"
#include "Jq_PrefsImpl.h"
#include "SecurityHandler.h"
#include "SigLayerProcs.h"
#include "SubPluginsQvkHandler.h"
#include "SubPluginsRizOre.h"
#include "SubPluginsRmx.h"

#include "HostTestViewer.h"

#include <TarvFileHFT.h>
#include <TarvKsHFT.h>
#include <TarvPrefsHFT.h>
#include <TarvViewNotifyHFT.h>

#include <algorithm>

using tarv::host::Host;
namespace view = tarv::host::view;
namespace sig = tarv::host::sig;

namespace {

// The signature layer's procedures as the bundle installs them: each step records what the
// layer would see of the others when it runs.
std::vector<std::string> gLayerSteps;
extern "C" void LayerNotified(void*, void*) {}

class Lifecycle : public lifecycle::PluginHost {
protected:
    void SetUp() override {
        lifecycle::PluginHost::SetUp();
        gLayerSteps.clear();
        SigLayerProcs procs;
        procs.start = [] {
            gLayerSteps.push_back(IsRizOreGlobalCreated() ? "start after the start-up object"
                                                           : "start");
            return true;
        };
        procs.unload = [] {
            gLayerSteps.push_back(std::string("unload") +
                                  (QvkHandlerGlobal::Get() ? "" : " after the handler") +
                                  (IsRizOreGlobalCreated() ? " before the start-up object" : ""));
            return true;
        };
        procs.willSave = procs.didSave = procs.willClose = &LayerNotified;
        SetSigLayerProcs(procs);
    }
    void TearDown() override {
        SetSigLayerProcs({});
        lifecycle::PluginHost::TearDown();
    }
    static std::vector<std::string> AcquiredAfterImportTables(const Host& h) {
        std::vector<std::string> names;
        bool seen = false;
        for (auto& a : h.Acquisitions()) {
            if (a.table == "XFA")
                seen = true; // the last table of the import acquisitions
            else if (seen && a.table != "TarvFrameworks")
                names.push_back(a.table);
        }
        return names;
    }
    static std::vector<std::string> NumberedRegistrations(Host& h) {
        std::vector<std::string> numbers;
        for (auto& args : h.CallsTo("TarvView", 41))
            numbers.push_back(args.substr(1, args.find(',') - 1));
        return numbers;
    }
    static size_t Count(const std::vector<std::string>& v, const std::string& s) {
        return static_cast<size_t>(std::count(v.begin(), v.end(), s));
    }
};

TEST_F(Lifecycle, TheWholeLifeRegistersInOrderAndUnloadReleasesIt) {
    Host& h = Host::Get();
    Import();
    EXPECT_EQ(AcquiredAfterImportTables(h),
              (std::vector<std::string>{"PDFEditRead", "PDFEditWrite", "PagePDEContent",
                                        "PDSysFont", "TelvorHFT", "TelvorPrivHFT", "Forms",
                                        "TarvTextServices", "Updater", "KsHFT", "PrivRizOreHFT",
                                        "PDFPrintHFT", "RizOreHFT"}));
    // Signature layer: 33 and 77; rights management: 4, 32, 33 (the watermark is off); the
    // default handler's global: 91, the libraries' settings read again.
    EXPECT_EQ(NumberedRegistrations(h),
              (std::vector<std::string>{"0x21", "0x4D", "0x4", "0x20", "0x21", "0x5B"}));
    EXPECT_EQ(view::NumberedHandlers(TarvNotify::kPrefsReloaded), 1u);
    auto storeReads = [&h] { return h.CallCount("TarvView", TarvPrefsView::kGetPrefsCab); };
    Jq_PrefsRootCab();
    uint64_t reads = storeReads();
    Jq_PrefsRootCab();
    EXPECT_EQ(storeReads(), reads); // the cache
    view::SendNumbered(TarvNotify::kPrefsReloaded);
    Jq_PrefsRootCab();
    EXPECT_EQ(storeReads(), reads + 1); // dropped by the notification, read again
    // The scripting layer's start-up procedure and the four registrars of the signature layer.
    EXPECT_EQ(view::NamedHandlers(kTarvScriptingStarted), 5u);
    EXPECT_TRUE(QvkHandlerGlobal::IsInitialised());
    EXPECT_TRUE(IsRizOreGlobalCreated());
    EXPECT_EQ(gDefaultAlertTitle, 468); // "IDS_TARVSEC_ALERT_TITLE", for alerts without a title
    EXPECT_EQ(gLayerSteps, (std::vector<std::string>{"start after the start-up object"}));
    EXPECT_NE(GetRmxPrefs(), nullptr);
    EXPECT_TRUE(tarv::host::frameworks::InterfaceRegistered("ZDwx8ExpatInterface"));

    ASSERT_EQ(PluginInit(), 1u);
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_EQ(view::NamedHandlers(kTarvFormsServerNotification), 1u);
    EXPECT_TRUE(view::MenuItemHasProc("RIZORE:AddressBook"));
    EXPECT_TRUE(view::MenuItemHasProc("qvkline:UserSettings"));
    EXPECT_EQ(view::OpenMenuItemHandles(), 0u);
    EXPECT_EQ(NumberedRegistrations(h).back(), "0x38"); // 1 and then 56
    // The default handler is registered after the address book: newest first.
    ASSERT_NE(RegisteredSecurityHandlers(), nullptr);
    EXPECT_EQ(RegisteredSecurityHandlers(), &QvkHandlerRecord());
    EXPECT_EQ(RegisteredSecurityHandlers()->next, AddressBookRecord());
    EXPECT_EQ(AddressBookRecord()->telvor, nullptr); // the address book cannot sign
    EXPECT_EQ(IsQvkHandlerRegistered(), 1u);
    ASSERT_NE(SettingsCategories(), nullptr);
    EXPECT_EQ(SettingsCategories()->size(), 2u);
    EXPECT_EQ(GetRizOreImportClients()->size(), 2u);
    ASSERT_EQ(sig::CryptHandlers().size(), 1u);
    EXPECT_EQ(sig::CryptHandlers()[0].name, "Orvane.RizOre");
    EXPECT_EQ(sig::CryptHandlers()[0].uiName, "Certificate Security");
    EXPECT_EQ(sig::TrustHandlers().size(), 1u);

    // The signature plug-in asks for handlers: the default handler's record is handed over.
    EXPECT_EQ(sig::LookForHandlers(), 1u);
    ASSERT_EQ(sig::Handlers().size(), 1u);
    TarvTelvorHandlerRec* record = sig::Handlers()[0];
    EXPECT_EQ(record, QvkHandlerRecord().telvor);
    EXPECT_STREQ(h.AtomName(record->nameAtom), "Orvane.Qvkline");
    EXPECT_NE(record->exportSeedValue, nullptr);
    EXPECT_EQ(sig::LookForHandlers(), 0u); // the procedure unregistered itself
    // The scripting layer starts: the documents', the security object's, the FDFs' and the
    // signature-information object's extenders are registered once.
    tarv::host::script::StartScripting();
    EXPECT_EQ(tarv::host::script::ExtendedClasses(),
              (std::vector<std::string>{"Doc", "Security", "FDF", "SigInfo"}));

    size_t callbacksBefore = h.LiveCallbacks();
    ASSERT_EQ(PluginUnload(), 1u);
    // The signature layer goes after the default handler and before the bridge's start-up
    // object.
    EXPECT_EQ(gLayerSteps.back(), "unload after the handler before the start-up object");
    EXPECT_EQ(sig::HandlerLog().back(), "withdraw Orvane.Qvkline");
    EXPECT_TRUE(sig::Handlers().empty());
    EXPECT_EQ(RegisteredSecurityHandlers(), nullptr);
    EXPECT_FALSE(IsRizOreGlobalCreated());
    EXPECT_EQ(CRmxGlobal::Get(), nullptr);
    EXPECT_EQ(QvkHandlerGlobal::Get(), nullptr);
    EXPECT_EQ(view::NumberedHandlers(TarvNotify::kPrefsReloaded), 0u);
    EXPECT_LT(h.LiveCallbacks(), callbacksBefore);
    EXPECT_EQ(tarv::host::os::AccessSuiteUsage().Held(), 0);
    EXPECT_GE(tarv::host::os::AccessSuiteUsage().released, 1u);
    EXPECT_FALSE(tarv::host::frameworks::InterfaceRegistered("ZDwx8ExpatInterface"));
}

TEST_F(Lifecycle, AFailingSignatureLayerInitAbortsTheStartWithOneReport) {
    Host& h = Host::Get();
    Import();
    AnswerAlerts();
    h.FailEntry("TarvView", TarvViewMenu::kSetExecuteProc, 0x40000003);
    EXPECT_EQ(PluginInit(), 0u);
    ASSERT_EQ(AlertTexts().size(), 1u);
    EXPECT_NE(AlertTexts()[0].find("The security component could not be started."),
              std::string::npos);
    EXPECT_NE(AlertTexts()[0].find("1073741827"), std::string::npos); // the host's code, 0x40000003
    EXPECT_EQ(IsQvkHandlerRegistered(), 0u);                          // the later steps did not run
    EXPECT_FALSE(view::MenuItemHasProc("qvkline:UserSettings"));
    // The unload runs every step although a step fails on the way.
    h.FailEntry("Core", TarvCore::kDestroyCallback, 0x40000004);
    EXPECT_EQ(PluginUnload(), 1u);
    EXPECT_EQ(CRmxGlobal::Get(), nullptr);
    EXPECT_FALSE(IsRizOreGlobalCreated());
    EXPECT_EQ(h.FrameDepth(), 0u);
}

TEST_F(Lifecycle, AMissingExportedTableStopsTheInitWithTheChainedError) {
    Import();
    AnswerAlerts();
    TessaryCryptoExport().server = nullptr; // the export step did not register it
    EXPECT_EQ(PluginInit(), 0u);
    ASSERT_EQ(AlertTexts().size(), 1u);
    EXPECT_EQ(AlertTexts()[0].find("The security component could not be started."), 0u);
    EXPECT_NE(AlertTexts()[0].find("miPi-445"), std::string::npos);
    EXPECT_EQ(IsQvkHandlerRegistered(), 0u);
    EXPECT_EQ(RegisteredSecurityHandlers(), AddressBookRecord()); // step 1 ran
}

TEST_F(Lifecycle, ASignatureLayerThatCannotStartIsReportedAndTheImportGoesOn) {
    Host& h = Host::Get();
    AnswerAlerts();
    h.FailEntry("TarvFrameworks", TarvFrameworks::kGetGetProcAddress, 0x40000005);
    Import();
    ASSERT_EQ(AlertTexts().size(), 1u);
    EXPECT_EQ(AlertTexts()[0].find("The security component could not be started."), 0u);
    EXPECT_NE(AlertTexts()[0].find("1073741829"), std::string::npos); // the host's code, 0x40000005
    EXPECT_TRUE(QvkHandlerGlobal::IsInitialised()); // the default handler's import still ran
}

TEST_F(Lifecycle, TheSignatureLayerGivesThePathNamesTheirExtensions) {
    Host& h = Host::Get();
    EXPECT_EQ(gPathNameExtensionCount, 0);
    Import();
    ASSERT_EQ(gPathNameExtensionCount, 9);
    EXPECT_EQ(std::vector<std::string>(gPathNameExtensions, gPathNameExtensions + 9),
              (std::vector<std::string>{"fdf", "p7c", "akf", "p12", "pfx", "cer", "p7b", "tmp",
                                        "dll"}));
    // Every split of a name hands the host the list.
    h.RecordCalls(true);
    std::string base, extension;
    EXPECT_TRUE(CHxPathName("/tmp/a.p7c", true).SplitName(base, extension));
    EXPECT_EQ(extension, "p7c");
    const std::vector<std::string> calls = h.CallsTo("TarvView", TarvStandardFolder::kSplitName);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("(ptr, ptr, 0x9, ptr, ", 0), 0u) << calls[0];
    h.RecordCalls(false);
}

TEST_F(Lifecycle, TheWatermarkNotificationsComeFirstWhenTheyAreOn) {
    Host& h = Host::Get();
    {
        CPrefsCab prefs("Security");
        prefs.PutBool("Rmx:OnePageWatermark", true);
    }
    Import();
    EXPECT_EQ(NumberedRegistrations(h),
              (std::vector<std::string>{"0x21", "0x4D", "0x39", "0x5F", "0x4", "0x20", "0x21",
                                        "0x5B"}));
    EXPECT_NE(RmxCallbacks().watermark95, nullptr);
    // Its unload destroys every callback it kept, the watermark's with the other three.
    const size_t live = h.LiveCallbacks();
    EXPECT_TRUE(RmxUnload());
    EXPECT_EQ(h.LiveCallbacks(), live - 4);
    EXPECT_EQ(RmxCallbacks().watermark95, nullptr);
}

TEST_F(Lifecycle, RegisteringTheDefaultHandlerAgainAndUnregisteringIt) {
    Import();
    ASSERT_EQ(PluginInit(), 1u);
    ASSERT_EQ(IsQvkHandlerRegistered(), 1u);
    // (false, any) registers nothing again and lists the two constructors once more.
    EXPECT_EQ(QvkHandler_Register(false, false), 1u);
    EXPECT_EQ(SettingsCategories()->size(), 4u);
    EXPECT_EQ(RegisteredSecurityHandlers(), &QvkHandlerRecord());
    // (true, false) unregisters it.
    EXPECT_EQ(QvkHandler_Register(true, false), 0u);
    EXPECT_EQ(IsQvkHandlerRegistered(), 0u);
    EXPECT_EQ(RegisteredSecurityHandlers(), AddressBookRecord());
    EXPECT_EQ(QvkHandlerEngine(), nullptr);
    // (true, true) registers it again.
    EXPECT_EQ(QvkHandler_Register(true, true), 1u);
    EXPECT_EQ(RegisteredSecurityHandlers(), &QvkHandlerRecord());
}

TEST_F(Lifecycle, TheScriptingRegistrarsRegisterOncePerProcess) {
    Host& h = Host::Get();
    ASSERT_EQ(PluginExportTables(), 1u);
    ASSERT_TRUE(ImportHostTables());
    HostTable ks = gKsHFT;
    gKsHFT = HostTable{};
    ASSERT_TRUE(CRizOreStartup::Create());
    EXPECT_EQ(view::NamedHandlers(kTarvScriptingStarted), 2u); // the FDF procedures only
    CRizOreStartup::Destroy();
    gKsHFT = ks;
    ASSERT_TRUE(CRizOreStartup::Create());
    EXPECT_EQ(view::NamedHandlers(kTarvScriptingStarted), 4u); // now the scripting ones
    CRizOreStartup::Destroy();
    ASSERT_TRUE(CRizOreStartup::Create());
    EXPECT_EQ(view::NamedHandlers(kTarvScriptingStarted), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ScriptingProcedureRegistered(i));
    // The scripting layer starts: each procedure runs and withdraws itself; a second start
    // finds none of them.
    view::SendNamed(kTarvScriptingStarted);
    EXPECT_EQ(view::NamedHandlers(kTarvScriptingStarted), 0u);
    EXPECT_EQ(view::SendNamed(kTarvScriptingStarted), 0u);
    EXPECT_EQ(h.FrameDepth(), 0u);
}

} // namespace
