// The dialog-manager and second-toolkit suites: acquired together on first use through the
// host's basic suite, released at the host's release notification, one getter each.
#pragma once
#include <TarvDialogSuites.h>

#include <cstddef>
#include <cstdint>

// One row of the suite table.
struct ToolkitSuiteRow {
    const char* name;
    uint32_t version;
    TarvSuite* slot;
    uint32_t acquired;
};

constexpr size_t kToolkitSuiteCount = 39;
// The rows, in acquisition order.
const ToolkitSuiteRow* ToolkitSuiteRows();

// Acquires every suite once per process; later calls return at once.
void EnsureToolkitSuites();
// The host's release notification: gives every acquired suite back; no new acquisition follows.
void ReleaseToolkitSuites(void* args, void* client);
// Forgets every slot and flag without giving anything back, as for a plug-in that starts inside
// a new host.
void ResetToolkitSuites();

TarvSuite GetRtkHostSuite();
TarvSuite GetRtkDialogSuite();
TarvSuite GetRtkItemSuite();
TarvSuite GetRtkListSuite();
TarvSuite GetRtkEntrySuite();
TarvSuite GetRtkListEntrySuite();
TarvSuite GetRtkHierarchyListSuite();
TarvSuite GetRtkNotifierSuite();
TarvSuite GetRtkTrackerSuite();
TarvSuite GetRtkDrawerSuite();
TarvSuite GetRtkImageSuite();
TarvSuite GetRtkIconSuite();
TarvSuite GetRtkNukConversionSuite();
TarvSuite GetNukItemSuite();
TarvSuite GetNukVisualObjectSuite();
TarvSuite GetNukEventSuite();
TarvSuite GetNukPaneSuite();
TarvSuite GetNukTabSuite();
TarvSuite GetNukTabGroupSuite();
TarvSuite GetNukPictureStaticSuite();
TarvSuite GetNukPicturePushButtonSuite();
TarvSuite GetNukMultiColumnListViewSuite();
TarvSuite GetNukCheckBoxSuite();
TarvSuite GetNukWindowSuite();

// The host's basic suite ("TarvViewQuenbry" entry 1), or null.
TarvSuite ToolkitBasicSuite();
// One suite outside the table, acquired and given back by its user; null when refused.
TarvSuite AcquireHostSuite(const char* name, uint32_t version);
void ReleaseHostSuite(const char* name, uint32_t version);

// Entry n of a suite as a procedure of type F.
template <class F> inline F SuiteEntry(TarvSuite suite, unsigned n) {
    return reinterpret_cast<F>(suite[n]);
}

// Entry n of the suite a getter answers, as a procedure of type F. The getter is asked on every
// call and nothing is checked: a caller that may run without the suite tests the getter first.
template <TarvSuite (*Getter)(), class F> inline F SuiteEntryOf(unsigned n) {
    return SuiteEntry<F>(Getter(), n);
}

// The accessors the dialogs call through, one per suite, each named for the namespace of its
// entry numbers: RtkItemSuiteEntry<TarvRtkItemSuite::ShowProc>(TarvRtkItemSuite::kShow)(item, 1).
template <class F> inline constexpr auto RtkDialogSuiteEntry = &SuiteEntryOf<&GetRtkDialogSuite, F>;
template <class F> inline constexpr auto RtkItemSuiteEntry = &SuiteEntryOf<&GetRtkItemSuite, F>;
template <class F> inline constexpr auto RtkListSuiteEntry = &SuiteEntryOf<&GetRtkListSuite, F>;
template <class F> inline constexpr auto RtkEntrySuiteEntry = &SuiteEntryOf<&GetRtkEntrySuite, F>;
template <class F>
inline constexpr auto RtkHierListSuiteEntry = &SuiteEntryOf<&GetRtkHierarchyListSuite, F>;
template <class F> inline constexpr auto RtkDrawerSuiteEntry = &SuiteEntryOf<&GetRtkDrawerSuite, F>;
template <class F> inline constexpr auto NukItemSuiteEntry = &SuiteEntryOf<&GetNukItemSuite, F>;
template <class F> inline constexpr auto NukEventSuiteEntry = &SuiteEntryOf<&GetNukEventSuite, F>;
template <class F>
inline constexpr auto NukCheckBoxSuiteEntry = &SuiteEntryOf<&GetNukCheckBoxSuite, F>;
template <class F>
inline constexpr auto NukPictureSuiteEntry = &SuiteEntryOf<&GetNukPictureStaticSuite, F>;
template <class F>
inline constexpr auto NukListViewSuiteEntry = &SuiteEntryOf<&GetNukMultiColumnListViewSuite, F>;
