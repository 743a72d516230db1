// Entry, set-up, handshake, table acquisition and export against configured stand-in hosts.
#include "HostTables.h"
#include "PluginMain.h"
#include "SubPlugins.h"
#include "TableExport.h"
#include "TestHost.h"

#include <TarvPluginRecords.h>

#include <gtest/gtest.h>

#include <cstring>

using tarv::host::Host;
using tarv::host::HostConfig;
using tarv::testing::BootHost;

namespace {

std::vector<uint32_t> VersionsAsked(const Host& h, const std::string& table) {
    std::vector<uint32_t> v;
    for (auto& a : h.Acquisitions())
        if (a.table == table) v.push_back(a.version);
    return v;
}

std::vector<const TarvCFObject*> gRetained;
void NoteRetain(TarvCFObject* o) {
    gRetained.push_back(o);
}

TEST(PluginEntry, AnswersTheSmallerVersionAndRetainsBothBundles) {
    struct Case {
        uint32_t host, answered;
    } cases[] = {{0x30000, 0x20000}, {0x20000, 0x20000}, {0x10000, 0x10000}};
    for (auto c : cases) {
        TarvCFObject plugin{kTarvCFMagic, 1, "p", &NoteRetain},
            hostBundle{kTarvCFMagic, 1, "h", &NoteRetain};
        TarvEntryRecord rec{sizeof rec, &plugin, &hostBundle};
        gRetained.clear();
        uint32_t answered = 0;
        TarvSetupProc setup = nullptr;
        EXPECT_EQ(TarvPluginMain(c.host, &answered, &setup, &rec), 1u);
        EXPECT_EQ(answered, c.answered);
        EXPECT_EQ(setup, &PluginSetup);
        EXPECT_EQ(plugin.retainCount, 2);
        EXPECT_EQ(hostBundle.retainCount, 2);
        EXPECT_EQ(gRetained, (std::vector<const TarvCFObject*>{&plugin, &hostBundle}));
    }
}

TEST(PluginSetup, RefusesOtherVersionsWithoutAcquiringAnything) {
    Host& h = BootHost();
    TarvSetupRecord rec{0x20001, 7, h.Find("Core")->Hft(), nullptr};
    EXPECT_EQ(PluginSetup(0x20000, &rec), 0u);
    rec.handshakeVersion = 0x10000;
    EXPECT_EQ(PluginSetup(0x10000, &rec), 0u);
    EXPECT_TRUE(h.Acquisitions().empty());
    EXPECT_EQ(rec.handshakeCallback, nullptr);
}

TEST(PluginSetup, AcquiresEveryImportRowAndHandsBackTheHandshake) {
    Host& h = BootHost();
    tarv::testing::ClearHostGlobals();
    TarvSetupRecord rec{0x20000, 7, h.Find("Core")->Hft(), nullptr};
    ASSERT_EQ(PluginSetup(0x20000, &rec), 1u);
    EXPECT_NE(rec.handshakeCallback, nullptr);
    EXPECT_EQ(gExtensionID, 7u);
    EXPECT_EQ(gTarvSupportHFT.version, 0x60000u);
    EXPECT_EQ(gTarvViewHFT.version, 0x90000u);
    EXPECT_EQ(gTarvViewHFT.hft, h.Find("TarvView")->Hft());
    EXPECT_EQ(gMacintoshHFT.version, 0x20002u);
    EXPECT_EQ(gPDModelHFT.version, 0x60000u); // the host reports what it granted
}

TEST(PluginSetup, OldSupportTableWalksTheListAndCannotReachTarvView) {
    Host& h = BootHost(HostConfig::Default().Grant("TarvSupport", 0x50000));
    tarv::testing::ClearHostGlobals();
    TarvSetupRecord rec{0x20000, 7, h.Find("Core")->Hft(), nullptr};
    EXPECT_EQ(PluginSetup(0x20000, &rec), 0u);
    EXPECT_EQ(VersionsAsked(h, "TarvSupport"), (std::vector<uint32_t>{0x60000, 0x50001, 0x50000}));
    EXPECT_EQ(gTarvSupportHFT.version, 0x50000u);
    EXPECT_EQ(VersionsAsked(h, "Macintosh"), (std::vector<uint32_t>{}));      // not reached
    EXPECT_EQ(VersionsAsked(h, "TarvView"), (std::vector<uint32_t>{}));       // no request made
    EXPECT_EQ(VersionsAsked(h, "PDModel"), (std::vector<uint32_t>{0x50001})); // walked from the top
    EXPECT_EQ(gTarvViewHFT.hft, nullptr);
}

TEST(PluginSetup, FailsWhenATableIsBelowTheAskedVersion) {
    Host& h = BootHost(HostConfig::Default().Grant("HxExtra", 0x5FFFF));
    TarvSetupRecord rec{0x20000, 7, h.Find("Core")->Hft(), nullptr};
    EXPECT_EQ(PluginSetup(0x20000, &rec), 0u);
    EXPECT_EQ(rec.handshakeCallback, nullptr);
    EXPECT_EQ(VersionsAsked(h, "TarvViewQuenbry"), (std::vector<uint32_t>{})); // stops at HxExtra
}

struct AcquireCase {
    const char* what;
    uint32_t support;
    uint32_t published; // 0: the table is missing
    uint32_t report;
    uint32_t asked;
    bool ok;
    uint32_t version;
    std::vector<uint32_t> requests;
};

TEST(AcquireHostTable, VersionWalks) {
    const uint32_t unknown = kTarvUnknownVersion, same = tarv::host::kReportSame;
    const AcquireCase cases[] = {
        {"reported version taken", 0x60000, 0x60000, 0x50000, 0x60000, true, 0x50000, {0x60000}},
        {"report of 0 refuses", 0x60000, 0x60000, 0, 0x60000, false, 0, {0x60000}},
        {"no report: walk down to the asked version",
         0,
         0x20002,
         same,
         0x20002,
         true,
         0x20002,
         {0x50001, 0x50000, 0x40005, 0x40000, 0x20003, 0x20002}},
        {"no report: asked above the list", 0, 0x90000, same, 0x90000, false, 0, {}},
        {"unknown report, asked above the list",
         0x60000,
         0x90000,
         unknown,
         0x90000,
         true,
         0x50001,
         {0x90000}},
        {"unknown report, walk from the top",
         0x60000,
         0x60000,
         unknown,
         0x50000,
         true,
         0x50001,
         {0x50000, 0x50001}},
        {"unknown report, walk to the asked",
         0x60000,
         0x50000,
         unknown,
         0x50000,
         true,
         0x50000,
         {0x50000, 0x50001, 0x50000}},
        {"missing table",
         0x60000,
         0,
         same,
         0x40000,
         false,
         0,
         {0x40000, 0x50001, 0x50000, 0x40005, 0x40000}},
        {"list stops at the first version below the asked",
         0,
         0x20001,
         same,
         0x20002,
         false,
         0,
         {0x50001, 0x50000, 0x40005, 0x40000, 0x20003, 0x20002}},
    };
    for (const AcquireCase& c : cases) {
        SCOPED_TRACE(c.what);
        HostConfig cfg = HostConfig::Default();
        if (c.published) {
            cfg.Grant("Probe", c.published, c.report);
        } else {
            cfg.Without("Probe");
        }
        Host& h = BootHost(cfg);
        gTarvSupportHFT.version = c.support;
        uint32_t version = 0xDEAD;
        TarvHFT table = reinterpret_cast<TarvHFT>(&version);
        EXPECT_EQ(AcquireHostTable("Probe", c.asked, &version, &table), c.ok);
        EXPECT_EQ(version, c.version);
        // A report of 0 leaves the table written but answers false.
        EXPECT_EQ(table != nullptr, c.ok || (c.published && c.report == 0));
        if (c.ok) {
            EXPECT_EQ(table, h.Find("Probe")->Hft());
        }
        EXPECT_EQ(VersionsAsked(h, "Probe"), c.requests);
    }
}

TEST(PluginHandshake, KeepsTheHostFieldsAndNamesTheExtension) {
    Host& h = BootHost();
    TarvSetupRecord rec{0x20000, 7, h.Find("Core")->Hft(), nullptr};
    ASSERT_EQ(PluginSetup(0x20000, &rec), 1u);
    auto handshake = TarvCallbackProc<TarvHandshakeProc>(rec.handshakeCallback);
    TarvHandshakeRecord hs{};
    std::memcpy(hs.hostFields, "\x01\x02\x03\x04\x05\x06", 6);
    EXPECT_EQ(handshake(0x20001, &hs), 0u);
    EXPECT_EQ(hs.exportHFTs, nullptr);
    size_t before = h.CallsTo("Core", TarvCore::kAllocateCallback).size();
    ASSERT_EQ(handshake(0x20000, &hs), 1u);
    EXPECT_EQ(std::memcmp(hs.hostFields, "\x01\x02\x03\x04\x05\x06", 6), 0);
    EXPECT_STREQ(h.AtomName(hs.extensionName), "qvkline");
    EXPECT_EQ(hs.exportHFTs, reinterpret_cast<TarvCallback>(&PluginExportTables));
    EXPECT_EQ(hs.importReplaceAndRegister, reinterpret_cast<TarvCallback>(&PluginImport));
    EXPECT_EQ(hs.init, reinterpret_cast<TarvCallback>(&PluginInit));
    EXPECT_EQ(hs.unload, reinterpret_cast<TarvCallback>(&PluginUnload));
    EXPECT_EQ(h.CallsTo("Core", TarvCore::kAllocateCallback).size(), before + 4);
}

TEST(TableExport, PublishesUnderTheNameOrWithADollarWhenTaken) {
    {
        Host& h = BootHost();
        ASSERT_EQ(PluginExportTables(), 1u);
        EXPECT_EQ(h.ServerNames(), (std::vector<std::string>{"RizOreHFT", "PrivRizOreHFT",
                                                             "TessaryCrypto", "RmxPrivate"}));
        ASSERT_TRUE(AcquireQvkHandlerImportTables());
        EXPECT_EQ(gRizOreHFT.hft, RizOreHFTExport().table); // built by the plug-in's own provider
    }
    {
        HostConfig cfg = HostConfig::Default();
        cfg.foreignRizOreHFT = true;
        Host& h = BootHost(cfg);
        ASSERT_EQ(PluginExportTables(), 1u);
        EXPECT_EQ(h.ServerNames(), (std::vector<std::string>{"$RizOreHFT", "PrivRizOreHFT",
                                                             "TessaryCrypto", "RmxPrivate"}));
        ASSERT_TRUE(AcquireQvkHandlerImportTables());
        EXPECT_EQ(gRizOreHFT.hft, h.Find("RizOreHFT")->Hft()); // the other publisher's table
    }
}

TEST(TableExport, ProvidersKeepToTheirVersionLimits) {
    Host& h = BootHost();
    ASSERT_EQ(PluginExportTables(), 1u);
    struct Case {
        const char* name;
        uint32_t version;
        bool granted;
    } cases[] = {{"RizOreHFT", 0x10001, false},     {"RizOreHFT", 0x10000, true},
                 {"PrivRizOreHFT", 0x10001, false}, {"PrivRizOreHFT", 1, true},
                 {"TessaryCrypto", 2, false},       {"TessaryCrypto", 1, true},
                 {"RmxPrivate", 1, false},          {"RmxPrivate", 0, true}};
    for (auto c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.version));
        EXPECT_EQ(HostGetTable(HostAtom(c.name), c.version) != nullptr, c.granted);
    }
    // Built once and cached.
    EXPECT_EQ(HostGetTable(HostAtom("RizOreHFT"), 1), HostGetTable(HostAtom("RizOreHFT"), 0x10000));
    EXPECT_EQ(h.CallCount("TarvSupport", TarvSupport::kHFTNewEx), 3u);
    EXPECT_EQ(h.CallCount("TarvSupport", TarvSupport::kHFTNew), 1u);
    EXPECT_FALSE(RmxPrivateState().failed);
}

TEST(TableExport, HostErrorsClearTheStateAndReportFailure) {
    {
        Host& h = BootHost();
        h.FailEntry("TarvSupport", TarvSupport::kHFTServerNew, 0x40000001);
        EXPECT_EQ(PluginExportTables(), 0u);
        EXPECT_EQ(RizOreHFTExport().server, nullptr);
        EXPECT_EQ(h.FrameDepth(), 0u);
    }
    {
        Host& h = BootHost();
        ASSERT_EQ(PluginExportTables(), 1u);
        h.FailEntry("TarvSupport", TarvSupport::kHFTNewEx, 0x40000001);
        EXPECT_EQ(HostGetTable(HostAtom("TessaryCrypto"), 1), nullptr);
        EXPECT_EQ(h.FrameDepth(), 0u);
        h.Find("TarvSupport")->State(TarvSupport::kHFTNewEx).failCode.reset();
        EXPECT_NE(HostGetTable(HostAtom("TessaryCrypto"), 1), nullptr); // built again
    }
    {
        Host& h = BootHost();
        h.FailEntry("TarvSupport", TarvSupport::kHFTNew, 0x40000001);
        ASSERT_EQ(PluginExportTables(), 1u);
        EXPECT_EQ(HostGetTable(HostAtom("RmxPrivate"), 0), nullptr);
        EXPECT_TRUE(RmxPrivateState().failed);
        RmxPrivateState().failed = false;
    }
}

TEST(ImportHostTables, OptionalTablesAndTheUsabilityCheck) {
    {
        Host& h = BootHost();
        h.SetValidity("FeatHFT", false);
        EXPECT_TRUE(ImportHostTables());
        EXPECT_EQ(gFeatHFT.hft, nullptr);
        EXPECT_EQ(gCoreToolHFT.version, 0x80090001u);
        EXPECT_EQ(VersionsAsked(h, "CoreTool"), (std::vector<uint32_t>{0x80090001, 0x80090001}));
        EXPECT_EQ(gWebLinkHFT.version, 2u);
    }
    {
        Host& h =
            BootHost(HostConfig::Default().Without("XFA").Without("SendMail").Without("FeatHFT"));
        EXPECT_TRUE(ImportHostTables());
        EXPECT_EQ(gXFAHFT.hft, nullptr);
        EXPECT_EQ(h.CallCount("TarvSupport", TarvSupport::kHFTIsValid),
                  1u); // asked even for a null table
    }
    {
        Host& h = BootHost(HostConfig::Default().Without("TarvViewUserInterface"));
        EXPECT_FALSE(ImportHostTables());
        EXPECT_EQ(VersionsAsked(h, "TarvViewUserInterface"), (std::vector<uint32_t>{0x60000}));
    }
}

} // namespace
