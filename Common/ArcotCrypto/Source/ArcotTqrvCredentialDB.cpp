// The roaming-account database over the wallets of the global wallet store.
#include "ArcotCrypto/ArcotTqrvCredentialDB.h"

#include "ArcotCrypto/ArcotGlobalWalletStore.h"

namespace ArcotCrypto {

namespace {

const char* const kMechanism = "Tqrv-ArcotID";

// Puts each principal as an account ID: the wallet's display name, a line feed, the principal.
class AccountIDWrapper : public HxUtil::CBase, public HxUtil::IOutputIterator<AccountID> {
public:
    // The sink is held by reference and shared with clones, so it must outlive them.
    AccountIDWrapper(AccountID prefix, RC::CredentialDB::IDSink& target)
        : prefix_(std::move(prefix)), target_(target) {}
    HxUtil::IOutputIterator<AccountID>* Clone() const override { return new AccountIDWrapper(*this); }
    void Put(const AccountID& principal) override { target_.Put(prefix_ + principal); }

private:
    AccountID prefix_;
    RC::CredentialDB::IDSink& target_;
};

ArcotGlobalWalletStore* Store() {
    // Asks for no reload, but lets the wallets be loaded if they are not yet. The result can be
    // null.
    return GetGlobalWalletStore(false, false);
}

} // namespace

// Splits an account ID at its first line feed: "Ann  (Lab)\nbob" looks for the wallet shown as
// "Ann  (Lab)" and sets principal to "bob". An ID without a line feed serves as both parts, and
// one that starts with a line feed is refused.
ArcotWalletImpl* ArcotTqrvCredentialDBImpl::FindWallet(const AccountID& id, AccountID& principal) const {
    const size_t lf = id.find('\n');
    if (lf == 0) return nullptr;
    const AccountID name = lf == AccountID::npos ? id : id.substr(0, lf);
    principal = lf == AccountID::npos ? id : id.substr(lf + 1);
    ArcotGlobalWalletStore* store = Store();
    if (!store) return nullptr;
    // The display name must match exactly, case included. If several wallets share it, the first
    // in the store is taken.
    for (HxUtil::CIterator<ArcotWallet*> it = store->WalletsBegin(), end = store->WalletsEnd(); !(it == end); ++it)
        if (HxUtil::ToString((*it)->GetDisplayName()) == name) return &(*it)->Impl();
    return nullptr;
}

void ArcotTqrvCredentialDBImpl::EnumerateAccountIDs(RC::CredentialDB::IDSink& ids) {
    ArcotGlobalWalletStore* store = Store();
    if (!store) return;
    for (HxUtil::CIterator<ArcotWallet*> it = store->WalletsBegin(), end = store->WalletsEnd(); !(it == end); ++it) {
        // The prefix makes the IDs given out here the same ones that FindWallet splits later.
        AccountIDWrapper wrapper(HxUtil::ToString((*it)->GetDisplayName()) + "\n", ids);
        (*it)->Impl().GetAccountList().EnumeratePrincipals(wrapper);
    }
}

bool ArcotTqrvCredentialDBImpl::GetAccount(const AccountID& id, AccountRecord& out) {
    AccountID principal;
    ArcotWalletImpl* wallet = FindWallet(id, principal);
    return wallet && wallet->GetAccountList().GetAccountRecord(principal, wallet->GetDisplayName(), out);
}

void ArcotTqrvCredentialDBImpl::UpdateAccount(const AccountID& id, const AccountRecord& r) {
    // The wallet file is rewritten only when the account list reports a change; the other
    // modifying methods follow the same pattern. An unknown ID is silently ignored.
    AccountID principal;
    if (ArcotWalletImpl* wallet = FindWallet(id, principal))
        if (wallet->GetAccountList().UpdateFromRecord(principal, r)) wallet->Save();
}

void ArcotTqrvCredentialDBImpl::RemoveAccount(const AccountID& id) {
    AccountID principal;
    if (ArcotWalletImpl* wallet = FindWallet(id, principal))
        if (wallet->GetAccountList().RemoveAccount(principal)) wallet->Save();
}

void ArcotTqrvCredentialDBImpl::GetCertificates(const AccountID& id, RC::CredentialDB::CertSink& certs) {
    AccountID principal;
    if (ArcotWalletImpl* wallet = FindWallet(id, principal)) wallet->GetAccountList().GetCertificates(principal, certs);
}

void ArcotTqrvCredentialDBImpl::AddCertificate(const AccountID& id, const HxCrypt::CCert& cert) {
    AccountID principal;
    if (ArcotWalletImpl* wallet = FindWallet(id, principal))
        if (wallet->GetAccountList().AddCertificate(principal, cert)) wallet->Save();
}

void ArcotTqrvCredentialDBImpl::RemoveCertificate(const AccountID& id, const HxCrypt::CCert& cert) {
    AccountID principal;
    if (ArcotWalletImpl* wallet = FindWallet(id, principal))
        if (wallet->GetAccountList().RemoveCertificate(principal, cert)) wallet->Save();
}

// An empty blob stands for no protector, an unknown account and no stored assertion alike, so
// callers cannot tell these apart.
HxUtil::CMemBlob ArcotTqrvCredentialDBImpl::GetSAMLAssertion(const AccountID& id) {
    if (!samlProtector_) return HxUtil::CMemBlob();
    AccountID principal;
    ArcotWalletImpl* wallet = FindWallet(id, principal);
    HxUtil::CMemBlob encrypted, iv;
    if (!wallet || !wallet->GetAccountList().GetSAMLBlobs(principal, encrypted, iv)) return HxUtil::CMemBlob();
    return samlProtector_->Decrypt(encrypted, iv);
}

void ArcotTqrvCredentialDBImpl::SetSAMLAssertion(const AccountID& id, const HxUtil::IConstMem& assertion) {
    if (!samlProtector_) return;
    AccountID principal;
    ArcotWalletImpl* wallet = FindWallet(id, principal);
    if (!wallet) return;
    HxUtil::CMemBlob encrypted, iv;
    // The assertion is encrypted before it reaches the account list, so the wallet holds only the
    // encrypted form and its iv. An empty assertion skips encryption and hands over two empty
    // blobs.
    if (assertion.Size()) samlProtector_->Encrypt(assertion, encrypted, iv);
    if (wallet->GetAccountList().SetSAMLBlobs(principal, encrypted, iv)) wallet->Save();
}

// Ties a roaming account record to a wallet already in the store. On success id is rewritten to
// the display name, a line feed and the principal, the form FindWallet expects. On a null result
// id is unchanged.
ArcotWallet* ArcotTqrvCredentialDBImpl::Adopt(AccountID& id, const AccountRecord& r) {
    if (!r.sasl || !HxUtil::EqualCString(r.sasl->mechanism, kMechanism)) return nullptr;
    ArcotGlobalWalletStore* store = Store();
    if (!store) return nullptr;
    const HxUtil::STLBasicString user = HxUtil::ToString(r.sasl->userName);
    ArcotGlobalWalletStore::predCompareAttributes filter;
    // Two spaces and an opening parenthesis are what UpdateDisplayInfo puts before the
    // organisation. So "Ann  (Lab)" is matched against display names, while plain "ann" is matched
    // against the userid attribute. Changing that separator there means changing it here.
    const bool byDisplayName = user.find("  (") != HxUtil::STLBasicString::npos;
    filter.AddAttribute(HxUtil::CText(byDisplayName ? "principal" : "userid"), r.sasl->userName);
    const std::vector<ArcotWallet*> found = store->Find(filter);
    if (found.empty()) return nullptr;
    ArcotWallet* wallet = found.front();
    ArcotWalletImpl& impl = wallet->Impl();
    AccountID newID = HxUtil::ToString(impl.GetDisplayName()) + "\n";
    TqrvAccountList& accounts = impl.GetAccountList();
    if (TqrvAccount* existing = accounts.FindByServerURL(r.serverURL)) {
        // Copied before the update, so the name added to newID does not depend on what
        // UpdateFromRecord does to the account entry.
        const AccountID principal = existing->principal;
        if (accounts.UpdateFromRecord(principal, r)) impl.Save();
        newID += principal;
    } else {
        // No account for this server URL yet: the record is added under the caller's id, and that
        // id becomes the principal part. This branch saves without asking whether anything
        // changed.
        accounts.AddFromRecord(id, r);
        impl.Save();
        newID += id;
    }
    id = newID;
    return wallet;
}

} // namespace ArcotCrypto
