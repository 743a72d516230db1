/*
 * Answers questions about an engine's digital IDs: which is the default for a use, which carries a
 * given certificate, and how one is displayed. Refreshing goes to the PKI services and adding to
 * the installed wizard. Building a display item also notes the ID's login state in its collection,
 * where a later lookup finds it without asking the ID again.
 */
#include "QvkHandler/DigitalIDCollections.h"

#include "QvkHandler/Workflows.h"

#include "EngineInternal.h"

#include "CHxCab.h"
#include "TextConversion.h"

#include <HxPKI/Discovery.h>
#include <HxUtil/ConstMem.h>
#include <RizOre/State/CRizOreGlobal.h>

#include <cstring>

using namespace QvkHandler;

// The engine must be a CQvkHandlerEngineImpl: the reference cast throws std::bad_cast for any
// other.
DirectDigitalIDs::DirectDigitalIDs(CQvkHandlerEngine& engine, bool refresh)
    : engine_(dynamic_cast<CQvkHandlerEngineImpl&>(engine)) {
    if (refresh) Refresh(false);
}

std::optional<HxPKI::Credential> DirectDigitalIDs::GetDefault(int32_t use) {
    for (const HxPKI::Credential& id : engine_.DigitalIDs())
        if (engine_.IsDefaultCredential(id, use)) return id;
    return std::nullopt;
}

bool DirectDigitalIDs::AddDigitalID(const ICredConstraints& constraints) {
    AddDigitalIDProc wizard = AddDigitalIDWizard();
    return wizard && wizard(engine_, constraints, nullptr);
}

void DirectDigitalIDs::Refresh(bool force) {
    HxPKI::RefreshCredentials(engine_.Context(), force);
}

std::optional<HxPKI::Credential> QvkHandler::FindCredentialByCertificate(HxPKIDigitalIDs& ids,
                                                                         const HxCrypt::CCert& cert) {
    const HxUtil::CMemBlob wanted = cert.getEncoded();
    // Whole encodings are compared, so a renewed certificate for the same holder does not match;
    // among duplicates the first ID wins.
    for (const HxPKI::Credential& id : ids.Credentials())
        if (HxUtil::EqualMem(id.GetCertificate().getEncoded(), wanted)) return id;
    return std::nullopt;
}

void HxPKIDigitalIDs::NoteLoginState(const HxPKI::Credential& id, uint32_t state) {
    // An ID keeps one entry: noting 1 and then 2 for it leaves a single pair holding 2.
    for (auto& [known, noted] : loginStates_)
        if (HxPKI::IsSameCredential(known, id)) {
            noted = state;
            return;
        }
    loginStates_.emplace_back(id, state);
}

std::optional<uint32_t> HxPKIDigitalIDs::NotedLoginState(const HxPKI::Credential& id) const {
    for (const auto& [known, noted] : loginStates_)
        if (HxPKI::IsSameCredential(known, id)) return noted;
    return std::nullopt;
}

std::unique_ptr<CredentialDisplayItem> CredentialDisplayItem::Make(HxPKIDigitalIDs& collection,
                                                                   const HxPKI::Credential& id) {
    bool locked = false;
    const HxPKI::ICredProvider* provider = id.GetProvider();
    // A roaming ID is not asked for its state: nothing is noted here and it counts as unlocked. An
    // ID without a provider is asked.
    if (!provider || std::strcmp(provider->GetID(), HxPKI::kRoamingProviderID) != 0) {
        HxPKI::Credential held(id);
        const uint32_t state = held.GetLoginState();
        collection.NoteLoginState(id, state);
        locked = state == HxPKI::kNeedsPassword;
    }
    const HxUtil::CMemBlob der = id.GetCertificate().getEncoded();
    std::string name;
    CHxCab info = CHxCab::Adopt(GetExtendedCertInfo(der));
    // A friendly name that is missing, empty or not text gives way to the ID's display name.
    if (!info.IsEmpty() && info.GetType("FriendlyName") == kTarvCabText)
        name = ToUtf8(info.GetText("FriendlyName"));
    if (name.empty()) name = ToUtf8(id.GetDisplayName());
    return std::make_unique<CredentialDisplayItem>(der, std::move(name), locked, collection);
}
