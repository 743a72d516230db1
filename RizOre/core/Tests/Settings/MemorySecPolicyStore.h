// An in-memory security-policy store for the settings tests: policies keyed by "SP_Id", with
// their favourite marks; a policy named "refused" cannot be created, and applying raises when
// told to.
#pragma once
#include "RizOre/Settings/SecPolicyStore.h"

#include "HostAccess.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Keeps policies in a vector and logs each successful create, update and delete, and each
// favourite or apply request, as text in calls, so a test can check both the outcome and the
// order. Lookups by id use the Policy's own id field, not the "SP_Id" inside its data.
class MemorySecPolicyStore : public ISecPolicyStore {
public:
    struct Policy {
        std::string id;
        CHxCab data;
        bool favorite = false;
    };
    // Returns the matches under "0", "1", ... in store order, so the keys are positions and not
    // policy ids.
    TarvCab SecPolicy_GetPolicies(const CHxCab& filter) override {
        CHxCab out;
        out.EnsureCab();
        int32_t n = 0;
        // The differing defaults -1 and -2 keep a missing category from matching a missing one; a
        // handler missing on both sides does match.
        for (const Policy& p : policies)
            if (p.data.GetAtom("SP_Handler", kTarvNullAtom) ==
                    filter.GetAtom("SP_Handler", kTarvNullAtom) &&
                p.data.GetInt("SP_Category", -1) == filter.GetInt("SP_Category", -2)) {
                // Handover gives a cabinet away, so a copy is handed out and the stored one stays.
                CHxCab copy(p.data);
                out.PutCab(std::to_string(n++).c_str(), copy.Handover());
            }
        TarvCab cab = out.Handover();
        return cab;
    }
    bool SecPolicy_NameExists(TarvAtom handler, const CHxText& name, std::string* id) override {
        for (const Policy& p : policies) {
            CHxText stored = p.data.GetText("SP_Name");
            // The text is tested first, so a policy without a name is passed over instead of
            // compared.
            const bool same = p.data.GetAtom("SP_Handler", kTarvNullAtom) == handler &&
                              stored.Text() && stored.CompareExact(name) == 0;
            if (same) {
                if (id) *id = p.id;
                return true;
            }
        }
        return false;
    }
    void SecPolicy_CreatePolicy(const CHxCab& policy, std::string* id) override {
        CHxText name = policy.GetText("SP_Name");
        int32_t len = 0;
        const char* bytes = name.Text() ? name.GetBytesRef(&len, TextEncoding::PDFText) : nullptr;
        const bool refused = bytes && std::string(bytes, len) == "refused";
        if (refused) throw std::runtime_error("refused");
        // The counter only grows, so after "SP1" is deleted the next policy is still "SP2". A
        // refused name throws before this line and uses up no number.
        Policy p{"SP" + std::to_string(++made), CHxCab(policy)};
        p.data.PutString("SP_Id", p.id.c_str());
        if (id) *id = p.id;
        policies.push_back(p);
        calls.push_back("create " + p.id);
    }
    void SecPolicy_Delete(const std::string& id) override {
        for (size_t i = 0; i < policies.size(); ++i)
            if (policies[i].id == id) {
                policies.erase(policies.begin() + static_cast<long>(i));
                calls.push_back("delete " + id);
                return;
            }
        throw std::runtime_error("no policy " + id);
    }
    // An unknown id changes nothing and does not raise, but is logged all the same, as in
    // "favorite SP1 1".
    void SecPolicy_SetFavorite(const std::string& id, bool favorite) override {
        for (Policy& p : policies)
            if (p.id == id) p.favorite = favorite;
        calls.push_back("favorite " + id + (favorite ? " 1" : " 0"));
    }

    // Replaces the data as a whole; the id and the favourite mark stay.
    void SecPolicy_UpdatePolicy(const std::string& id, const CHxCab& policy) override {
        for (Policy& p : policies)
            if (p.id == id) {
                p.data = CHxCab(policy);
                calls.push_back("update " + id);
                return;
            }
        throw std::runtime_error("no policy " + id);
    }
    // Records the policy as it is applied; a policy named "apply fails" raises.
    void SecPolicy_ApplyToDocument(const std::string& id, TarvPDDoc, bool allowUI) override {
        calls.push_back("apply " + id + (allowUI ? " ui" : ""));
        for (Policy& p : policies)
            if (p.id == id) applied.push_back(CHxCab(p.data));
        // Thrown after the call and the policy were recorded, so a failed attempt can still be
        // seen in both lists.
        if (failApply) throw std::runtime_error("apply fails");
    }

    std::vector<Policy> policies;
    std::vector<std::string> calls;
    std::vector<CHxCab> applied;
    bool failApply = false;
    int made = 0;
};
