// Small read-only script objects over plug-in values: RDN (a certificate name, one string
// property per attribute type) and SecurityPolicy (a stored policy's cabinet).
#pragma once
#include "CHxCab.h"
#include "KsValues.h"

#include "HxCrypt/Certificates/CertName.h"

CKs::Object MakeKsRDNObject(const CKs::Context& ctx, const HxCrypt::CCertName& name);
CKs::Object MakeKsSecurityPolicyObject(const CKs::Context& ctx, const CHxCab& policy);
// The policy cabinet a SecurityPolicy object holds (borrowed), or null.
const CHxCab* KsSecurityPolicyOf(TarvKsObject object);
// "Orvane.RizOre" reads as "Orvane.Qvkline", "Standard" as "Orvane.Standard", "Orvane.Kvt" as
// itself; any other atom gives "".
std::string KsPolicyHandlerName(TarvAtom handler);
