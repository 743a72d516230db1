/*
 * Computes digests with either the back end's KitDigest or the library's own Ripemd160, as the row
 * of the identifier decides. The first non-empty update starts the engine, or the finishing call
 * if there was none, and finishing clears the running flag so that the same context can take
 * another message. The calls that do digest work run inside GuardOperation with 0x21000015.
 */
#include <HxCrypt/Algorithms/DigestContext.h>

#include "BSafe/KitDigest.h"
#include "BSafe/OperationGuard.h"
#include "BSafe/RIPEMD160.h"
#include "DigestTable.h"

#include <HxCrypt/Keys/AlgorithmID.h>

namespace HxCrypt {

using namespace BSafe;

struct CDigestContext::Impl {
    CAlgorithmID algorithm;
    const DigestRow* row = nullptr;
    // Set only while a RIPEMD-160 message is open; Feed and Finish choose the engine by testing
    // this pointer.
    std::unique_ptr<Ripemd160> ripemd;
    std::unique_ptr<KitDigest> kit;

    // The kit's context is kept between digests and started again (a fresh allocation per
    // digest costs more than the digest itself in iterated key derivations).
    bool running = false;

    bool Running() const { return running; }

    void Start() {
        if (row->ownRipemd) {
            ripemd = std::make_unique<Ripemd160>();
        } else {
            if (!kit) kit = std::make_unique<KitDigest>();
            CheckKit(kit->Init(row->kitDigest), __LINE__);
        }
        // Set last, so that after a failed Init the context still counts as not started and the
        // next call tries again.
        running = true;
    }

    void Feed(const uint8_t* data, size_t len) {
        if (!Running()) Start();
        if (ripemd)
            ripemd->Update(data, len);
        else
            CheckKit(kit->Update(data, len), __LINE__);
    }

    // Finishes into out; a context that was given nothing digests the empty input.  The
    // context is fresh again afterwards, also when finishing fails.
    void Finish(HxUtil::CMemBlob& out) {
        // The reset sits in a destructor because that runs on a normal return and on a throw
        // alike. The kit object itself is kept.
        struct Reset {
            Impl* impl;
            ~Reset() {
                impl->ripemd.reset();
                impl->running = false;
            }
        } reset{this};
        if (!Running()) Start();
        out.SetLength(row->digestSize);
        uint8_t* p = out.MakeUnique();
        if (ripemd) {
            ripemd->Final(p);
        } else {
            size_t n = 0;
            CheckKit(kit->Final(p, row->digestSize, &n), __LINE__);
        }
    }
};

CDigestContext::CDigestContext(const CAlgorithmID& algorithm) : impl_(std::make_unique<Impl>()) {
    // FindDigestRow does no mapping from signature algorithms, so that happens first. A digest
    // without a row, such as MD4, fails with 0x22000005.
    impl_->algorithm = makeDigestAlgorithmID(algorithm);
    impl_->row = FindDigestRow(impl_->algorithm);
    RequireLayer(impl_->row != nullptr, 0x22000005, __LINE__);
}

CDigestContext::~CDigestContext() = default;

void CDigestContext::update(const HxUtil::IConstMem& bytes) {
    // Skipping empty input does not change the result, since Finish starts the engine itself when
    // nothing was fed.
    if (bytes.Size() == 0) return;
    GuardOperation(0x21000015, __LINE__,
                   [&] { impl_->Feed(static_cast<const uint8_t*>(bytes.Data()), bytes.Size()); });
}

void CDigestContext::updateUInt32(uint32_t value) {
    // Most significant byte first on every platform: 0x01020304 is fed as 01 02 03 04.
    const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                          uint8_t(value)};
    update(HxUtil::CConstMem(b, sizeof(b)));
}

HxUtil::CMemBlob CDigestContext::final() {
    return GuardOperation(0x21000015, __LINE__, HxUtil::CMemBlob(), [&] {
        HxUtil::CMemBlob out;
        impl_->Finish(out);
        return out;
    });
}

void CDigestContext::finalInto(HxUtil::CMemBlob& out) {
    GuardOperation(0x21000015, __LINE__, [&] { impl_->Finish(out); });
}

void CDigestContext::digestRounds(HxUtil::CMemBlob& value, uint32_t rounds) {
    GuardOperation(0x21000015, __LINE__, [&] {
        Impl& impl = *impl_;
        const uint32_t size = impl.row->digestSize;
        // Each round reads and overwrites the same bytes, so the value must be exactly one digest
        // long, for example 20 bytes for SHA-1.
        RequireLayer(value.Size() == size, 0x10000008, __LINE__);
        uint8_t* p = value.MakeUnique();
        // Abandons any message in progress, because the rounds take over the same kit context; the
        // next update starts afresh.
        impl.running = false;
        impl.ripemd.reset();
        if (impl.row->ownRipemd) {
            Ripemd160 ripemd;
            // Final leaves the object re-initialised, so one instance serves all rounds. Zero
            // rounds leave the value as it was.
            for (uint32_t r = 0; r < rounds; ++r) {
                ripemd.Update(p, size);
                ripemd.Final(p);
            }
            return;
        }
        if (!impl.kit) impl.kit = std::make_unique<KitDigest>();
        CheckKit(impl.kit->Rounds(impl.row->kitDigest, p, rounds), __LINE__);
    });
}

CAlgorithmID CDigestContext::getAlgorithmID() const {
    return impl_->algorithm;
}

uint32_t CDigestContext::digestSize() const {
    return impl_->row->digestSize;
}

uint32_t CDigestContext::blockSize() const {
    return impl_->row->hmacBlockSize;
}

} // namespace HxCrypt
