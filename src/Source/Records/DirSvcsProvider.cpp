// The default handler's directory services: five callbacks over a list of directory handlers
// that stays empty, so the enumerations give empty cabinets and every lookup finds nothing.
#include "HandlerRecords.h"
#include "SubPluginsQvkHandler.h"

#include "ErrorCab.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <HxUtil/Exception.h>

namespace {

CDirSvcsProvider* Provider(void*) {
    return QvkHandlerDirSvcs();
}

extern "C" int32_t DirSvcs_ListHandlers(void* engine, TarvCab out) {
    CDirSvcsProvider* p = Provider(engine);
    return p ? p->ListHandlers(out) : 0;
}
extern "C" int32_t DirSvcs_ListDirectories(void* engine, TarvCab out) {
    CDirSvcsProvider* p = Provider(engine);
    return p ? p->ListDirectories(out) : 0;
}
// No handler owns the identifier or the entry: nothing is read or written.
extern "C" int32_t DirSvcs_GetDirInfo(void*, TarvAtom, uintptr_t) {
    return 0;
}
extern "C" int32_t DirSvcs_SetDirInfo(void*, TarvCab) {
    return 0;
}
extern "C" int32_t DirSvcs_Connect(void*, TarvAtom, uintptr_t, uintptr_t) {
    return 0;
}

} // namespace

CDirSvcsProvider::CDirSvcsProvider() = default;

CDirSvcsProvider::~CDirSvcsProvider() {
    if (errorText_) static_cast<void>(errorText_->Handover()); // may outlive its host: let go
    delete errorText_;
}

bool CDirSvcsProvider::FillHandlerRecord(TarvSecurityHandlerRec& record) {
    error_ = HandlerExceptionRecord{sizeof(HandlerExceptionRecord), nullptr, 0};
    const TarvProc procs[5] = {reinterpret_cast<TarvProc>(&DirSvcs_ListHandlers),
                               reinterpret_cast<TarvProc>(&DirSvcs_ListDirectories),
                               reinterpret_cast<TarvProc>(&DirSvcs_GetDirInfo),
                               reinterpret_cast<TarvProc>(&DirSvcs_SetDirInfo),
                               reinterpret_cast<TarvProc>(&DirSvcs_Connect)};
    try {
        for (int i = 0; i < 5; ++i)
            record.directory[i] = HostCall("CDirSvcsProvider", __LINE__,
                                           [&] { return HostCallback(procs[i]); });
        return true;
    } catch (...) {
        return false;
    }
}

bool CDirSvcsProvider::Unregister(TarvSecurityHandlerRec& record) {
    try {
        for (TarvCallback& cb : record.directory)
            if (cb) {
                HostCall("CDirSvcsProvider", __LINE__, [&] { HostDestroyCallback(cb); });
                cb = nullptr;
            }
        indexBuilt_ = false;
        return true;
    } catch (...) {
        return false;
    }
}

template <class F> int32_t CDirSvcsProvider::Enumerate(F&& body) {
    try {
        body();
        return 1;
    } catch (const HxUtil::CErr& e) {
        if (!errorText_) errorText_ = new CHxText(static_cast<TarvText>(nullptr));
        *errorText_ = CHxText::Adopt(FormatExceptionText(e, true));
    } catch (...) {
        HxUtil::CErr unknown("CDirSvcsProvider", __LINE__);
        if (!errorText_) errorText_ = new CHxText(static_cast<TarvText>(nullptr));
        *errorText_ = CHxText::Adopt(FormatExceptionText(unknown, true));
    }
    error_ = HandlerExceptionRecord{sizeof(HandlerExceptionRecord), errorText_->Text(), 0};
    return 0;
}

// No handler: nothing goes into the cabinets.
int32_t CDirSvcsProvider::ListHandlers(TarvCab out) {
    return Enumerate([&] { (void)out; });
}

int32_t CDirSvcsProvider::ListDirectories(TarvCab out) {
    return Enumerate([&] {
        (void)out;
        indexBuilt_ = true;
    });
}
