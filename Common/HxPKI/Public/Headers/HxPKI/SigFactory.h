// The signature factory: two process-wide registries, of signature creators and of signature
// parsers, keyed by the signature kind (HxPKI/SigCreator.h).  HxPKI::Initialize makes them
// empty and HxPKI::Terminate deletes them; the handler engine registers the formats after
// start-up (RegisterPKCS1SigFactories, then RegisterCMSSigFactories).
#pragma once
#include <HxPKI/SigCreator.h>
#include <HxPKI/SigParser.h>

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Keys/KeyInterfaces.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>

namespace HxPKI {

// Failure codes of signature values.
constexpr uint32_t kErrNothingDecoded = 0x30000002u;  // a parser without a decoded value
constexpr uint32_t kErrNoSigFormat = 0x30000181u;     // no creator or parser for the kind
constexpr uint32_t kErrKeyAlgorithm = 0x30000183u;    // a key neither RSA nor DSA
constexpr uint32_t kErrSigSize = 0x30000201u;         // the size estimate failed
constexpr uint32_t kErrDigestAlgorithm = 0x30000240u; // the digest of a value cannot be read
constexpr uint32_t kErrSignerID = 0x30000241u;        // the signer's identifier cannot be read
constexpr uint32_t kErrSigCheck = 0x30000242u;        // a value that cannot be read or checked
constexpr uint32_t kErrNoSignature = 0x30000300u;     // no signer info, or no value yet
constexpr uint32_t kErrSigState = 0x30000302u;        // a value asked before signing, a 2nd Sign
constexpr uint32_t kErrNoAttributes = 0x30000303u;    // attributes offered to a bare value
constexpr uint32_t kErrSignFailed = 0x30000400u;      // signing failed

// Takes ownership of key, also when it fails; the caller owns the creator.
using SigCreatorFunction = ISigCreator* (*)(const HxCrypt::CCert& cert, HxCrypt::IPrivateKey* key,
                                            const HxCrypt::CAlgorithmID& digestAlgorithm);
// The parser may keep references to the value and the data, which must outlive it; the
// caller owns the parser.
using SigParserFunction = ISigParser* (*)(int32_t kind, const HxUtil::CMemBlob& signatureValue,
                                          HxUtil::IDataSource& signedData);

class SigFactory {
public:
    static void Initialize();
    static void Terminate();
    static bool IsInitialized();

    // The first function registered for a kind stays.  Before Initialize: 0x10000001.
    static void RegisterCreator(int32_t kind, SigCreatorFunction function);
    static void RegisterParser(int32_t kind, SigParserFunction function);

    // The creator of the kind's function; a kind without one deletes key and fails with
    // 0x30000181.
    static ISigCreator* Create(int32_t kind, const HxCrypt::CCert& cert, HxCrypt::IPrivateKey* key,
                               const HxCrypt::CAlgorithmID& digestAlgorithm);
    // A kind without a parser: 0x30000181.
    static ISigParser* CreateParser(int32_t kind, const HxUtil::CMemBlob& signatureValue,
                                    HxUtil::IDataSource& signedData);
    // Whether the value holds over the signed data (read again from its start) under the
    // signer's public key; a value that cannot be read does not hold.
    static bool Holds(int32_t kind, const HxUtil::CMemBlob& signatureValue,
                      HxUtil::IDataSource& signedData, const HxCrypt::CCert& signer);
};

} // namespace HxPKI
