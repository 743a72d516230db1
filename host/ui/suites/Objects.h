// Handles of the user-interface suites: every object handed out to a plug-in derives from Obj
// and stays in the live registry while it exists, so that a stale or foreign handle raises
// kTarvUiErrHandle instead of being followed.
#pragma once
#include <TarvDialogSuites.h>

#include <cstdint>

namespace tarv::host::ui {

enum class ObjKind : uint8_t {
    Dialog,
    Window,
    NukWindow,
    Item,
    NukItem,
    VisualObject,
    Pane,
    Tab,
    TabGroup,
    Picture,
    PictureButton,
    CheckBox,
    ListView,
    List,
    Entry,
    HierLevel,
    HierEntry,
    Notifier,
    Tracker,
    Event,
    Drawer,
    Port,
    Image,
    Icon,
    HostWindow,
    Cursor,
    Resource,
    Converter,
    Stream,
};

class Obj {
public:
    explicit Obj(ObjKind kind);
    virtual ~Obj();
    Obj(const Obj&) = delete;
    Obj& operator=(const Obj&) = delete;
    ObjKind ObjectKind() const { return kind_; }

private:
    ObjKind kind_;
};

// The live object behind a handle, or a raise of kTarvUiErrHandle.
Obj& ResolveObj(const void* handle, ObjKind kind);
// The same for an optional handle: null stays null.
Obj* ResolveOptional(const void* handle, ObjKind kind);
bool IsLive(const void* handle, ObjKind kind);

template <class T> T& Resolve(const void* handle, ObjKind kind) {
    return static_cast<T&>(ResolveObj(handle, kind));
}

template <class H> H ToHandle(Obj& obj) {
    return reinterpret_cast<H>(&obj);
}
template <class H> H ToHandle(Obj* obj) {
    return obj ? reinterpret_cast<H>(obj) : nullptr;
}

// Raises a host error (unwinds to the innermost exception frame).
[[noreturn]] void Fail(uint32_t code);

} // namespace tarv::host::ui
