// Resource contexts and string resources.  Before the plug-in loads one of its resources or
// builds a dialog, it makes its own resource file current (StTarvResourceContext) and, for
// the dialog manager, its resource context too (StRtkResourceContext); the guards restore
// what was there when they end.  Strings are loaded by number (the string table) or by name
// through the host's suite-access suite.
#pragma once
#include <TarvResourceHFT.h>
#include <TarvTextHFT.h>

#include <memory>

// The plug-in's resource file, opened from the plug-in's bundle on first use; -1 when the
// host gave no bundle or could not open it.
int16_t GetPluginResourceMap();

// Makes a resource file current for its lifetime: the plug-in's own, or the one given (with
// 0 nothing is switched); the destructor makes the previous file current again.
class StTarvResourceContext {
public:
    StTarvResourceContext();
    explicit StTarvResourceContext(int16_t file);
    virtual ~StTarvResourceContext();
    StTarvResourceContext(const StTarvResourceContext&) = delete;
    StTarvResourceContext& operator=(const StTarvResourceContext&) = delete;

private:
    int16_t savedFile_;
    int16_t ownFile_;
};

// Makes a resource file current (the one *file names, or the plug-in's own when file is null)
// and points the dialog manager's resource context at it; the destructor restores both.
class StRtkResourceContext {
public:
    explicit StRtkResourceContext(const int16_t* file = nullptr);
    virtual ~StRtkResourceContext();
    StRtkResourceContext(const StRtkResourceContext&) = delete;
    StRtkResourceContext& operator=(const StRtkResourceContext&) = delete;

private:
    const int16_t* file_;
    TarvRtkResContext savedContext_ = nullptr;
    std::unique_ptr<StTarvResourceContext> inner_;
    int16_t ownFile_ = 0;
};

// Loads string number n into out.  A number outside the string table leaves out as it was; a
// number without a string empties it.  Nothing happens when out is null.
void LoadPluginString(int32_t number, TarvText out);

// Loads the string named name into out: empty when the host gives no such string, or when
// the access suite cannot be had.  The host's string filter (the viewer preference
// "uiStringFilter" of "WyPrivate", read once) is applied to the result.
void LoadStringByName(const char* name, TarvText out);
// The viewer's own string of a key (its message keys, such as "wyConfirmChangeSecurity"); the
// text is emptied first and stays empty when the viewer has none.
void LoadHostStringByName(const char* key, TarvText out);

// The host's "QB Access Suite", acquired on demand and released at unload; a later string
// load acquires it again.
void AcquireAccessSuite();
void ReleaseAccessSuite();
bool AccessSuiteHeld();

// Forgets the opened resource file; the next use opens it again.
void ForgetPluginResourceMap();
// Forgets the opened resource file, the held access suite (without releasing it), the string
// filter read and the icons kept by name, as for a plug-in that starts inside a new host.
void ResetResourceState();
