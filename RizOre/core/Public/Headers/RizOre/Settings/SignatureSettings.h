// The signature sections in their two back ends: signature creation (keys spread over the
// preferences "RizOre", "Telvor", "HxPKI" and "Handlers") and the validation sections: chain
// building, CRL and OCSP checking, general validation and the revocation-checker providers,
// most of them inside the preference "HxPKI".  In the file: "SignaturePreferences" and
// "SignatureValidation".
#pragma once
#include "RizOre/Settings/CabSettings.h"
#include "RizOre/Settings/SectionForms.h"
#include "RizOre/Settings/SettingsSections.h"
#include "RizOre/Settings/XMLSettings.h"

TARV_SECTION_FORMS(ISignatureCreationGeneral, SignatureCreationGeneral)
TARV_SECTION_FORMS(ISignatureValidationChainBuilding, SignatureValidationChainBuilding)
TARV_SECTION_FORMS(IAcceptablePolicyOID, AcceptablePolicyOID)
TARV_SECTION_FORMS(ISignatureValidationCRL, SignatureValidationCRL)
TARV_SECTION_FORMS(ISignatureValidationOCSP, SignatureValidationOCSP)
TARV_SECTION_FORMS(ISignatureValidationGeneral, SignatureValidationGeneral)
TARV_SECTION_FORMS(ISignatureValidationProviders, SignatureValidationProviders)
