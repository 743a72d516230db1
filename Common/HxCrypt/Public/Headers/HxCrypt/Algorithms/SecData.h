// A secret held in memory XOR-masked with a per-process word, shared among copies by a
// reference count and wiped with zeros before its memory is freed.
#pragma once
#include <HxUtil/MemBlob.h>

#include <cstdint>

namespace HxCrypt {

class CSecData {
public:
    CSecData();
    CSecData(const void* bytes, uint32_t length);
    explicit CSecData(const HxUtil::IConstMem& bytes);
    CSecData(const CSecData& other);
    ~CSecData();
    CSecData& operator=(const CSecData& other);

    // A new block with a masked copy; handles that shared the old block keep it.
    void assign(const void* bytes, uint32_t length);
    void assign(const HxUtil::IConstMem& bytes);

    uint32_t size() const;
    // A plain copy of the secret; the caller owns it and wipes it.
    HxUtil::CMemBlob getData() const;

    // The masked bytes as stored, and the number of handles sharing them (for inspection).
    HxUtil::CConstMem storedBytes() const;
    uint32_t shareCount() const;

    struct Block; // the shared block: count, masked bytes, length

private:
    Block* block_;
};

} // namespace HxCrypt
