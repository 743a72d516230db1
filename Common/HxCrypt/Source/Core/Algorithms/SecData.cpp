#include <HxCrypt/Algorithms/SecData.h>

#include <HxCrypt/Algorithms/Random.h>

#include "BSafe/Wipe.h"

#include <HxUtil/Exception.h>
#include <Jq_MemImpl.h>

#include <cstring>
#include <new>

namespace HxCrypt {
namespace {

constexpr const char* kFile = "CSecData";
constexpr uint32_t kMisuse = 0x10000001;

void Require(bool condition, int line) {
    if (!condition) throw HxUtil::SimpleException(kMisuse, kFile, line);
}

// The process mask word: drawn once, on the first masking with data, never 0 afterwards.
uint32_t gMask = 0;

uint32_t ProcessMask() {
    for (int attempt = 0; gMask == 0; ++attempt) {
        if (attempt == 16) throw HxUtil::SimpleException(0x21000016, kFile, __LINE__);
        uint8_t b[4];
        generateRandom(b, sizeof(b));
        gMask = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        BSafe::SecureWipe(b, sizeof(b));
    }
    return gMask;
}

// Byte i is XOR-ed with the low 8 bits of M >> s_i; s_0 = M mod 21, s_(i+1) = (s_i + 8) mod 21.
void MaskInto(uint8_t* out, const uint8_t* in, uint32_t n) {
    uint32_t m = ProcessMask();
    uint32_t s = m % 21;
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = static_cast<uint8_t>(in[i] ^ (m >> s));
        s = (s + 8) % 21;
    }
}

} // namespace

struct CSecData::Block {
    uint32_t refCount;
    uint8_t* bytes;
    uint32_t length;
};

namespace {

CSecData::Block* NewBlock(const void* bytes, uint32_t length) {
    auto* block = static_cast<CSecData::Block*>(Jq_MemAlloc(sizeof(CSecData::Block)));
    block->refCount = 1;
    block->bytes = nullptr;
    block->length = 0;
    if (bytes == nullptr || length == 0) return block;
    try {
        block->bytes = static_cast<uint8_t*>(Jq_MemAlloc(length));
        block->length = length;
        MaskInto(block->bytes, static_cast<const uint8_t*>(bytes), length);
    } catch (...) {
        if (block->bytes != nullptr) {
            BSafe::SecureWipe(block->bytes, length);
            Jq_MemFree(block->bytes);
        }
        Jq_MemFree(block);
        throw;
    }
    return block;
}

void Wipe(CSecData::Block* block) {
    Require(block->refCount == 0, __LINE__);
    if (block->bytes != nullptr) {
        BSafe::SecureWipe(block->bytes, block->length);
        Jq_MemFree(block->bytes);
    }
    block->bytes = nullptr;
    block->length = 0;
    Jq_MemFree(block);
}

void Release(CSecData::Block* block) {
    Require(block->refCount > 0, __LINE__);
    if (--block->refCount == 0) Wipe(block);
}

} // namespace

CSecData::CSecData() : block_(NewBlock(nullptr, 0)) {}

CSecData::CSecData(const void* bytes, uint32_t length) : block_(NewBlock(bytes, length)) {}

CSecData::CSecData(const HxUtil::IConstMem& bytes) : block_(NewBlock(bytes.Data(), bytes.Size())) {}

CSecData::CSecData(const CSecData& other) : block_(other.block_) {
    Require(block_ != nullptr, __LINE__);
    ++block_->refCount;
}

CSecData::~CSecData() {
    if (block_ != nullptr) Release(block_);
    block_ = nullptr;
}

CSecData& CSecData::operator=(const CSecData& other) {
    Require(block_ != nullptr && other.block_ != nullptr, __LINE__);
    if (other.block_ == block_) return *this;
    ++other.block_->refCount;
    Block* old = block_;
    block_ = other.block_;
    Release(old);
    return *this;
}

void CSecData::assign(const void* bytes, uint32_t length) {
    Require(block_ != nullptr, __LINE__);
    Block* fresh = NewBlock(bytes, length);
    Block* old = block_;
    block_ = fresh;
    Release(old);
}

void CSecData::assign(const HxUtil::IConstMem& bytes) {
    assign(bytes.Data(), bytes.Size());
}

uint32_t CSecData::size() const {
    return block_ != nullptr ? block_->length : 0;
}

HxUtil::CMemBlob CSecData::getData() const {
    HxUtil::CMemBlob plain;
    if (block_ == nullptr || block_->length == 0) return plain;
    plain.SetLength(block_->length);
    MaskInto(plain.MakeUnique(), block_->bytes, block_->length);
    return plain;
}

HxUtil::CConstMem CSecData::storedBytes() const {
    if (block_ == nullptr) return HxUtil::CConstMem();
    return HxUtil::CConstMem(block_->bytes, block_->length);
}

uint32_t CSecData::shareCount() const {
    return block_ != nullptr ? block_->refCount : 0;
}

} // namespace HxCrypt
