// Beginning operations and choosing a digital ID: the silent choice, the signing candidates and
// the IDs that meet an operation's seed values.
#include "QvkHandler/DigitalIDCollections.h"
#include "EngineInternal.h"

#include "QvkHandler/CredConstraints.h"
#include "QvkHandler/Utf8Texts.h"
#include "QvkHandler/Workflows.h"

#include "CertPredicates.h"

#include <HxCrypt/Certificates/Cert.h>
#include <RC/RCCredentialProvider.h>

#include <algorithm>

using namespace QvkHandler;

namespace {

// A digital ID that no roaming-credential server holds.
class ExcludeRCCredentials : public ICredConstraints {
public:
    using ICredConstraints::test;
    bool test(const HxPKI::Credential& id) const override {
        return !dynamic_cast<const RC::CredentialProvider*>(id.GetProvider());
    }
    bool test(const HxPKI::Credential& id, CHxText&) const override { return test(id); }
    ICredConstraints* clone() const override { return new ExcludeRCCredentials(); }
};

} // namespace

std::optional<HxPKI::Credential> CQvkHandlerEngineImpl::ChooseDigitalIDSilently(int32_t use) {
    DirectDigitalIDs ids(*this, true);
    return QvkHandlerWorkflows_ChooseOneCredentialSilently(ids, use, CCredConstraints());
}

std::optional<HxPKI::Credential>
CQvkHandlerEngineImpl::ChooseDigitalIDSilently(int32_t use, std::vector<HxPKI::Credential> ids) {
    IndirectDigitalIDs among(*this);
    for (const HxPKI::Credential& id : ids)
        among.Include(id);
    return QvkHandlerWorkflows_ChooseOneCredentialSilently(among, use, CCredConstraints());
}

std::vector<HxPKI::Credential> CQvkHandlerEngineImpl::FillSigningCandidates(bool certify,
                                                                           bool refresh) {
    const int32_t use = certify ? kUseCertify : kUseSign;
    // A dialog opened before any signing operation lists the IDs there are.
    if (refresh || !candidates_) MakeCandidates(QualifyingIDs(DigitalIDs()));
    std::vector<HxPKI::Credential> ids;
    for (const SigningIDData& c : *candidates_)
        ids.push_back(c.id);
    // The ID a login named for this signing is listed as the login left it (no password asked
    // again), and first: it signs unless the user picks another.
    auto preferred = ids.end();
    if (currentID_)
        for (auto it = ids.begin(); it != ids.end(); ++it)
            if (HxPKI::IsSameCredential(*it, *currentID_)) {
                *it = *currentID_;
                if (preferred == ids.end()) preferred = it;
            }
    if (preferred == ids.end())
        preferred = std::find_if(ids.begin(), ids.end(), [&](const HxPKI::Credential& id) {
            return IsDefaultCredential(id, use);
        });
    if (preferred == ids.end())
        preferred = std::find_if(ids.begin(), ids.end(), [&](const HxPKI::Credential& id) {
            return IsLastUsedCredential(id, use) || IsStoredLastUsedCredential(id, use);
        });
    if (preferred != ids.end()) std::rotate(ids.begin(), preferred, preferred + 1);
    return ids;
}

std::vector<HxPKI::Credential>
CQvkHandlerEngineImpl::QualifyingIDs(std::vector<HxPKI::Credential> ids) const {
    const CCredConstraints none;
    std::vector<HxPKI::Credential> passing;
    QvkHandlerWorkflows_FilterCredentials(
        kUseSign, ids, constraints_ ? *constraints_ : static_cast<const ICredConstraints&>(none),
        passing);
    return passing;
}

bool CQvkHandlerEngineImpl::OpenedSeedValuePage(TarvPDDoc document) {
    if (!constraints_ || !constraints_->hasSeedValues()) return false;
    const auto [address, kind] = constraints_->getSeedValueURL();
    const std::string url = ToUtf8(address), type = ToUtf8(kind);
    if (url.empty() || !(type.empty() || type == "Browser")) return false;
    return QvkHandlerUtils_OpenSeedValuePage(
        document, QvkHandlerWorkflows_UIContextForDocument(document), url);
}

std::vector<HxPKI::Credential> CQvkHandlerEngineImpl::AddQualifyingIDs() {
    std::vector<HxPKI::Credential> ids;
    if (!AddDigitalIDWizard()) return ids;
    const CCredConstraints none;
    const ICredConstraints& filter =
        constraints_ ? *constraints_ : static_cast<const ICredConstraints&>(none);
    for (;;) {
        DirectDigitalIDs collection(*this, false);
        if (!collection.AddDigitalID(filter)) return ids;
        ids = QualifyingIDs(DigitalIDs());
        if (!ids.empty()) return ids;
        // The added ID cannot sign here: the user may run the wizard again.
        if (AskInAlert(CHxText(ResourceText("IDS_LOGIN_NO_ID_FOR_SIGN_WARNING").c_str(), TextEncoding::PDFText),
                       "IDS_CDW_WIZARD_TITLE", nullptr, 1) != 1)
            return ids;
    }
}

int32_t CQvkHandlerEngineImpl::SelectCredential(void* documentHolder, int32_t operation,
                                                TarvText text, TarvCab parameters,
                                                int32_t uiAllowed) {
    Context();
    TarvPDDoc document = documentHolder ? *static_cast<TarvPDDoc*>(documentHolder) : nullptr;
    switch (operation) {
    case 1:
    case 3:
    case 5: {
        if (operationParams_) CHxCab::Adopt(operationParams_).Release();
        operationParams_ = nullptr;
        constraints_.reset();
        if (parameters) {
            CHxCab copy(parameters);
            operationParams_ = copy.Handover();
            CHxCab params = CHxCab::Borrow(operationParams_);
            if (params.HasKey("certspec") && params.GetType("certspec") == kTarvCabCab) {
                CHxCab seeds = params.GetCab("certspec");
                constraints_ = std::make_unique<SVConstraints>(seeds);
            }
        }
        // Operation 5 signs with no ID of a roaming-credential server.
        if (operation == 5)
            constraints_ = std::make_unique<CCredConstraints>(
                constraints_ ? CCredConstraints(*constraints_, ExcludeRCCredentials())
                             : CCredConstraints(ExcludeRCCredentials()));
        // With a user, the signing dialog offers the candidates and logs the chosen one in; the
        // logins the operation needs are parented by the document.
        if (uiAllowed > 0) {
            std::vector<HxPKI::Credential> ids = QualifyingIDs(DigitalIDs());
            // Without any ID to sign with, a user is sent to the seed values' page or may add
            // one.
            if (ids.empty()) {
                if (OpenedSeedValuePage(document)) return 0;
                ids = AddQualifyingIDs();
                if (ids.empty()) return 0;
            }
            MakeCandidates(ids);
            AttachLoginator(document);
            return 1;
        }
        if (currentID_) {
            if (!constraints_ || !constraints_->hasSeedValues()) return 1;
            // The ID chosen before must meet the seed values, the optional ones dropped one
            // at a time; the operation's filter keeps them all.
            std::unique_ptr<ICredConstraints> trial(constraints_->clone());
            do {
                if (trial->test(*currentID_)) return 1;
            } while (trial->relax());
            return 0;
        }
        std::optional<HxPKI::Credential> chosen =
            ChooseDigitalIDSilently(kUseSign, QualifyingIDs(DigitalIDs()));
        if (!chosen) ThrowGeneral("IDS_ErrNoSelection", __LINE__);
        currentID_ = std::make_unique<HxPKI::Credential>(*chosen);
        currentID_->Object().PrepareLogin(true);
        return 1;
    }
    case 2:
    case 4:
    case 6:
        AttachLoginator(document);
        return 1;
    case 11: {
        if (!encryptionIDs_.empty()) return 1;
        std::string message = text ? ToUtf8(CHxText(text)) : std::string();
        if (message.empty()) message = ResourceText("IDS_LOGIN_ASK_ENCRYPT");
        DirectDigitalIDs ids(*this, true);
        const CCredConstraintsFromCertConstraints encryption(EncryptionCertPredicate{});
        std::vector<HxPKI::Credential> chosen;
        QvkHandlerWorkflows_ChooseAllCredentials(
            ids, kUseEncrypt, encryption, QvkHandlerWorkflows_UIContextForDocument(document),
            uiAllowed > 0, message, ResourceText("IDS_SelectEncryptCredTitle"), chosen);
        encryptionIDs_.insert(encryptionIDs_.end(), chosen.begin(), chosen.end());
        return encryptionIDs_.empty() ? 0 : 1;
    }
    case 8:
        return 0;
    default:
        return operation >= 0 && operation <= 15 ? 1 : 0;
    }
}
