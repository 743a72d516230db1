#include "CRizOreDirConnection.h"

#include "HostFrame.h"

CRizOreDirConnection::SharedData::~SharedData() {
    if (!record_ || !record_->destroy) return;
    DirConnectionRecord* record = record_;
    record_ = nullptr;
    live_ = 0;
    // The handler's end of the connection; a host failure there ends nothing more.
    WithHostFrame([&] { TarvCallbackProc<DirConnDestroyProc>(record->destroy)(record); },
                  [](uint32_t) {});
}

CRizOreDirConnection::SharedData* CRizOreDirConnection::MakeShared(DirConnectionRecord* record) {
    auto* shared = new SharedData(record);
    shared->AddRef();
    return shared;
}

CRizOreDirConnection::CRizOreDirConnection(DirConnectionRecord* record)
    : shared_(MakeShared(record)) {}

CRizOreDirConnection::CRizOreDirConnection(const CRizOreDirConnection& other)
    : shared_(other.shared_) {
    if (shared_) shared_->AddRef();
}

CRizOreDirConnection& CRizOreDirConnection::operator=(const CRizOreDirConnection& other) {
    SharedData* kept = other.shared_; // read before this one lets go (other may be this)
    if (kept) kept->AddRef();
    Drop();
    shared_ = kept;
    return *this;
}

CRizOreDirConnection::~CRizOreDirConnection() {
    Drop();
}

void CRizOreDirConnection::Drop() {
    if (shared_ && shared_->Release() == 0) delete shared_;
    shared_ = nullptr;
}
