// Certificate signatures, each checked once per run.  Chain building asks whether a candidate's
// key signs the certificate for every candidate and every chain it tries, and validation asks
// again; the answer depends only on the certificate and the key.
#include "GraphInternal.h"

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/DataSource.h>

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace HxPKI {
namespace {

// Answers kept at most; all are dropped when the table is full.
constexpr size_t kKeptAnswers = 1024;

class CheckedSignatures {
public:
    std::optional<bool> Find(const std::string& key) {
        const std::lock_guard<std::mutex> hold(lock_);
        auto it = answers_.find(key);
        if (it == answers_.end()) return std::nullopt;
        return it->second;
    }
    void Keep(std::string key, bool valid) {
        const std::lock_guard<std::mutex> hold(lock_);
        if (answers_.size() >= kKeptAnswers) answers_.clear();
        answers_.emplace(std::move(key), valid);
    }

private:
    std::mutex lock_;
    std::unordered_map<std::string, bool> answers_;
};

CheckedSignatures& Checked() {
    static CheckedSignatures checked;
    return checked;
}

bool CheckSignature(const HxCrypt::IBaseCert& cert, HxCrypt::IPublicKey& key) {
    const HxUtil::CMemBlob tbs = cert.getTBSEncoding();
    HxUtil::CDataSource data(tbs);
    return HxCrypt::verifySignature(cert.getSignatureValue(), data,
                                    HxCrypt::makeDigestAlgorithmID(cert.getSignatureAlgorithm()),
                                    key);
}

// The certificate's DER followed by the key's (both are self-delimiting, so the pair is named
// exactly); a pair larger than a few certificates is named by its SHA-256 instead, so that the
// kept answers do not hold large certificates.  A first byte tells the two forms apart.
std::string PairKey(const HxCrypt::IBaseCert& cert, const HxCrypt::CPublicKey& key) {
    constexpr size_t kBytesKept = 16 * 1024;
    const HxUtil::CMemBlob certDer = cert.getEncoded(), keyDer = key.getEncoded();
    if (certDer.Size() + keyDer.Size() > kBytesKept) {
        HxUtil::CDataSource a(certDer), b(keyDer);
        const HxUtil::CMemBlob hash =
            HxCrypt::digest(HxCrypt::CAlgorithmID(HxCrypt::SHA256Params()), a, b);
        return 'H' + std::string(reinterpret_cast<const char*>(hash.Data()), hash.Size());
    }
    std::string pair(1, 'B');
    pair.append(reinterpret_cast<const char*>(certDer.Data()), certDer.Size());
    pair.append(reinterpret_cast<const char*>(keyDer.Data()), keyDer.Size());
    return pair;
}

} // namespace

bool VerifyCertSignature(const HxCrypt::IBaseCert& cert, HxCrypt::CPublicKey& key) {
    // A DSA key may carry domain parameters inherited from its issuer, which its encoding
    // does not show.
    if (key.getKeyAlgorithmOID().is(HxCrypt::OIDRow::kIdDsa)) return CheckSignature(cert, key);
    std::string pair = PairKey(cert, key);
    if (std::optional<bool> known = Checked().Find(pair)) return *known;
    const bool valid = CheckSignature(cert, key);
    Checked().Keep(std::move(pair), valid);
    return valid;
}

} // namespace HxPKI
