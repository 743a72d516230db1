// The basic suite, the release notification, and dialog resources through the custom resource
// and data filter suites.
#include "UiTestSupport.h"

#include "prefs/Notifications.h"
#include "ui/script/Runner.h"
#include "ui/Ui.h"
#include <TarvPrefsHFT.h>

#include <gtest/gtest.h>

using namespace uitest;
namespace ui = tarv::host::ui;

namespace {

// The suites the plug-in's toolkit asks for, in its order, with its versions.
const std::pair<const char*, uint32_t> kToolkit[] = {
    {"Rtk Basic Suite", 8},
    {"Rtk Host Suite", 6},
    {"Rtk Dialog Suite", 9},
    {"Rtk Item Suite", 9},
    {"Rtk List Suite", 4},
    {"Rtk Entry Suite", 6},
    {"Rtk Image Suite", 2},
    {"Rtk Drawer Suite", 5},
    {"Rtk Notifier Suite", 2},
    {"Rtk Tracker Suite", 1},
    {"Rtk Hierarchy List Suite", 5},
    {"Rtk List Entry Suite", 4},
    {"Nuk CheckBox Suite", 3},
    {"Nuk Environ Suite", 1},
    {"Nuk Event Suite", 2},
    {"Nuk GroupBox Suite", 2},
    {"Nuk HierarchyListBox Suite", 3},
    {"Nuk ID Suite", 1},
    {"Nuk Image Suite", 2},
    {"Nuk Item Suite", 3},
    {"Nuk Multi Column List View Suite", 3},
    {"Nuk Pane Suite", 2},
    {"Nuk PicturePushButton Suite", 3},
    {"Nuk PictureStatic Suite", 2},
    {"Nuk PopupList Suite", 2},
    {"Nuk PushButton Suite", 2},
    {"Nuk RadioButtonGroup Suite", 1},
    {"Nuk RadioButton Suite", 2},
    {"Nuk ScrollingView Suite", 2},
    {"Nuk Slider Suite", 2},
    {"Nuk TabGroup Suite", 2},
    {"Nuk Tab Suite", 2},
    {"Nuk TextControl Suite", 3},
    {"Nuk TextEditPopup Suite", 2},
    {"Nuk Version Suite", 2},
    {"Nuk VisualObject Suite", 1},
    {"Nuk Window Suite", 3},
    {"Rtk Nuk Conversion Suite", 2},
    {"Rtk Icon Suite", 2},
};

TarvSuite gSlots[std::size(kToolkit)];

void ReleaseAll(void*, void*) {
    auto release =
        SuiteEntry<TarvBasicSuite::ReleaseProc>(Suites::Basic(), TarvBasicSuite::kRelease);
    for (size_t i = 0; i < std::size(kToolkit); ++i)
        if (gSlots[i]) {
            EXPECT_EQ(release(kToolkit[i].first, kToolkit[i].second), 0);
            gSlots[i] = nullptr;
        }
}

TEST(UiSuites, EveryToolkitSuiteIsGrantedAndTheReleaseNotificationGivesThemBack) {
    Host::Reset();
    ui::RefuseSuite("Nuk Slider Suite");
    auto acquire =
        SuiteEntry<TarvBasicSuite::AcquireProc>(Suites::Basic(), TarvBasicSuite::kAcquire);
    for (size_t i = 0; i < std::size(kToolkit); ++i) {
        int32_t status = acquire(kToolkit[i].first, kToolkit[i].second, &gSlots[i]);
        bool refused = std::string(kToolkit[i].first) == "Nuk Slider Suite";
        EXPECT_EQ(status == 0, !refused) << kToolkit[i].first;
        EXPECT_EQ(gSlots[i] != nullptr, !refused) << kToolkit[i].first;
    }
    EXPECT_EQ(ui::AcquiredSuites().size(), std::size(kToolkit) - 1);
    EXPECT_EQ(ui::AcquiredSuites().front(), "Rtk Basic Suite");
    // A version above the host's is refused; an unknown name too.
    TarvSuite s = reinterpret_cast<TarvSuite>(1);
    EXPECT_EQ(acquire("Rtk Dialog Suite", 10, &s), static_cast<int32_t>(kTarvUiErrNoSuite));
    EXPECT_EQ(s, nullptr);
    EXPECT_NE(acquire("No Such Suite", 1, &s), 0);

    TarvHFT view = Host::Get().Find("TarvView")->Hft();
    TarvEntry<void (*)(uint32_t, TarvExtensionID, TarvCallback, void*)>(
        view, TarvNotify::kRegister)(kTarvNotifyReleaseSuites, 0x51564B31,
                                     reinterpret_cast<TarvCallback>(&ReleaseAll), nullptr);
    tarv::host::notify::Send(kTarvNotifyReleaseSuites);
    EXPECT_TRUE(ui::AcquiredSuites().empty());
    // Nothing is left to release.
    EXPECT_NE(SuiteEntry<TarvBasicSuite::ReleaseProc>(Suites::Basic(), TarvBasicSuite::kRelease)(
                  "Rtk Dialog Suite", 9),
              0);
}

TEST(UiSuites, SuiteCallsAreLoggedAndCanBeMadeToFail) {
    Suites s = Boot();
    Host::Get().RecordCalls(true);
    s.AddText(200001, "dialog(){ ok(); }");
    TarvRtkDialog d = s.Create(200001);
    ASSERT_NE(d, nullptr);
    s.ItemById(d, 1);
    EXPECT_EQ(Host::Get().CallsTo("Rtk Dialog Suite", TarvRtkDialogSuite::kGetItem).size(), 1u);
    ui::FailSuiteEntry("Rtk Dialog Suite", TarvRtkDialogSuite::kGetItem, 0x2001);
    EXPECT_EQ(RaisedBy([&] { s.ItemById(d, 1); }), 0x2001u);
    s.Destroy(d);
}

TEST(UiResources, TemporaryTextsAndShippedResourcesConvertToTheirBytes) {
    Suites s = Boot();
    using namespace TarvCustomResourceSuite;
    const std::string shipped = "// shipped\ndialog(name: 'Shipped') { ok(); }\n";
    ui::AddDialogResource(20118, shipped);
    auto load = SuiteEntry<LoadProc>(s.custom, kLoad);
    auto find = SuiteEntry<FindConverterProc>(s.custom, kFindConverter);
    auto convert = SuiteEntry<ConvertProc>(s.custom, kConvert);
    auto seek = SuiteEntry<TarvDataFilterSuite::SeekProc>(s.filter, TarvDataFilterSuite::kSeek);
    auto read = SuiteEntry<TarvDataFilterSuite::ReadProc>(s.filter, TarvDataFilterSuite::kRead);

    EXPECT_EQ(load(s.ref, kTarvRtkDialogResource, 20119, 0), nullptr);
    TarvResource r = load(s.ref, kTarvRtkDialogResource, 20118, 0);
    ASSERT_NE(r, nullptr);
    TarvResourceTarget target{kTarvExpressViewResource, 1, {0, 0, 0}};
    TarvResourceConverter c = find(kTarvRtkDialogResource, &target);
    ASSERT_NE(c, nullptr);
    TarvResourceTarget other{"Some Other Type", 1, {0, 0, 0}};
    EXPECT_EQ(find(kTarvRtkDialogResource, &other), nullptr);
    // Read as the toolkit reads it: the end, then the whole from position 0.
    TarvDataStream stream = convert(c, r, 20118, 0);
    int32_t end = seek(stream, -1);
    EXPECT_EQ(end, static_cast<int32_t>(shipped.size()));
    std::vector<char> buf(static_cast<size_t>(end) + 3, 0);
    EXPECT_EQ(seek(stream, 0), 0);
    EXPECT_EQ(read(stream, buf.data(), end + 1), end);
    EXPECT_EQ(std::string(buf.data()), shipped);
    SuiteEntry<CloseStreamProc>(s.custom, kCloseStream)(stream);
    EXPECT_EQ(RaisedBy([&] { seek(stream, 0); }), kTarvUiErrHandle);

    // A temporary text replaces an earlier one of the same ID and goes away with its removal.
    s.AddText(200001, "dialog(name: 'First') {}");
    s.AddText(200001, "dialog(name: 'Second') {}");
    EXPECT_EQ(ui::FindLayoutText(s.ref, kTarvExpressViewResource, 200001),
              "dialog(name: 'Second') {}");
    EXPECT_EQ(SuiteEntry<RemoveProc>(s.custom, kRemove)(kTarvExpressViewResource, 1, s.ref, 200001),
              0);
    EXPECT_EQ(SuiteEntry<RemoveProc>(s.custom, kRemove)(kTarvExpressViewResource, 1, s.ref, 200001),
              static_cast<int32_t>(kTarvUiErrResource));
    // A dialog of a missing resource fails the run with its number.
    ui::FailureHandler() = [](const std::string&) {};
    EXPECT_EQ(s.Create(200001), nullptr);
    ASSERT_EQ(ui::Failures().size(), 1u);
    EXPECT_NE(ui::Failures()[0].find("200001"), std::string::npos);
    ui::FailureHandler() = nullptr;
}

TEST(UiResources, ShippedResourcesComeFromTheResourceFolder) {
    Suites s = Boot(ui::Script().Dialog("rtkMultiPanelDlg").Press(ui::ItemRef::Id(1)));
    std::string folder = ::testing::TempDir() + "/ui-resources";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/4242.evdr") << "dialog() { ok(); }";
    ui::SetResourceFolder(folder);
    int32_t result = SuiteEntry<TarvRtkConversionSuite::RunModalProc>(
        s.conversion, TarvRtkConversionSuite::kRunModal)(s.ref, "rtkMultiPanelDlg", 4242, 0,
                                                         nullptr, nullptr, 0, 0);
    ui::SetResourceFolder("");
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(ui::Failures().empty());
}

} // namespace

namespace {

TEST(UiViewer, WindowsCursorHelpAndChecksServeTheDialogs) {
    Suites s = Boot();
    s.AddText(200001, "dialog(width: 200, height: 100){ ok(); }");
    TarvRtkDialog d = s.Create(200001);
    ASSERT_NE(d, nullptr);
    TarvHFT view = Host::Get().Find("TarvView")->Hft();
    TarvHFT uiTable = Host::Get().Find("TarvViewUserInterface")->Hft();
    using namespace TarvUiView;
    TarvRtkWindow rtkWindow =
        SuiteEntry<TarvRtkDialogSuite::GetWindowProc>(s.dialog, TarvRtkDialogSuite::kGetWindow)(d);
    TarvUiWindow w = TarvEntry<MakeDialogWindowProc>(view, kMakeDialogWindow)(
        3, 0x08000000, 0, 0x51564B31, rtkWindow);
    ASSERT_NE(w, nullptr);
    TarvUiWindow parent = TarvEntry<DefaultParentProc>(view, kDefaultParent)();
    TarvEntry<TarvUiUserInterface::AttachWindowProc>(uiTable,
                                                     TarvUiUserInterface::kAttachWindow)(w, parent);
    TarvEntry<CentreWindowProc>(view, kCentreWindow)(w);
    EXPECT_EQ(s.DialogBounds(d),
              (TarvRtkRect{462, 540, 562, 740})); // (1024 - 100) / 2, (1280 - 200) / 2
    TarvEntry<TarvUiUserInterface::DetachWindowProc>(uiTable,
                                                     TarvUiUserInterface::kDetachWindow)(parent);
    TarvEntry<DisposeWindowProc>(view, kDisposeWindow)(w);
    EXPECT_EQ(RaisedBy([&] { TarvEntry<CentreWindowProc>(view, kCentreWindow)(w); }),
              kTarvUiErrHandle);
    EXPECT_EQ(RaisedBy([&] { TarvEntry<DisposeWindowProc>(view, kDisposeWindow)(parent); }),
              kTarvUiErrParameter);

    TarvUiCursor wait = TarvEntry<GetStandardCursorProc>(view, kGetStandardCursor)(1112);
    EXPECT_EQ(TarvEntry<GetStandardCursorProc>(view, kGetStandardCursor)(1112), wait);
    TarvEntry<SetCursorProc>(view, kSetCursor)(wait);
    TarvEntry<ShowHelpProc>(view, kShowHelp)(0, "Dlg_CreateSecureEnvelope");
    EXPECT_EQ(ui::Ui::Get().helpTopics, std::vector<std::string>{"Dlg_CreateSecureEnvelope"});

    void* data = reinterpret_cast<void*>(1);
    TarvUiCheckProc check = TarvEntry<GetCheckProcProc>(view, kGetCheckProc)(&data);
    EXPECT_EQ(check(data), 0u);
    ui::SetStopRequested(true);
    EXPECT_EQ(check(data), 1u);
    auto rtl =
        TarvEntry<TarvUiUserInterface::RightToLeftProc>(uiTable, TarvUiUserInterface::kRightToLeft);
    EXPECT_EQ(rtl(), 0);
    ui::SetRightToLeft(true);
    EXPECT_EQ(rtl(), 1);
    s.Destroy(d);
}

} // namespace
