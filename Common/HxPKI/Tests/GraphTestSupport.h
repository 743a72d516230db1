// Helpers of the graph, source and chain-builder tests: certificates made by openssl on the
// spot, the PKITS data of python3-cryptography-vectors, and small graph builders.
#pragma once
#include "PkiTestSupport.h"

#include <HxPKI/CertGraphImpl.h>
#include <HxPKI/CertQuery.h>
#include <HxPKI/SPIUtils.h>

#include <HxCrypt/Cert.h>

#include <map>
#include <string>

namespace pkitest {

inline constexpr const char* kPkitsDir =
    "/usr/lib/python3/dist-packages/cryptography_vectors/x509/PKITS_data";
HxUtil::CMemBlob PkitsCert(const std::string& name);

// Certificates made by openssl x509 -req, each with its own RSA key unless told to reuse one.
class Mint {
public:
    // name: the file stem; issuer: a name minted before, or "" for self-signed; ext: lines of
    // an extension section; key: a minted name whose key to reuse.
    HxUtil::CMemBlob Make(const std::string& name, const std::string& subject,
                          const std::string& issuer, const std::string& ext,
                          const std::string& key = "", const std::string& days = "365");
    std::string Pem(const std::string& name) const { return dir_.File(name + ".pem").string(); }
    std::string KeyFile(const std::string& name) const;
    HxUtil::CMemBlob Der(const std::string& name) const { return ders_.at(name); }
    const TempDir& Dir() const { return dir_; }

private:
    TempDir dir_;
    std::map<std::string, std::string> keys_;
    std::map<std::string, HxUtil::CMemBlob> ders_;
    int serial_ = 100;
};

inline constexpr const char* kCAExt = "basicConstraints=critical,CA:TRUE\n"
                                      "keyUsage=critical,keyCertSign,cRLSign\n"
                                      "subjectKeyIdentifier=hash\n"
                                      "authorityKeyIdentifier=keyid\n";
inline constexpr const char* kEEExt = "basicConstraints=CA:FALSE\n"
                                      "subjectKeyIdentifier=hash\n"
                                      "authorityKeyIdentifier=keyid\n";

// A moment from GeneralizedTime text ("20120101000000Z").
HxUtil::CTime At(const std::string& generalizedTime);

// A chain of the given certificates, first to last, with trust flags per link.
HxPKI::CertChainImpl& AddChainOf(HxPKI::CertGraphImpl& graph,
                                 const std::vector<HxUtil::CMemBlob>& certs,
                                 const std::vector<uint32_t>& trust = {});

} // namespace pkitest
