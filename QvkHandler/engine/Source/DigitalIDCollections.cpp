#include "QvkHandler/DigitalIDCollections.h"

#include "QvkHandler/Workflows.h"

#include "EngineInternal.h"

#include <HxUtil/ConstMem.h>

using namespace QvkHandler;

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
    for (const HxPKI::Credential& id : ids.Credentials())
        if (HxUtil::EqualMem(id.GetCertificate().getEncoded(), wanted)) return id;
    return std::nullopt;
}
