#include "SPHandlerCommon.h"

#include "CaughtFailure.h"
#include "HandlerIds.h"
#include "PolicyCabs.h"
#include "PolicyFile.h"
#include "StoreMessages.h"

#include "SecPolicy/SecPolicyStore.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "LockboxEntries.h"

#include <HxCrypt/Algorithms/Random.h>
#include <HxUtil/Encoding.h>
#include <HxUtil/Logger.h>

#include <TarvCoreToolHFT.h>

namespace secpolicy {
namespace {

constexpr const char* kModule = "SPHandlerCommon";

SPHandlerCommon* gCommon = nullptr;
int gUses = 0;

bool FipsMode() {
    try {
        return HX_HOST_CALL(kModule, HostEntry<TarvCoreTool::FipsModeProc>(
                                         gCoreToolHFT, TarvCoreTool::kFipsMode)()) != 0;
    } catch (...) {
        return false;
    }
}

CHxCab BuiltIn(const char* id, uint16_t name, uint16_t comments, const char* handler) {
    CHxCab p;
    p.PutString("SP_Id", id);
    CHxText n(name), c(comments);
    p.PutText("SP_Name", n.Text());
    p.PutText("SP_Comments", c.Text());
    p.PutAtom("SP_Handler", Atom(handler));
    p.PutInt("SP_Target", 0);
    p.PutBool("SP_IsInteractive", true);
    p.PutInt("SP_Category", 0);
    return p;
}

std::string MakePolicyId(const char* prefix) {
    uint8_t bytes[16];
    HxCrypt::generateRandom(bytes, sizeof bytes);
    HxUtil::CMemBlob b64 = HxUtil::EncodeBase64(HxUtil::CMemBlob(bytes, sizeof bytes));
    return std::string(prefix) +
           std::string(reinterpret_cast<const char*>(b64.Data()), b64.Size());
}

} // namespace

std::string FreeKey(const CHxCab& cab) {
    for (int32_t k = 0;; ++k)
        if (!cab.HasKey(std::to_string(k).c_str())) return std::to_string(k);
}

SPHandlerCommon& SPHandlerCommon::Acquire() {
    if (!gCommon) gCommon = new SPHandlerCommon();
    ++gUses;
    return *gCommon;
}

void SPHandlerCommon::Release() {
    if (gUses == 0 || --gUses > 0) return;
    delete gCommon;
    gCommon = nullptr;
}

SPHandlerCommon* SPHandlerCommon::Get() {
    return gCommon;
}

SPHandlerCommon::~SPHandlerCommon() {
    try {
        if (dirty_) Change([] { return int32_t(0); });
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "saving the changed policies");
    }
}

std::string SPHandlerCommon::FilePath() const {
    CHxPathName path;
    SecPolicy_PolicyFilePath(SecPolicy_GetPrefs(), path);
    return PlatformPath(path);
}

bool SPHandlerCommon::ReadFile(const std::string& path, bool& exists) {
    CHxCab read;
    if (!ReadPolicyFile(path, read, exists)) return false;
    policies_ = exists ? read : CHxCab();
    policies_.EnsureCab();
    return true;
}

void SPHandlerCommon::AddBuiltIns() {
    const TarvAtom standard = Atom(kStandardName);
    CHxText none;
    if (FipsMode()) {
        for (int n = 1;; ++n) {
            auto key = FindByHandler(standard, none, n);
            if (!key) break;
            CHxCab p = CHxCab::Borrow(SubCab(policies_, key->c_str()));
            if (!p.GetBool("SP_IsHidden", false)) {
                p.PutBool("SP_IsHidden", true);
                dirty_ = true;
            }
        }
    } else {
        for (int n = 1;; ++n) {
            auto key = FindByHandler(standard, none, n);
            if (!key) break;
            CHxCab p = CHxCab::Borrow(SubCab(policies_, key->c_str()));
            if (p.GetBool("SP_IsHidden", false)) {
                p.PutBool("SP_IsHidden", false);
                dirty_ = true;
            }
        }
        if (!FindById(kStdDefaultId)) {
            CHxCab p = BuiltIn(kStdDefaultId, kIdsDefStdName, kIdsDefStdDesc, kStandardName);
            policies_.PutCab(FreeKey(policies_).c_str(), p.Handover());
            dirty_ = true;
        }
    }
    if (!FindById(kPkiDefaultId)) {
        CHxCab p = BuiltIn(kPkiDefaultId, kIdsDefPkiName, kIdsDefPkiDesc, kRizOreName);
        policies_.PutCab(FreeKey(policies_).c_str(), p.Handover());
        dirty_ = true;
    }
}

int32_t SPHandlerCommon::Load() {
    const std::string path = FilePath();
    PolicyFileLock lock(path);
    ReadFresh(path);
    return 0;
}

void SPHandlerCommon::ReadFresh(const std::string& path) {
    bool exists = false;
    bool ok = false;
    try {
        ok = ReadFile(path, exists);
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "reading the policy file");
    }
    if (!ok) {
        HxUtil::Logger::Instance().Log(HxUtil::Logger::kError, kModule, __LINE__,
                                       "failed loading the policies");
        // Nothing is ever written over policies that could not be read.
        SetUnreadableAside(path);
        policies_ = CHxCab();
        policies_.EnsureCab();
    }
    dirty_ = false;
    notLoaded_ = false;
    AddBuiltIns();
}

void SPHandlerCommon::SetUnreadableAside(const std::string& path) {
    const std::string kept = SetFileAside(path);
    if (kept.empty() || toldUnreadable_) return;
    toldUnreadable_ = true;
    TellSetAside(kept);
}

int32_t SPHandlerCommon::Change(const std::function<int32_t()>& change) {
    const std::string path = FilePath();
    PolicyFileLock lock(path);
    if (!lock.Held()) {
        // Unlocked, another run's change could be lost: this one is refused.
        HxUtil::Logger::Instance().Log(HxUtil::Logger::kError, kModule, __LINE__, "%s",
                                       lock.Message().c_str());
        TellNotChanged(lock.Message());
        return 1;
    }
    ReadFresh(path);
    int32_t r = change();
    if (r == 0) dirty_ = true;
    if (dirty_ && WritePolicyFile(path, policies_))
        dirty_ = false;
    else if (dirty_) {
        HxUtil::Logger::Instance().Log(HxUtil::Logger::kError, kModule, __LINE__,
                                       "failed saving the policies");
        TellNotChanged(path + " could not be written");
        return r ? r : 1;
    }
    return r;
}

int32_t SPHandlerCommon::Save() {
    if (!dirty_) return 0;
    Change([] { return int32_t(0); });
    return dirty_ ? 1 : 0;
}

std::optional<std::string> SPHandlerCommon::FindById(const char* id) const {
    if (!id) return std::nullopt;
    for (int32_t i = 0, n = policies_.NumKeys(); i < n; ++i) {
        int16_t type = 0;
        const char* key = policies_.GetKeyAt(i, &type);
        if (!key || type != kTarvCabCab) continue;
        CHxCab p = CHxCab::Borrow(SubCab(policies_, key));
        if (StringOf(p, "SP_Id") == id && p.HasKey("SP_Id")) return std::string(key);
    }
    return std::nullopt;
}

std::optional<std::string> SPHandlerCommon::FindByHandler(TarvAtom handler, const CHxText& name,
                                                          int n) const {
    for (int32_t i = 0, count = policies_.NumKeys(); i < count; ++i) {
        int16_t type = 0;
        const char* key = policies_.GetKeyAt(i, &type);
        if (!key || type != kTarvCabCab) continue;
        CHxCab p = CHxCab::Borrow(SubCab(policies_, key));
        if (p.GetAtom("SP_Handler", 0) != handler) continue;
        if (name.IsEmpty()) {
            if (--n == 0) return std::string(key);
            continue;
        }
        CHxText stored = TextOf(p, "SP_Name");
        if (!stored.IsEmpty() && stored.Compare(name) == 0) return std::string(key);
    }
    return std::nullopt;
}

CHxCab SPHandlerCommon::GetHandlerPolicies(TarvAtom handler) {
    if (notLoaded_) Load();
    CHxCab out;
    out.EnsureCab();
    int32_t k = 0;
    for (int32_t i = 0, n = policies_.NumKeys(); i < n; ++i) {
        int16_t type = 0;
        const char* key = policies_.GetKeyAt(i, &type);
        if (!key || type != kTarvCabCab) continue;
        TarvCab sub = SubCab(policies_, key);
        CHxCab p = CHxCab::Borrow(sub);
        if (p.GetAtom("SP_Handler", 0) == handler)
            PutCabCopy(out, std::to_string(k++).c_str(), sub);
    }
    return out;
}

int32_t SPHandlerCommon::AddPolicy(const char* prefix, CHxCab& policy) {
    return Change([&] {
        const TarvAtom handler = policy.GetAtom("SP_Handler", 0);
        CHxText name = TextOf(policy, "SP_Name");
        if (!name.IsEmpty() && FindByHandler(handler, name, 1))
            throw sec_policy_error(1, kIdsPolicyExists, kModule, __LINE__);
        std::string id;
        for (int tries = 0;; ++tries) {
            if (tries == 100) throw HxUtil::CErr(kModule, __LINE__);
            id = MakePolicyId(prefix);
            if (!FindById(id.c_str())) break;
        }
        policy.PutString("SP_Id", id.c_str());
        CHxCab stored(policy.Cab());
        StripPasswords(stored);
        policies_.PutCab(FreeKey(policies_).c_str(), stored.Handover());
        return int32_t(0);
    });
}

int32_t SPHandlerCommon::UpdatePolicy(const CHxCab& policy) {
    return Change([&] {
        auto key = FindById(StringOf(policy, "SP_Id").c_str());
        if (!key || !policy.HasKey("SP_Id")) return int32_t(1);
        CHxText newName = TextOf(policy, "SP_Name");
        {
            CHxCab stored = CHxCab::Borrow(SubCab(policies_, key->c_str()));
            CHxText oldName = TextOf(stored, "SP_Name");
            const bool renamed = oldName.IsEmpty() != newName.IsEmpty() ||
                                 (!oldName.IsEmpty() && oldName.Compare(newName) != 0);
            if (renamed && !newName.IsEmpty()) {
                auto other = FindByHandler(policy.GetAtom("SP_Handler", 0), newName, 1);
                if (other && *other != *key)
                    throw sec_policy_error(1, kIdsPolicyExists, kModule, __LINE__);
            }
        }
        CHxCab copy(policy.Cab());
        StripPasswords(copy);
        policies_.PutCab(key->c_str(), copy.Handover());
        return int32_t(0);
    });
}

int32_t SPHandlerCommon::DeletePolicy(const char* id) {
    return Change([&] {
        auto key = FindById(id);
        if (!key) return int32_t(1);
        CHxCab stored = CHxCab::Borrow(SubCab(policies_, key->c_str()));
        if (stored.GetInt("SP_Category", 2) != 0) {
            CHxCab data = CHxCab::Borrow(SubCab(stored, "SP_HandlerData"));
            for (const char* idKey : {"UserPWId", "OwnerPWId"})
                if (!data.IsEmpty() && data.HasKey(idKey))
                    LockboxRemoveEntry(StringOf(data, idKey).c_str());
            stored.Release(); // its entry goes next
            policies_.RemoveKey(key->c_str());
        } else {
            stored.PutBool("SP_IsHidden", true);
        }
        return int32_t(0);
    });
}

} // namespace secpolicy
