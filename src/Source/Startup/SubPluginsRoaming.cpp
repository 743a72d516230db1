#include "SubPluginsRoaming.h"

#include "CaughtFailure.h"
#include "SubPluginsQvkHandler.h"
#include "WalletFileSys.h"

namespace {

ArcotCrypto::GlobalWalletStoreSlot gWalletStore;
// Lives until the handler ends: the roaming-account databases keep its address.
ArcotCrypto::ArcotTqrvCredentialDB* gAccountDB = nullptr;

bool IsArcotID(const RC::AccountID& id) {
    return id.compare(0, 3, RCCredential2DB::kArcotPrefix) == 0;
}

RC::AccountID Stripped(const RC::AccountID& id) {
    return id.substr(3);
}

// Puts each ArcotID account's ID with the prefix in front.
using IDSink = RC::CredentialDB::IDSink;

class ArcotAccountIDWrapper : public HxUtil::CBase, public IDSink {
public:
    explicit ArcotAccountIDWrapper(RC::CredentialDB::IDSink& target) : target_(target.Clone()) {}
    ArcotAccountIDWrapper(const ArcotAccountIDWrapper& other) : HxUtil::CBase(other), target_(other.target_->Clone()) {}
    IDSink* Clone() const override { return new ArcotAccountIDWrapper(*this); }
    void Put(const RC::AccountID& id) override { target_->Put(RCCredential2DB::kArcotPrefix + id); }

private:
    std::unique_ptr<IDSink> target_;
};

} // namespace

RoamingCredentialHook gRoamingCredentialHook = nullptr;

RC::CredentialDB* RoamingCredentialHookProc() {
    QvkHandlerGlobal* global = QvkHandlerGlobal::Get();
    return global ? &global->Credentials() : nullptr;
}

ArcotCrypto::ArcotGlobalWalletStore* GetGlobalWalletStore(bool reload, bool noLoad) {
    return gWalletStore.Get(reload, noLoad);
}

void ResetGlobalWalletStore() {
    gWalletStore.Reset();
    delete gAccountDB;
    gAccountDB = nullptr;
}

ArcotCrypto::ArcotTqrvCredentialDB* GetArcotAccountDB() {
    if (!gAccountDB) gAccountDB = new ArcotCrypto::ArcotTqrvCredentialDB;
    return gAccountDB;
}

void InstallWalletAccessors() {
    ArcotCrypto::SetWalletFileSysAccessor(&CWalletFileSys::Instance);
    ArcotCrypto::SetGlobalWalletStoreAccessor(&GetGlobalWalletStore);
    InstallArcotIDLoginStore();
}

int32_t AddImportedArcotWallet(const std::string& bytes, const std::string& user,
                               const std::string& domain, bool remember) {
    InstallWalletAccessors();
    ArcotCrypto::ArcotGlobalWalletStore* store = GetGlobalWalletStore(false, false);
    const HxUtil::CMemBlob der(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return store->AddWallet(der, HxUtil::STLBasicString(user.c_str()), HxUtil::STLBasicString(domain.c_str()),
                            remember) != nullptr;
}

RCCredential2DB::RCCredential2DB() : impl_(&protector_) {
    InstallWalletAccessors();
    GetGlobalWalletStore(false, true);
    accounts_ = GetArcotAccountDB();
    accounts_->SetSAMLProtector(&protector_);
}

RCCredential2DB::~RCCredential2DB() {
    if (accounts_->Impl().Protector() == &protector_) accounts_->SetSAMLProtector(nullptr);
}

void RCCredential2DB::EnumerateAccounts(IDSink& ids) {
    impl_.EnumerateAccounts(ids);
    ArcotAccountIDWrapper prefixed(ids);
    accounts_->EnumerateAccountIDs(prefixed);
}

bool RCCredential2DB::GetAccount(const RC::AccountID& id, AccountInfo& info) {
    return IsArcotID(id) ? accounts_->GetAccount(Stripped(id), info) : impl_.GetAccount(id, info);
}

void RCCredential2DB::PutAccount(RC::AccountID& id, const AccountInfo& info) {
    if (IsArcotID(id)) {
        accounts_->UpdateAccount(Stripped(id), info);
        return;
    }
    if (info.sasl && HxUtil::EqualCString(info.sasl->mechanism, "Tqrv-ArcotID")) {
        RC::AccountID given = id;
        if (accounts_->AdoptAccount(given, info)) {
            impl_.RemoveAccount(id);
            // The ID the wallet store gave the account, so that the caller reaches it there.
            id = kArcotPrefix + given;
            return;
        }
    }
    impl_.PutAccount(id, info);
}

void RCCredential2DB::RemoveAccount(const RC::AccountID& id) {
    if (IsArcotID(id))
        accounts_->RemoveAccount(Stripped(id));
    else
        impl_.RemoveAccount(id);
}

void RCCredential2DB::GetCredentials(const RC::AccountID& id, CertSink& certs) {
    if (IsArcotID(id))
        accounts_->GetCertificates(Stripped(id), certs);
    else
        impl_.GetCredentials(id, certs);
}

void RCCredential2DB::AddCredential(const RC::AccountID& id, const HxCrypt::CCert& cert) {
    if (IsArcotID(id))
        accounts_->AddCertificate(Stripped(id), cert);
    else
        impl_.AddCredential(id, cert);
}

void RCCredential2DB::RemoveCredential(const RC::AccountID& id, const HxCrypt::CCert& cert) {
    if (IsArcotID(id))
        accounts_->RemoveCertificate(Stripped(id), cert);
    else
        impl_.RemoveCredential(id, cert);
}

// As for the preference store, a stored assertion that cannot be read or written is none.
HxUtil::CMemBlob RCCredential2DB::GetSAMLAssertion(const RC::AccountID& id) {
    if (!IsArcotID(id)) return impl_.GetSAMLAssertion(id);
    try {
        return accounts_->GetSAMLAssertion(Stripped(id));
    } catch (...) {
        return HxUtil::CMemBlob();
    }
}

void RCCredential2DB::SetSAMLAssertion(const RC::AccountID& id, const HxUtil::IConstMem& assertion) {
    if (!IsArcotID(id)) {
        impl_.SetSAMLAssertion(id, assertion);
        return;
    }
    try {
        accounts_->SetSAMLAssertion(Stripped(id), assertion);
    } catch (...) {
        LogCaughtFailure("Roaming", __LINE__, "storing the assertion");
    }
}
