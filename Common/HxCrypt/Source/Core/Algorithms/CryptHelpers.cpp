// One-call digests, signatures and signature checks.
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxUtil/Exception.h>

#include <memory>

namespace HxCrypt {

namespace {

constexpr const char* kFile = "Crypt";
// The one error code that Checked turns into a false answer instead of an exception.
constexpr uint32_t kCancel = 0x10000014u;

// Feeds what is left in the source, chunk by chunk.
template <class Sink> void Feed(HxUtil::IDataSource& data, Sink&& sink) {
    while (data.HasMore()) {
        const HxUtil::CConstMem chunk = data.Next(kChunkSize);
        // An empty chunk ends the loop even while HasMore is true; otherwise a source that yields
        // nothing would keep it spinning.
        if (chunk.Size() == 0) break;
        sink(chunk);
    }
}

// Runs a check: the user's cancel answers false; any other failure is raised as a failed
// check.
template <class Body> bool Checked(int line, Body&& body) {
    try {
        return body();
    } catch (const HxUtil::SimpleException& e) {
        if (e.Code() == kCancel) return false;
        // The innermost error is chained below kVerifyFailure, so callers can test for one code
        // and still find the cause.
        HxUtil::ThrowChained(kVerifyFailure, kFile, line, e.Innermost());
    } catch (const HxUtil::ChainedException& e) {
        HxUtil::ThrowChained(kVerifyFailure, kFile, line, e);
    } catch (...) {
        // An exception of some other type is not chained, so only the code, the file name and the
        // line are reported.
        throw HxUtil::SimpleException(kVerifyFailure, kFile, line);
    }
}

} // namespace

// Reads from the source's current position; digestRanges is the variant that starts from the
// beginning.
HxUtil::CMemBlob digest(const CAlgorithmID& algorithm, HxUtil::IDataSource& data) {
    CDigestContext ctx(algorithm);
    Feed(data, [&](const HxUtil::CConstMem& chunk) { ctx.update(chunk); });
    return ctx.final();
}

HxUtil::CMemBlob digest(const CAlgorithmID& algorithm, HxUtil::IDataSource& a,
                        HxUtil::IDataSource& b) {
    // A single context takes the sources in argument order, so the result is the digest of their
    // contents joined together.
    CDigestContext ctx(algorithm);
    for (HxUtil::IDataSource* s : {&a, &b})
        Feed(*s, [&](const HxUtil::CConstMem& chunk) { ctx.update(chunk); });
    return ctx.final();
}

HxUtil::CMemBlob digest(const CAlgorithmID& algorithm, HxUtil::IDataSource& a,
                        HxUtil::IDataSource& b, HxUtil::IDataSource& c) {
    // The borders between sources leave no trace in the digest: "ab", "c", "" gives the same
    // result as "a", "bc", "".
    CDigestContext ctx(algorithm);
    for (HxUtil::IDataSource* s : {&a, &b, &c})
        Feed(*s, [&](const HxUtil::CConstMem& chunk) { ctx.update(chunk); });
    return ctx.final();
}

HxUtil::CMemBlob digestRanges(const CAlgorithmID& algorithm, HxUtil::IDataSource& data) {
    // Without the rewind, a source that has been read before would contribute only its remaining
    // bytes.
    data.Rewind();
    return digest(algorithm, data);
}

HxUtil::CMemBlob hmac(const CAlgorithmID& algorithm, const HxUtil::IConstMem& key,
                      HxUtil::IDataSource& data) {
    // The key goes in when the context is built, so it is in place before the first chunk arrives.
    CHMACContext ctx(algorithm, key);
    Feed(data, [&](const HxUtil::CConstMem& chunk) { ctx.update(chunk); });
    return ctx.final();
}

HxUtil::CMemBlob signData(const IPrivateKey& key, HxUtil::IDataSource& data,
                          const CAlgorithmID& algorithm) {
    return key.sign(data, algorithm);
}

HxUtil::CMemBlob signMemory(const IPrivateKey& key, const HxUtil::IConstMem& data,
                            const CAlgorithmID& algorithm) {
    // Wraps the memory as a data source, the form in which IPrivateKey::sign takes its input.
    HxUtil::CDataSource source(data);
    return key.sign(source, algorithm);
}

namespace {

// Verifies the signature over the source (from its start with rewind, else what is left), fed
// chunk by chunk: a certificate's signed part can be megabytes.  line names the check in a
// failure.
bool VerifyFed(int line, bool rewind, const HxUtil::IConstMem& signature,
               HxUtil::IDataSource& data, const CAlgorithmID& algorithm, IPublicKey& key) {
    return Checked(line, [&] {
        // Created inside the checked body, so a key that refuses the algorithm also surfaces as
        // kVerifyFailure, as does a failing rewind or read.
        std::unique_ptr<IPublicKeyVerificationContext> ctx =
            key.createVerificationContext(algorithm);
        if (rewind) data.Rewind();
        Feed(data, [&](const HxUtil::CConstMem& chunk) { ctx->update(chunk); });
        // The answer of final passes through Checked unchanged; only exceptions are converted.
        return ctx->final(HxUtil::CMemBlob(), signature);
    });
}

} // namespace

bool verifySignature(const HxUtil::IConstMem& signature, HxUtil::IDataSource& data,
                     const CAlgorithmID& algorithm, IPublicKey& key) {
    // No rewind here: a caller that has already read part of the source gets the check over the
    // rest.
    return VerifyFed(136, false, signature, data, algorithm, key);
}

bool verifyRangesSignature(const HxUtil::IConstMem& signature, HxUtil::IDataSource& data,
                           const CAlgorithmID& algorithm, IPublicKey& key) {
    return VerifyFed(125, true, signature, data, algorithm, key);
}

} // namespace HxCrypt
