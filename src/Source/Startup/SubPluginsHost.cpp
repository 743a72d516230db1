#include "SubPluginsHost.h"

#include "HostFrame.h"

TarvCallback RegisterNumberedNotification(uint32_t number, TarvNotifyProc proc, const char* source,
                                          int32_t line) {
    return HostCall(source, line, [&] {
        TarvCallback cb = HostCallback(reinterpret_cast<TarvProc>(proc));
        HostEntry<TarvNotify::RegisterProc>(gTarvViewHFT, TarvNotify::kRegister)(
            number, gExtensionID, cb, nullptr);
        return cb;
    });
}

void RegisterNamedNotification(const char* name, TarvNamedNotifyProc proc, void* client,
                               const char* source, int32_t line) {
    HostCall(source, line, [&] {
        HostEntry<TarvViewNotify::RegisterNamedProc>(gTarvViewHFT, TarvViewNotify::kRegisterNamed)(
            name, reinterpret_cast<TarvProc>(proc), client);
    });
}

void UnregisterNamedNotification(const char* name, TarvNamedNotifyProc proc, void* client,
                                 const char* source, int32_t line) {
    HostCall(source, line, [&] {
        HostEntry<TarvViewNotify::UnregisterNamedProc>(
            gTarvViewHFT, TarvViewNotify::kUnregisterNamed)(name, reinterpret_cast<TarvProc>(proc),
                                                            client);
    });
}

bool SetMenuItemProc(const char* name, TarvMenuItemProc proc, const char* source, int32_t line) {
    return HostCall(source, line, [&] {
        TarvMenuBar bar =
            HostEntry<TarvViewMenu::MenuBarProc>(gTarvViewHFT, TarvViewMenu::kMenuBar)();
        TarvMenuItem item =
            HostEntry<TarvViewMenu::FindItemProc>(gTarvViewHFT, TarvViewMenu::kFindItem)(bar, name);
        if (!item) return false;
        auto release =
            HostEntry<TarvViewMenu::ReleaseItemProc>(gTarvViewHFT, TarvViewMenu::kReleaseItem);
        WithHostFrame(
            [&] {
                HostEntry<TarvViewMenu::SetExecuteProcProc>(gTarvViewHFT,
                                                            TarvViewMenu::kSetExecuteProc)(
                    item, HostCallback(reinterpret_cast<TarvProc>(proc)), nullptr);
            },
            [&](uint32_t code) {
                release(item); // the item is given back on failure too
                HostRaise(code);
            });
        release(item);
        return true;
    });
}
