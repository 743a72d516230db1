// Display texts of a certificate's parties: the subject (subject set) or the issuer, from the
// party's name together with its alternative names (subjectAltName or issuerAltName), so a
// name in plain letters and an alternative name in native script both show.
#pragma once
#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Text.h>

namespace HxCrypt {

// The name's commonName and the alternative names' commonName, the e-mail address, then the
// organizationName and organizationalUnitName of the name and of the alternative names.
struct CPartyNameParts {
    HxUtil::CText commonName, altCommonName, email, orgName, altOrgName, orgUnit, altOrgUnit;
};

HxUtil::CText getPartyAltNameValue(const IBaseCert& cert, bool subject, const COID& type);
HxUtil::CText getPartyAttribute(const IBaseCert& cert, bool subject, const COID& type);
HxUtil::CText getPartyCN(const IBaseCert& cert, bool subject);
HxUtil::CText getEmailAddress(const IBaseCert& cert, bool subject);
CPartyNameParts getPartyNameParts(const IBaseCert& cert, bool subject);
HxUtil::CText getPartyOrgName(const IBaseCert& cert, bool subject);
HxUtil::CText getPartyPersonName(const IBaseCert& cert, bool subject);
HxUtil::CText getPartyDisplayName(const IBaseCert& cert, bool subject);
HxUtil::CText getPartyCommonName(const IBaseCert& cert, bool subject);
HxUtil::CText getPartyDN(const IBaseCert& cert, bool subject);
// The attributes of the directory names and string-valued other names among the party's
// alternative names, each as short name "=" text, joined by the separator.
HxUtil::CText getPartyAltNameText(const IBaseCert& cert, bool subject,
                                  const char* separator = ", ");

} // namespace HxCrypt
