// What the Keychain providers use of signing and of chain building, which come with their own
// parts of the PKI services: the signature factory, and the certificate query's matcher and
// trust records.  Declared here, as the providers call them.
#pragma once
#include <HxPKI/CertSource.h>
#include <HxPKI/SigCreator.h>

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Keys/KeyInterfaces.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <memory>

#if __has_include(<HxPKI/SigFactory.h>)
#include <HxPKI/SigFactory.h>
#else
namespace HxPKI {
class SigFactory {
public:
    // A new creator of the kind for the certificate, owning key (deleted when the kind has no
    // creator: 0x30000181).
    static ISigCreator* Create(int32_t kind, const HxCrypt::CCert& cert, HxCrypt::IPrivateKey* key,
                               const HxCrypt::CAlgorithmID& digestAlgorithm);
};
} // namespace HxPKI
#endif

namespace KeychainUtils {

// A certificate query compiled once (chain building's CertQueryMatcher).
class ICertMatcher {
public:
    virtual ~ICertMatcher() = default;
    virtual bool Matches(const HxCrypt::CCert& candidate) const = 0;
};
std::unique_ptr<ICertMatcher> compileCertQuery(const HxPKI::CertQuery& query);

// Trust records: a record with no trust bits and the one source id, and the sink's element.
struct CertInfoDeleter {
    void operator()(HxPKI::CertInfo* info) const;
};
using CertInfoPtr = std::unique_ptr<HxPKI::CertInfo, CertInfoDeleter>;
CertInfoPtr makeSourceRecord(const char* sourceId);
// Clears info and gives it no trust bits and the one source id.
void setSourceRecord(HxPKI::CertInfo& info, const char* sourceId);
void putCertificate(HxPKI::CertSink& sink, const HxUtil::CMemBlob& der,
                    const HxPKI::CertInfo& info);

} // namespace KeychainUtils
