// Running digests over a digest algorithm (SHA-1, MD5, MD2, SHA-256, SHA-384, SHA-512 and
// RIPEMD-160) and keyed digests (HMAC, RFC 2104) over them.
#pragma once
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <memory>

namespace HxCrypt {

class CAlgorithmID;

class CDigestContext {
public:
    // The digest that goes with the identifier (a signature algorithm gives its digest);
    // code 0x22000005 when there is none.
    explicit CDigestContext(const CAlgorithmID& algorithm);
    ~CDigestContext();
    CDigestContext(const CDigestContext&) = delete;
    CDigestContext& operator=(const CDigestContext&) = delete;

    // Feeds bytes; an empty range does nothing.  Code 0x21000015 on failure.
    void update(const HxUtil::IConstMem& bytes);
    // Feeds the value as four bytes, most significant first.
    void updateUInt32(uint32_t value);
    // The digest of everything fed since the context was fresh (of no bytes at all when nothing
    // was fed); the context is fresh again afterwards.  Code 0x21000015 on failure.
    HxUtil::CMemBlob final();
    // The same, written into out (resized to the digest size).
    void finalInto(HxUtil::CMemBlob& out);
    // Replaces value, which holds digestSize() bytes, by the digest of itself, rounds times (the
    // rounds of an iterated key derivation).  Anything fed before is dropped; the context is
    // fresh afterwards.  Code 0x21000015 on failure.
    void digestRounds(HxUtil::CMemBlob& value, uint32_t rounds);

    CAlgorithmID getAlgorithmID() const;
    uint32_t digestSize() const;
    // The block size HMAC pads the key to.
    uint32_t blockSize() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

class CHMACContext {
public:
    CHMACContext(const CAlgorithmID& algorithm, const HxUtil::IConstMem& key);
    ~CHMACContext();
    CHMACContext(const CHMACContext&) = delete;
    CHMACContext& operator=(const CHMACContext&) = delete;

    void update(const HxUtil::IConstMem& bytes);
    HxUtil::CMemBlob final();

private:
    CDigestContext inner_;
    struct Pad;
    std::unique_ptr<Pad> outerPad_;
};

} // namespace HxCrypt
