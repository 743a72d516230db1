// Windows of views as tests and the scripted user drive and read them (the entries are in
// Windows.cpp, sdk/ui/TarvUiWindowsHFT.h).  A window of views is a host window whose root view
// the plug-in fills; it lives in the current host until the plug-in or the host destroys it.
// Dead handles given to these functions throw std::invalid_argument.
#pragma once
#include "ui/script/Script.h"
#include "ui/Ui.h"

#include <TarvUiWindowsHFT.h>

#include <string>
#include <vector>

namespace tarv::host::ui::windows {

// The live windows of views, in the order they were made.
std::vector<TarvUiWindow> Live();
bool IsLiveWindow(TarvUiWindow window);
// The first live window of views with that name, or else with that title; null for none.
TarvUiWindow Find(const std::string& nameOrTitle);
std::string NameOf(TarvUiWindow window);
std::string TitleOf(TarvUiWindow window);
int32_t KindOf(TarvUiWindow window);
uint32_t FlagsOf(TarvUiWindow window);
TarvViewRect FrameOf(TarvUiWindow window);
bool IsShown(TarvUiWindow window);
// Whether a modal loop runs for the window and its end was not asked for.
bool InModalLoop(TarvUiWindow window);
TarvView RootOf(TarvUiWindow window);
// Procedures attached now: to the window (any event) and to a view (any kind).
size_t WindowProcCount(TarvUiWindow window);
size_t ViewProcCount(TarvView view);

// The user presses the close box: the window's procedures for event 1 hear of it.
void PressCloseBox(TarvUiWindow window);
// The host destroys the window: its procedures for event 0 hear of it, then it is gone with
// its views.
void HostDestroys(TarvUiWindow window);
// A command event of that code sent to the view and then to each view around it, up to the
// first whose procedures for kind 6 handle it; answers whether one did.
bool SendCommand(TarvView from, int32_t code);
// The window's views as SVG (views::Picture of the root view).
std::string Picture(TarvUiWindow window);

// "NAME" for a window without a title, else "NAME" (title "TITLE").
std::string Describe(const HostWindow& w);

} // namespace tarv::host::ui::windows

namespace tarv::host::ui::detail {
// Runs the script's answer for a window of views whose modal loop has begun.
void DriveWindow(HostWindow& w);
// The script's answer for the window (null: none expected).
const WindowAnswer* TakeWindowAnswer(const HostWindow& w);
// Writes a picture of the window into the snapshot folder, when there is one.
void SnapshotWindow(HostWindow& w, const std::string& when);
} // namespace tarv::host::ui::detail
