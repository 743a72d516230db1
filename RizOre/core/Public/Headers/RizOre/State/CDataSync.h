// CDataSync: a named, host-wide change channel and use counter for data that several holders
// keep in memory.  A holder that changes the data announces it; every holder of the same name
// hears it and drops or reloads its copy.  The same name carries a host-wide count of users,
// so that the last user can write changes back.
#pragma once
#include "CHxText.h"

#include <TarvSigHostHFT.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CDataSync;

// Called by the host for every change announced under a link's name: hands the text and the
// flag to the link's owner.
void CDataSync_ChangeCallback(TarvText text, uint16_t flag, void* client);

// The link of a sync: the observer registered under the class "CDataSync" and the name,
// and the handle of the host-wide lock "CDataSync_" + name (null until first locked).
class CDataSyncLink {
public:
    CDataSyncLink(CDataSync& owner, uint16_t key);
    ~CDataSyncLink();
    CDataSyncLink(const CDataSyncLink&) = delete;
    CDataSyncLink& operator=(const CDataSyncLink&) = delete;

    const std::string& Name() const { return name_; }
    // Takes one use of the lock, made on the first call that the host answers; 0 when the host
    // makes none (asked again next time).
    int32_t Lock();
    // Tells every link of the name (the host's announcement).
    void Broadcast(TarvText text, uint16_t flag);
    TarvUseCounter Counter() const { return counter_; }

private:
    friend void CDataSync_ChangeCallback(TarvText text, uint16_t flag, void* client);
    CDataSync& owner_;
    std::string name_;
    uint16_t key_;
    TarvUseCounter counter_ = nullptr;
};

class CDataSync {
public:
    virtual ~CDataSync();
    virtual void Attach(uint16_t key);
    // Registers the channel with the low 16 bits of the owner's flag word.
    void Register(uint32_t flagWord) { Attach(static_cast<uint16_t>(flagWord & 0xFFFF)); }
    virtual void OnChanged(const CHxText& text, bool flag) = 0;
    virtual CHxText MakeName() = 0;

    void Announce(const CHxText& text, bool flag);
    bool Acquire();
    int32_t Release();
    int32_t UseCount();

protected:
    std::unique_ptr<CDataSyncLink> channel_;
    uint16_t key_ = 0;
};

// The address book's sync: an announcement drops its holder's cached book.
class CABDataSync : public CDataSync {
public:
    explicit CABDataSync(std::function<void()> dropAddressBook)
        : drop_(std::move(dropAddressBook)) {}
    // A new sync, registered with flag word 0.
    static std::unique_ptr<CABDataSync> Create(std::function<void()> dropAddressBook) {
        auto sync = std::make_unique<CABDataSync>(std::move(dropAddressBook));
        sync->Register(0);
        return sync;
    }
    void OnChanged(const CHxText&, bool) override {
        if (drop_) drop_();
    }
    CHxText MakeName() override { return CHxText("AddressBook", TextEncoding::Viewer8Bit); }

private:
    std::function<void()> drop_;
};

// The saved-appearance file's sync: an announcement marks the file object stale.
class CAPIconDataSync : public CDataSync {
public:
    void OnChanged(const CHxText&, bool) override { stale = true; }
    CHxText MakeName() override { return CHxText("APIconFile", TextEncoding::Viewer8Bit); }
    bool stale = false;
};

// A preference cabinet's sync: it only announces.
class CPrefsCabSync : public CDataSync {
public:
    void OnChanged(const CHxText&, bool) override {}
    CHxText MakeName() override { return CHxText("TelvorCPrefsCab", TextEncoding::Viewer8Bit); }
};
