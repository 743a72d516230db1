/*
 * Checks RSA and DSA signatures over data that arrives in pieces. update() feeds the pieces in,
 * and final() adds the last one and gives the verdict. The RSA context digests the data itself and
 * compares the recovered block with the DigestInfo it expects; the DSA context leaves digest and
 * check to the kit's verifier.
 */
#include "VerificationContexts.h"

#include "BSafe/OperationGuard.h"
#include "CryptRows.h"
#include "DigestTable.h"
#include "RSAOperation.h"

#include <HxCrypt/Algorithms/CryptBackend.h>
#include <HxCrypt/Keys/DigestInfo.h>

namespace HxCrypt {

using namespace BSafe;

namespace {

ByteRange Range(const HxUtil::IConstMem& m) {
    return {static_cast<const uint8_t*>(m.Data()), m.Size()};
}

} // namespace

// final() dereferences the digest table row of this algorithm, so one without a row has to be
// refused here.
RSAVerificationContext::RSAVerificationContext(KitKey key, const CAlgorithmID& algorithm)
    : key_(std::move(key)), digest_(algorithm) {}

void RSAVerificationContext::update(const HxUtil::IConstMem& bytes) {
    GuardOperation(0x21000012, __LINE__, [&] { digest_.update(bytes); });
}

bool RSAVerificationContext::final(const HxUtil::IConstMem& lastBytes,
                                   const HxUtil::IConstMem& signature) {
    return GuardOperation(0x21000012, __LINE__, false, [&] {
        // The digest is finished before the signature's length is looked at, so it is consumed
        // even when the answer is false.
        digest_.update(lastBytes);
        HxUtil::CMemBlob computed = digest_.final();
        // A block that does not open under the key (another key, altered bytes, a value of
        // another length) is a signature that does not verify.
        if (signature.Size() == 0 || signature.Size() > key_.ModulusBytes()) return false;
        HxUtil::CMemBlob block;
        try {
            // Only a BSafeException means a signature that does not verify; other exceptions leave
            // this inner block.
            block = RunRSA(key_, false, RSADirection::Decrypt, signature);
        } catch (const BSafeException&) {
            return false;
        }
        // Compare against the two DER forms of the expected DigestInfo, byte for byte: this
        // leaves no room for trailing data or other parameters inside the block.
        const uint32_t row = FindDigestRow(digest_.getAlgorithmID())->oidRow;
        HxUtil::CMemBlob withNull = EncodeDigestInfo(MakeAlgorithmWithNull(row), computed);
        HxUtil::CMemBlob withoutParameters =
            EncodeDigestInfo(MakeAlgorithm(row, HxUtil::CConstMem()), computed);
        return HxUtil::EqualMem(block, withNull) || HxUtil::EqualMem(block, withoutParameters);
    });
}

bool DSAVerificationContext::Offers(const CAlgorithmID& algorithm) {
    // createVerificationContext() asks this before it builds a context, as the constructor is
    // given no algorithm to check.
    for (uint32_t row : {OIDRow::kSha1, OIDRow::kIdDsaWithSha1, OIDRow::kDsaWithSHA1,
                         OIDRow::kIdDsa, OIDRow::kDsa})
        if (AlgorithmIs(algorithm, row)) return true;
    return false;
}

DSAVerificationContext::DSAVerificationContext(KitKey key) : key_(std::move(key)) {
    // Uses key_, since the parameter `key` has already been moved from.
    CheckKit(verifier_.Init(key_), __LINE__);
}

void DSAVerificationContext::update(const HxUtil::IConstMem& bytes) {
    GuardOperation(0x21000012, __LINE__,
                   [&] { CheckKit(verifier_.Update(Range(bytes)), __LINE__); });
}

bool DSAVerificationContext::final(const HxUtil::IConstMem& lastBytes,
                                   const HxUtil::IConstMem& signature) {
    return GuardOperation(0x21000012, __LINE__, false, [&] {
        CheckKit(verifier_.Update(Range(lastBytes)), __LINE__);
        KitStatus status = verifier_.Final(Range(signature));
        // Only this status means a bad signature. Other failures go through CheckKit, so that an
        // error in the kit is not reported as a verdict.
        if (status == kKitVerifyFailed) return false;
        CheckKit(status, __LINE__);
        return true;
    });
}

CAlgorithmID DSAVerificationContext::getDigestAlgorithm() const {
    return MakeAlgorithmWithNull(OIDRow::kSha1);
}

} // namespace HxCrypt
