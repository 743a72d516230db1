// Small helpers the revocation checkers and the CRL sources share: the key of a certificate
// or CRL in the sessions' caches, and the one-line description logged.
#pragma once
#include <HxPKI/Providers/CRLRevChecker.h>

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Certificates/CertDescription.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxUtil/Allocator.h>
#include <HxUtil/DataSource.h>

#include <string>

namespace HxCrypt::revocation {

// The SHA-1 of the bytes, as a map key.
inline std::string SHA1Key(const HxUtil::IConstMem& bytes) {
    HxUtil::CDataSource source(bytes);
    const HxUtil::CMemBlob d = digest(CAlgorithmID(SHA1Params()), source);
    return std::string(reinterpret_cast<const char*>(d.Data()), d.Size());
}

inline std::string Str(const HxUtil::STLBasicString& s) {
    return std::string(s.data(), s.size());
}

inline std::string Described(const IBaseCert& cert) {
    return HxUtil::ToString(describeCertificate(cert)).c_str();
}

} // namespace HxCrypt::revocation
