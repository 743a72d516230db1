// How LDAP servers name directory entries, as the CRL sources and the handler's certificate
// cache ask for the entry of a certificate name.
#pragma once
#include <HxCrypt/Certificates/CertName.h>

#include <string>

namespace HxCrypt {

// An RFC 4514 string of the name (the last RDN first), as LDAP servers name entries.
std::string LDAPDistinguishedName(const CCertName& name);
// The DN as an LDAP URL carries it (RFC 4516): characters other than letters, digits and
// "-._~=,+;:@!$&'()*" percent-encoded.
std::string PercentEncodeDN(const std::string& dn);

} // namespace HxCrypt
