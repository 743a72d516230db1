// Accounts of one subject at one server that two processes stored at the same time (two first
// logins on one profile) become one.
#include "RC/RCCredentialProvider.h"

#include <HxUtil/Text.h>

#include <algorithm>
#include <vector>

namespace RC {

namespace {

class IDList : public HxUtil::CBase, public CredentialDB::IDSink {
public:
    explicit IDList(std::vector<AccountID>& ids) : ids_(&ids) {}
    CredentialDB::IDSink* Clone() const override { return new IDList(*this); }
    void Put(const AccountID& id) override { ids_->push_back(id); }

private:
    std::vector<AccountID>* ids_;
};

} // namespace

void RCPAccount::JoinTwins() {
    if (!id_ || !samlName_) return;
    CredentialDB* db = session_->Database();
    // The database as the profile holds it now, other processes' stores too.
    db->Reread();
    // This account counts even when another process has already removed it as a twin: it
    // must then move to the one that process kept.
    std::vector<AccountID> ids, twins{*id_};
    IDList sink(ids);
    db->EnumerateAccounts(sink);
    for (const AccountID& id : ids) {
        CredentialDB::AccountInfo info;
        if (id != *id_ && db->GetAccount(id, info) &&
            MatchesNameAndURL(&info.nameID, HxPKI::URL(HxUtil::ToString(info.serverURL).c_str())))
            twins.push_back(id);
    }
    if (twins.size() < 2) return;
    // Every process that sees the twins keeps the same one, so that their changes meet there.
    const AccountID kept = *std::min_element(twins.begin(), twins.end());
    if (kept != *id_) {
        const AccountID mine = *id_;
        id_ = std::make_unique<AccountID>(kept);
        Save();
        SaveAssertion();
        for (auto& c : session_->credentials)
            if (&c->Account() == this) db->AddCredential(*id_, c->Cert());
    }
    for (const AccountID& id : twins)
        if (id != kept) db->RemoveAccount(id);
}

} // namespace RC
