#include "PluginUtilsLockbox.h"

#include "LockboxImpl.h"
#include "SubPluginsRizOre.h"

#include <memory>

namespace {

// Hands each call to the store of the current host, made when first needed.
class ProcessLockbox final : public CPasswordLockbox {
public:
    void AddEntry(std::string& id, const CHxText& user,
                  const HxUtil::IConstText& password) override {
        Current().AddEntry(id, user, password);
    }
    void AddEntry(std::string& id, const CHxText& user, const HxCrypt::CSecData& secret) override {
        Current().AddEntry(id, user, secret);
    }
    bool UpdateEntry(const char* id, const CHxText& user,
                     const HxUtil::IConstText& password) override {
        return Current().UpdateEntry(id, user, password);
    }
    bool UpdateEntry(const char* id, const CHxText& user,
                     const HxCrypt::CSecData& secret) override {
        return Current().UpdateEntry(id, user, secret);
    }
    bool GetEntry(const char* id, CHxText& user, HxCrypt::CSecData& secret) override {
        return Current().GetEntry(id, user, secret);
    }
    LockboxIdIterator* BeginIds(const CHxText& user) override { return Current().BeginIds(user); }
    LockboxIdIterator* EndIds(const CHxText& user) override { return Current().EndIds(user); }
    bool RemoveEntry(const char* id) override { return Current().RemoveEntry(id); }

    void Release() { current_.reset(); }

private:
    CPasswordLockbox& Current() {
        if (!current_) current_ = std::make_unique<CPasswordLockboxImpl>();
        return *current_;
    }

    std::unique_ptr<CPasswordLockboxImpl> current_;
};

ProcessLockbox& Process() {
    // Never destroyed: at exit an open store's records belong to a host that is gone.
    static ProcessLockbox* const box = new ProcessLockbox;
    return *box;
}

} // namespace

CPasswordLockbox& GetPasswordLockbox() {
    return Process();
}

void ReleasePasswordLockbox() {
    Process().Release();
}

bool IsPasswordSavingAllowed() {
    return GetStartupSecurityPref(GetRizOreStartup(), "Qvkline:AllowPasswordSaving", 1) != 0;
}
