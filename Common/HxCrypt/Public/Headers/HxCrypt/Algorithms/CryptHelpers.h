// One-call digests, keyed digests, signatures and signature checks over data sources and
// memory.  The chunked forms rewind the source and read it in chunks of at most 65535 bytes.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Keys/KeyInterfaces.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/MemBlob.h>

namespace HxCrypt {

// A failed signature check (the cause is the failure beneath).
constexpr uint32_t kVerifyFailure = 0x30000242u;
constexpr uint32_t kChunkSize = 0xFFFFu;

// The digest of what is left in the sources, fed in the order given.
HxUtil::CMemBlob digest(const CAlgorithmID& algorithm, HxUtil::IDataSource& data);
HxUtil::CMemBlob digest(const CAlgorithmID& algorithm, HxUtil::IDataSource& a,
                        HxUtil::IDataSource& b);
HxUtil::CMemBlob digest(const CAlgorithmID& algorithm, HxUtil::IDataSource& a,
                        HxUtil::IDataSource& b, HxUtil::IDataSource& c);
// The digest of the whole source, from its start.
HxUtil::CMemBlob digestRanges(const CAlgorithmID& algorithm, HxUtil::IDataSource& data);
HxUtil::CMemBlob hmac(const CAlgorithmID& algorithm, const HxUtil::IConstMem& key,
                      HxUtil::IDataSource& data);

HxUtil::CMemBlob signData(const IPrivateKey& key, HxUtil::IDataSource& data,
                          const CAlgorithmID& algorithm);
HxUtil::CMemBlob signMemory(const IPrivateKey& key, const HxUtil::IConstMem& data,
                            const CAlgorithmID& algorithm);

// Whether the signature matches; the user's cancel answers false, other failures raise
// 0x30000242.
bool verifySignature(const HxUtil::IConstMem& signature, HxUtil::IDataSource& data,
                     const CAlgorithmID& algorithm, IPublicKey& key);
bool verifyRangesSignature(const HxUtil::IConstMem& signature, HxUtil::IDataSource& data,
                           const CAlgorithmID& algorithm, IPublicKey& key);

} // namespace HxCrypt
