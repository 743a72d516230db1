// The signature factory until the signature formats come: kind 0 only, a creator that signs
// with the key it is given and answers the raw value in a DER OCTET STRING.
#include "../Source/Providers/SigFactoryDecl.h"
#include "PkiTestSupport.h"

#include <HxUtil/Exception.h>

#include <memory>

namespace HxPKI {

ISigCreator* SigFactory::Create(int32_t kind, const HxCrypt::CCert& certificate,
                                HxCrypt::IPrivateKey* privateKey,
                                const HxCrypt::CAlgorithmID& digestAlgorithm) {
    std::shared_ptr<const HxCrypt::IPrivateKey> key(privateKey);
    if (kind != kSigKindPKCS1) throw HxUtil::SimpleException(0x30000181u, "SigFactory", 91);
    return new pkitest::RawSigCreator(key, digestAlgorithm, certificate);
}

} // namespace HxPKI
