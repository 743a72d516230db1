// The default handler's directory services: five callbacks over a list of directory handlers
// that stays empty, so the enumerations give empty cabinets and every lookup finds nothing.
#include "HandlerRecords.h"

#include "ErrorCab.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <HxUtil/Exception.h>

namespace {

// The provider of the engine a callback is given.
CDirSvcsProvider* Provider(void* engine) {
    return engine ? static_cast<CQvkHandlerEngine*>(engine)->GetDirectoryServices() : nullptr;
}

extern "C" int32_t DirSvcs_ListHandlers(void* engine, TarvCab out) {
    CDirSvcsProvider* p = Provider(engine);
    return p ? p->ListHandlers(out) : 0;
}
extern "C" int32_t DirSvcs_ListDirectories(void* engine, TarvCab out) {
    CDirSvcsProvider* p = Provider(engine);
    return p ? p->ListDirectories(out) : 0;
}
// A lookup that fails answers 0: nothing of it reaches the host as an exception.
template <class F> int32_t Lookup(void* engine, F&& call) {
    try {
        CDirSvcsProvider* p = Provider(engine);
        return p ? call(*p) : 0;
    } catch (...) {
        return 0;
    }
}
extern "C" int32_t DirSvcs_GetDirInfo(void* engine, TarvAtom directory, TarvCab out) {
    return Lookup(engine, [&](CDirSvcsProvider& p) { return p.GetDirInfo(directory, out); });
}
extern "C" int32_t DirSvcs_SetDirInfo(void* engine, TarvCab entry) {
    return Lookup(engine, [&](CDirSvcsProvider& p) { return p.SetDirInfo(entry); });
}
extern "C" int32_t DirSvcs_Connect(void* engine, TarvAtom directory, TarvCab params,
                                   uint16_t uiAllowed, DirConnectionRecord** connection) {
    return Lookup(engine, [&](CDirSvcsProvider& p) {
        return p.Connect(directory, params, uiAllowed, connection);
    });
}

} // namespace

CDirSvcsProvider::CDirSvcsProvider() = default;

CDirSvcsProvider::~CDirSvcsProvider() {
    DeleteHandlers();
    byHandler_.clear();
    if (errorText_) static_cast<void>(errorText_->Handover()); // may outlive its host: let go
    delete errorText_;
}

void CDirSvcsProvider::DeleteHandlers() {
    for (CDirHandler* h : handlers_)
        delete h;
    handlers_.clear();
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
        DeleteHandlers();
        byDirectory_.clear();
        byHandler_.clear();
        indexBuilt_ = 0;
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

// Each handler's information, then each of its directories, under "0", "1", ... counted over
// all handlers; with no handler the cabinets stay empty.
int32_t CDirSvcsProvider::ListHandlers(TarvCab out) {
    return Enumerate([&] {
        CHxCab list = CHxCab::Borrow(out);
        int32_t n = 0;
        for (CDirHandler* h : handlers_) {
            CHxCab info = h->Information();
            list.PutCab(std::to_string(n++).c_str(), info.Handover());
        }
    });
}

int32_t CDirSvcsProvider::ListDirectories(TarvCab out) {
    return Enumerate([&] {
        BuildIndex();
        CHxCab list = CHxCab::Borrow(out);
        int32_t n = 0;
        for (CDirHandler* h : handlers_)
            for (CHxCab& entry : h->DirectoryEntries())
                list.PutCab(std::to_string(n++).c_str(), entry.Handover());
    });
}

void CDirSvcsProvider::BuildIndex() {
    if (indexBuilt_) return;
    for (CDirHandler* h : handlers_) {
        byHandler_[h->HandlerID()] = h;
        for (CHxCab& entry : h->DirectoryEntries())
            byDirectory_[entry.GetAtom("dirStdEntryID", kTarvNullAtom)] = h;
    }
    indexBuilt_ = 1;
}

CDirHandler* CDirSvcsProvider::HandlerOfDirectory(TarvAtom directory) {
    BuildIndex();
    auto it = byDirectory_.find(directory);
    return it == byDirectory_.end() ? nullptr : it->second;
}

int32_t CDirSvcsProvider::GetDirInfo(TarvAtom directory, TarvCab out) {
    CDirHandler* h = HandlerOfDirectory(directory);
    return h ? h->GetDirInfo(directory, out) : 0;
}

int32_t CDirSvcsProvider::SetDirInfo(TarvCab entry) {
    if (!entry) return 0;
    CHxCab borrowed = CHxCab::Borrow(entry);
    CDirHandler* h = HandlerOfDirectory(borrowed.GetAtom("dirStdEntryID", kTarvNullAtom));
    return h ? h->SetDirInfo(entry) : 0;
}

int32_t CDirSvcsProvider::Connect(TarvAtom directory, TarvCab params, uint16_t uiAllowed,
                                  DirConnectionRecord** connection) {
    CDirHandler* h = HandlerOfDirectory(directory);
    return h ? h->Connect(directory, params, uiAllowed, connection) : 0;
}
