// The policies of the password and certificate handlers, kept in the user's policy file.
//
// Each policy is a sub-cabinet under a decimal key of one cabinet.  The file is read on first
// need; every change is made under the file's lock on a fresh read of it and written at once
// through a temporary sibling (0600) renamed over it, so that other processes' changes are
// kept and a crash loses nothing.  A file that cannot be read is set aside as
// "<file>.unreadable-<UTC time>" before anything is written over it.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"

#include <TarvBase.h>

#include <functional>
#include <optional>
#include <string>

namespace secpolicy {

class SPHandlerCommon {
public:
    static SPHandlerCommon& Acquire();
    static void Release();
    static SPHandlerCommon* Get(); // null while nobody holds it

    // Reads the file; one that cannot be read is set aside and the policies start anew.
    int32_t Load();
    int32_t Save(); // 0 when written or clean, 1 on failure

    std::optional<std::string> FindById(const char* id) const;
    // With an empty name the n-th policy (from 1) of the handler, else the first with the name.
    std::optional<std::string> FindByHandler(TarvAtom handler, const CHxText& name, int n) const;
    CHxCab GetHandlerPolicies(TarvAtom handler);
    int32_t AddPolicy(const char* prefix, CHxCab& policy);
    int32_t UpdatePolicy(const CHxCab& policy);
    int32_t DeletePolicy(const char* id);

    const CHxCab& Policies() const { return policies_; }
    bool Dirty() const { return dirty_; }

private:
    SPHandlerCommon() = default;
    ~SPHandlerCommon();
    std::string FilePath() const;
    // Reads the file into the cabinet; false when it exists and cannot be read.
    bool ReadFile(const std::string& path, bool& exists);
    void AddBuiltIns();
    void ReadFresh(const std::string& path);
    // Under the file's lock: a fresh read, the change, the write.  The change's result is
    // answered; a change that answers non-zero writes nothing.
    int32_t Change(const std::function<int32_t()>& change);
    void SetUnreadableAside(const std::string& path);

    CHxCab policies_;
    bool notLoaded_ = true;
    bool dirty_ = false;
    bool toldUnreadable_ = false;
};

// The lowest free decimal key of the cabinet.
std::string FreeKey(const CHxCab& cab);

} // namespace secpolicy
