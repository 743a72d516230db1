// The favourite marks in the preferences and the policy file's place.
#include "SecPolicy/SecPolicyStore.h"

#include "PolicyCabs.h"
#include "StoreMessages.h"

#include <TarvFileHFT.h>

using namespace secpolicy;

namespace {
// Keeps the favourite marks of the policies in one preference cabinet and works out where the
// policy file lies. Saving rewrites the whole cabinet from the store, and loading hands it back
// for a reload to match by policy id. The file's place comes from a path preference first and from
// the standard security folder otherwise.
constexpr const char* kFavoritesPref = "Qvkline:SP_Favorites";
constexpr const char* kPathPref = "Qvkline:SP_Path";
constexpr const char* kPolicyFileName = "security-policy.tarvdata";
} // namespace

CHxCab SecPolicyToInfoCab(const CHxCab& policy) {
    CHxCab info;
    info.PutString("Id", StringOf(policy, "SP_Id").c_str());
    if (TarvText name = policy.GetTextRef("SP_Name")) info.PutText("Name", name);
    info.PutAtom("Handler", policy.GetAtom("SP_Handler", 0));
    info.PutBool("IsFavorite", policy.GetBool("SP_IsFavorite", false));
    return info;
}

void SecPolicy_LoadFavorites(CSecPolicyPrefs& prefs, CHxCab& out) {
    out = CHxCab::Adopt(prefs.GetCab(kFavoritesPref));
    out.EnsureCab();
}

void SecPolicy_SaveFavorites(CSecPolicyStore& store, const std::vector<CHxCab>& kept) {
    CHxCab favorites;
    favorites.EnsureCab();
    int32_t k = 0;
    for (auto& [id, policy] : store.policies) {
        // Temporary policies are left out before k moves on, so the keys stay consecutive: of
        // three policies with the second temporary, the others get "0" and "1" and the first kept
        // entry gets "2".
        if (policy.Cab().GetBool("SP_IsTemporary", false)) continue;
        CHxCab info = SecPolicyToInfoCab(policy.Cab());
        favorites.PutCab(std::to_string(k++).c_str(), info.Handover());
    }
    for (const CHxCab& entry : kept)
        PutCabCopy(favorites, std::to_string(k++).c_str(), entry.Cab());
    CSecPolicyPrefs& prefs = SecPolicy_GetPrefs();
    prefs.PutCab(kFavoritesPref, favorites);
    prefs.Commit(true);
}

void SecPolicy_PolicyFilePath(CSecPolicyPrefs& prefs, CHxPathName& out) {
    CHxText custom = CHxText::Adopt(prefs.GetText(kPathPref));
    CHxText path(custom);
    custom.Release(false);
    if (!path.IsEmpty()) {
        out.SetFromText(path.Text(), false);
        // A preference that gives no usable path falls through to the standard folder.
        if (!out.IsEmpty()) return;
    }
    CHxPathName folder;
    if (folder.SetToStandardFolder(0, TarvStandardFolder::kSecurity, true) != 0 ||
        folder.IsEmpty())
        throw general_error(kIdsBadPath, kSource, __LINE__);
    if (out.SetToFileInStandardFolder(0, TarvStandardFolder::kSecurity, kPolicyFileName) != 0 ||
        out.IsEmpty())
        throw general_error(kIdsBadPath, kSource, __LINE__);
}
