// Views that call the plug-in back - push buttons, static icons and static texts - and gaps
// ("TarvViewUserInterface" 210, 212, 209 and 191); and what tests and the scripted user do
// with them (Views.h).
#include "ViewsTables.h"

#include "ui/Ui.h"
#include "Windows.h"
#include "core/Host.h"

#include <stdexcept>

namespace tarv::host::ui::views {
namespace {

using namespace detail;

template <int T> int32_t SetTitle(TarvView h, TarvText text) {
    Of(h, static_cast<Tab>(T)).title = Utf8Of(text);
    return 0;
}
int32_t SetIcon(TarvView h, TarvRtkIcon icon) {
    Of(h, kStaticIcon).icon = icon ? Resolve<Icon>(icon, ObjKind::Icon).name : std::string();
    return 0;
}
template <int T, int Slot> int32_t SetProc(TarvView h, TarvViewControlProc proc) {
    Of(h, static_cast<Tab>(T)).slots[Slot].proc = proc;
    return 0;
}
template <int T, int Slot> int32_t SetClient(TarvView h, void* client) {
    Of(h, static_cast<Tab>(T)).slots[Slot].client = client;
    return 0;
}
template <Cls C, int T, unsigned N> TarvView CreateIn(TarvView parent, int32_t word) {
    return HandleOf(&Create(C, parent, static_cast<Tab>(T), N, word));
}

// The three slots of a static icon or text: procedure entry k, client data entry k + 1.
template <int T, unsigned P1, unsigned P2, unsigned P3> void SetSlots(Table& t) {
    t.Set<&SetProc<T, 0>>(P1);
    t.Set<&SetClient<T, 0>>(P1 + 1);
    t.Set<&SetProc<T, 1>>(P2);
    t.Set<&SetClient<T, 1>>(P2 + 1);
    t.Set<&SetProc<T, 2>>(P3);
    t.Set<&SetClient<T, 2>>(P3 + 1);
}

Table* ButtonTable() {
    namespace B = TarvViewPushButton;
    Table* t = NewWordTable<kPushButton, B::kCount>();
    t->Set<&SetTitle<kPushButton>>(B::kSetTitle);
    t->Set<&SetProc<kPushButton, 0>>(B::kSetProc);
    t->Set<&SetClient<kPushButton, 0>>(B::kSetClient);
    t->Set<&CreateIn<Cls::PushButton, kPushButton, B::kCreate>>(B::kCreate);
    return t;
}

Table* IconTable() {
    namespace I = TarvViewStaticIcon;
    Table* t = NewWordTable<kStaticIcon, I::kCount>();
    t->Set<&SetIcon>(I::kSetIcon);
    SetSlots<kStaticIcon, I::kSetProc1, I::kSetProc2, I::kSetProc3>(*t);
    t->Set<&CreateIn<Cls::StaticIcon, kStaticIcon, I::kCreate>>(I::kCreate);
    return t;
}

Table* TextTable() {
    namespace X = TarvViewStaticText;
    Table* t = NewWordTable<kStaticText, X::kCount>();
    t->Set<&SetTitle<kStaticText>>(X::kSetText);
    SetSlots<kStaticText, X::kSetProc1, X::kSetProc2, X::kSetProc3>(*t);
    t->Set<&CreateIn<Cls::StaticText, kStaticText, X::kCreate>>(X::kCreate);
    return t;
}

Table* GapTable() {
    Table* t = NewWordTable<kGap, TarvViewGap::kCount>();
    t->Set<&CreateIn<Cls::Gap, kGap, TarvViewGap::kCreate>>(TarvViewGap::kCreate);
    return t;
}

void Install(Host& h) {
    using namespace TarvViewUI;
    DefineProcs<&ButtonTable>(h, kPushButtonProcs);
    DefineProcs<&IconTable>(h, kStaticIconProcs);
    DefineProcs<&TextTable>(h, kStaticTextProcs);
    DefineProcs<&GapTable>(h, kGapProcs);
}

const HostModule module("ui control views", &Install);

View& Control(TarvView h) {
    View& v = Live(h);
    if (v.cls != Cls::PushButton && v.cls != Cls::StaticIcon && v.cls != Cls::StaticText)
        throw std::invalid_argument("not a push button, static icon or static text");
    return v;
}

View* FindButton(View& v, const std::string& label) {
    if (!v.visible) return nullptr;
    if (v.cls == Cls::PushButton && v.title == label) return &v;
    for (View* c : v.children)
        if (View* found = FindButton(*c, label)) return found;
    return nullptr;
}

} // namespace

std::string TitleOf(TarvView view) {
    View& v = Live(view);
    if (v.cls != Cls::PushButton && v.cls != Cls::StaticText)
        throw std::invalid_argument("not a push button or static text");
    return v.title;
}

std::string IconOf(TarvView icon) {
    return LiveOf(icon, Cls::StaticIcon).icon;
}

int32_t CallBack(TarvView view, int slot, int32_t event) {
    View& v = Control(view);
    const int slots = v.cls == Cls::PushButton ? 1 : 3;
    if (slot < 1 || slot > slots || !v.slots[slot - 1].proc)
        throw std::invalid_argument("no procedure in slot " + std::to_string(slot));
    const Slot s = v.slots[slot - 1];
    return s.proc(view, s.client, event);
}

bool PressPushButton(TarvView root, const std::string& label) {
    // The root is the window's or pane's own: what is shown is what it holds.
    View& r = Live(root);
    View* b = r.cls == Cls::PushButton && r.title == label ? &r : nullptr;
    for (size_t i = 0; i < r.children.size() && !b; ++i)
        b = FindButton(*r.children[i], label);
    if (!b) throw std::invalid_argument("no shown push button \"" + label + "\"");
    LogEvent("push button pressed: \"" + label + "\"");
    return PressButtonView(HandleOf(b));
}

bool PressButtonView(TarvView button) {
    View& b = LiveOf(button, Cls::PushButton);
    if (b.slots[0].proc) {
        CallBack(button, 1, 0);
        return true;
    }
    auto it = b.settings.find(
        std::make_pair(std::string(TabName(kPushButton)), unsigned{TarvViewPushButton::kCreate}));
    if (it == b.settings.end() || !it->second) return false;
    return windows::SendCommand(button, it->second);
}

} // namespace tarv::host::ui::views
