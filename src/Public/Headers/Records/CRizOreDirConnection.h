// CRizOreDirConnection: the plug-in's handle on an open directory connection (the record a
// handler's connect entry handed out).  Copies share one state; the last copy to go calls the
// record's destroy entry, once.
#pragma once
#include <TarvSecurityHandler.h>

#include "HxUtil/Base.h"
#include "HxUtil/RefCount.h"

class CRizOreDirConnection {
public:
    class SharedData : public HxUtil::CBase, public HxUtil::CRefCount {
    public:
        explicit SharedData(DirConnectionRecord* record) : record_(record) {}
        // Ends the connection when a record is held.
        ~SharedData() override;
        SharedData(const SharedData&) = delete;
        SharedData& operator=(const SharedData&) = delete;
        DirConnectionRecord* Record() const { return record_; }

    private:
        uint32_t live_ = 1;
        DirConnectionRecord* record_;
    };

    CRizOreDirConnection() = default;
    // Takes the connection over (null: an empty handle).
    explicit CRizOreDirConnection(DirConnectionRecord* record);
    CRizOreDirConnection(const CRizOreDirConnection& other);
    CRizOreDirConnection& operator=(const CRizOreDirConnection& other);
    ~CRizOreDirConnection();

    // A new shared state holding the record, counted once, for the holder.
    static SharedData* MakeShared(DirConnectionRecord* record);

    DirConnectionRecord* Record() const { return shared_ ? shared_->Record() : nullptr; }
    bool IsEmpty() const { return Record() == nullptr; }

private:
    void Drop();
    SharedData* shared_ = nullptr;
};
