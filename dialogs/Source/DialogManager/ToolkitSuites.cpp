#include "ToolkitSuites.h"

#include "HostAccess.h"
#include "NukItems.h"

#include <TarvPrefsHFT.h>
#include <TarvUiViewer.h>

namespace {

TarvSuite sRtkBasic, sRtkHost, sRtkDialog, sRtkItem, sRtkList, sRtkEntry, sRtkImage, sRtkDrawer,
    sRtkNotifier, sRtkTracker, sRtkHierList, sRtkListEntry, sNukCheckBox, sNukEnviron, sNukEvent,
    sNukGroupBox, sNukHierListBox, sNukID, sNukImage, sNukItem, sNukMclv, sNukPane, sNukPicButton,
    sNukPicStatic, sNukPopup, sNukPushButton, sNukRadioGroup, sNukRadio, sNukScrolling, sNukSlider,
    sNukTabGroup, sNukTab, sNukTextControl, sNukTextEditPopup, sNukVersion, sNukVisual, sNukWindow,
    sRtkNukConversion, sRtkIcon;

ToolkitSuiteRow sRows[kToolkitSuiteCount] = {
    {"Rtk Basic Suite", 8, &sRtkBasic, 0},
    {"Rtk Host Suite", 6, &sRtkHost, 0},
    {"Rtk Dialog Suite", 9, &sRtkDialog, 0},
    {"Rtk Item Suite", 9, &sRtkItem, 0},
    {"Rtk List Suite", 4, &sRtkList, 0},
    {"Rtk Entry Suite", 6, &sRtkEntry, 0},
    {"Rtk Image Suite", 2, &sRtkImage, 0},
    {"Rtk Drawer Suite", 5, &sRtkDrawer, 0},
    {"Rtk Notifier Suite", 2, &sRtkNotifier, 0},
    {"Rtk Tracker Suite", 1, &sRtkTracker, 0},
    {"Rtk Hierarchy List Suite", 5, &sRtkHierList, 0},
    {"Rtk List Entry Suite", 4, &sRtkListEntry, 0},
    {"Nuk CheckBox Suite", 3, &sNukCheckBox, 0},
    {"Nuk Environ Suite", 1, &sNukEnviron, 0},
    {"Nuk Event Suite", 2, &sNukEvent, 0},
    {"Nuk GroupBox Suite", 2, &sNukGroupBox, 0},
    {"Nuk HierarchyListBox Suite", 3, &sNukHierListBox, 0},
    {"Nuk ID Suite", 1, &sNukID, 0},
    {"Nuk Image Suite", 2, &sNukImage, 0},
    {"Nuk Item Suite", 3, &sNukItem, 0},
    {"Nuk Multi Column List View Suite", 3, &sNukMclv, 0},
    {"Nuk Pane Suite", 2, &sNukPane, 0},
    {"Nuk PicturePushButton Suite", 3, &sNukPicButton, 0},
    {"Nuk PictureStatic Suite", 2, &sNukPicStatic, 0},
    {"Nuk PopupList Suite", 2, &sNukPopup, 0},
    {"Nuk PushButton Suite", 2, &sNukPushButton, 0},
    {"Nuk RadioButtonGroup Suite", 1, &sNukRadioGroup, 0},
    {"Nuk RadioButton Suite", 2, &sNukRadio, 0},
    {"Nuk ScrollingView Suite", 2, &sNukScrolling, 0},
    {"Nuk Slider Suite", 2, &sNukSlider, 0},
    {"Nuk TabGroup Suite", 2, &sNukTabGroup, 0},
    {"Nuk Tab Suite", 2, &sNukTab, 0},
    {"Nuk TextControl Suite", 3, &sNukTextControl, 0},
    {"Nuk TextEditPopup Suite", 2, &sNukTextEditPopup, 0},
    {"Nuk Version Suite", 2, &sNukVersion, 0},
    {"Nuk VisualObject Suite", 1, &sNukVisual, 0},
    {"Nuk Window Suite", 3, &sNukWindow, 0},
    {"Rtk Nuk Conversion Suite", 2, &sRtkNukConversion, 0},
    {"Rtk Icon Suite", 2, &sRtkIcon, 0},
};

uint32_t sAcquisitionDone = 0;

} // namespace

TarvSuite ToolkitBasicSuite() {
    if (!gTarvViewQuenbryHFT.hft) return nullptr;
    return HostEntry<TarvUiQuenbry::GetBasicSuiteProc>(gTarvViewQuenbryHFT,
                                                       TarvUiQuenbry::kGetBasicSuite)();
}

TarvSuite AcquireHostSuite(const char* name, uint32_t version) {
    TarvSuite basic = ToolkitBasicSuite();
    TarvSuite s = nullptr;
    if (basic)
        SuiteEntry<TarvBasicSuite::AcquireProc>(basic, TarvBasicSuite::kAcquire)(name, version, &s);
    return s;
}

void ReleaseHostSuite(const char* name, uint32_t version) {
    if (TarvSuite basic = ToolkitBasicSuite())
        SuiteEntry<TarvBasicSuite::ReleaseProc>(basic, TarvBasicSuite::kRelease)(name, version);
}

namespace {

void UiEntry(unsigned n) {
    if (gTarvViewUserInterfaceHFT.hft) HostEntry<void (*)(void)>(gTarvViewUserInterfaceHFT, n)();
}

extern "C" void ReleaseNotification(void* args, void* client) {
    ReleaseToolkitSuites(args, client);
}

inline TarvSuite Slot(TarvSuite& slot) {
    if (!slot) EnsureToolkitSuites();
    return slot;
}

} // namespace

const ToolkitSuiteRow* ToolkitSuiteRows() {
    return sRows;
}

void EnsureToolkitSuites() {
    if (sAcquisitionDone) return;
    UiEntry(TarvUiUserInterface::kPrepareSuites);
    if (TarvSuite basic = ToolkitBasicSuite()) {
        auto acquire = SuiteEntry<TarvBasicSuite::AcquireProc>(basic, TarvBasicSuite::kAcquire);
        for (auto& row : sRows) {
            if (row.acquired) continue;
            acquire(row.name, row.version, row.slot);
            row.acquired = *row.slot ? 1 : 0;
        }
    }
    sAcquisitionDone = 1;
    if (gTarvViewHFT.hft)
        HostEntry<TarvNotify::RegisterProc>(gTarvViewHFT, TarvNotify::kRegister)(
            kTarvNotifyReleaseSuites, gExtensionID,
            HostCallback(reinterpret_cast<TarvProc>(&ReleaseNotification)), nullptr);
    UiEntry(TarvUiUserInterface::kBeginSuites);
}

void ReleaseToolkitSuites(void*, void*) {
    if (!sAcquisitionDone) return;
    TarvSuite basic = ToolkitBasicSuite();
    if (!basic) return;
    auto release = SuiteEntry<TarvBasicSuite::ReleaseProc>(basic, TarvBasicSuite::kRelease);
    for (auto& row : sRows) {
        if (!row.acquired) continue;
        release(row.name, row.version);
        *row.slot = nullptr;
        row.acquired = 0;
    }
}

void ResetToolkitSuites() {
    for (auto& row : sRows) {
        *row.slot = nullptr;
        row.acquired = 0;
    }
    sAcquisitionDone = 0;
    CNukVisualObject::forgetProperties(); // the identifiers were the old host's
}

TarvSuite GetRtkHostSuite() {
    return Slot(sRtkHost);
}
TarvSuite GetRtkDialogSuite() {
    return Slot(sRtkDialog);
}
TarvSuite GetRtkItemSuite() {
    return Slot(sRtkItem);
}
TarvSuite GetRtkListSuite() {
    return Slot(sRtkList);
}
TarvSuite GetRtkEntrySuite() {
    return Slot(sRtkEntry);
}
TarvSuite GetRtkListEntrySuite() {
    return Slot(sRtkListEntry);
}
TarvSuite GetRtkHierarchyListSuite() {
    return Slot(sRtkHierList);
}
TarvSuite GetRtkNotifierSuite() {
    return Slot(sRtkNotifier);
}
TarvSuite GetRtkTrackerSuite() {
    return Slot(sRtkTracker);
}
TarvSuite GetRtkDrawerSuite() {
    return Slot(sRtkDrawer);
}
TarvSuite GetRtkImageSuite() {
    return Slot(sRtkImage);
}
TarvSuite GetRtkIconSuite() {
    return Slot(sRtkIcon);
}
TarvSuite GetRtkNukConversionSuite() {
    return Slot(sRtkNukConversion);
}
TarvSuite GetNukItemSuite() {
    return Slot(sNukItem);
}
TarvSuite GetNukVisualObjectSuite() {
    return Slot(sNukVisual);
}
TarvSuite GetNukEventSuite() {
    return Slot(sNukEvent);
}
TarvSuite GetNukPaneSuite() {
    return Slot(sNukPane);
}
TarvSuite GetNukTabSuite() {
    return Slot(sNukTab);
}
TarvSuite GetNukTabGroupSuite() {
    return Slot(sNukTabGroup);
}
TarvSuite GetNukPictureStaticSuite() {
    return Slot(sNukPicStatic);
}
TarvSuite GetNukPicturePushButtonSuite() {
    return Slot(sNukPicButton);
}
TarvSuite GetNukMultiColumnListViewSuite() {
    return Slot(sNukMclv);
}
TarvSuite GetNukCheckBoxSuite() {
    return Slot(sNukCheckBox);
}
TarvSuite GetNukWindowSuite() {
    return Slot(sNukWindow);
}
