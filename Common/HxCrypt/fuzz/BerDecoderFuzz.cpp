// libFuzzer target over the BER reader: every read operation on arbitrary input, and the
// writer over what was read.  Failures must be library exceptions, never a crash.
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxUtil/Exception.h>
#include <HxUtil/MemBlob.h>

#include <HostAccess.h>
#include <TarvSupportHFT.h>

#include <cstdlib>

namespace {

// Host memory for the byte buffers: the C heap stands in for the host's allocator.
void* Malloc(uint32_t size) {
    return std::malloc(size ? size : 1);
}
void* Realloc(void* block, uint32_t size) {
    return std::realloc(block, size ? size : 1);
}
void Free(void* block) {
    std::free(block);
}

TarvProc gSupport[4] = {nullptr, reinterpret_cast<TarvProc>(&Malloc),
                        reinterpret_cast<TarvProc>(&Realloc), reinterpret_cast<TarvProc>(&Free)};

// Reads every element of the open element with the read that its tag asks for.
void Walk(BER::CDecoder& d, int depth) {
    while (d.hasMore()) {
        const BER::CDecoder::Record r = d.currentRecord();
        if (r.constructed() && r.number != BER::kTagOctetString && r.number != BER::kTagBitString &&
            depth < 100) {
            d.beginConstructed(r.tagClass, r.number);
            Walk(d, depth + 1);
            d.endConstructed(r.tagClass, r.number);
            continue;
        }
        switch (r.number) {
        case BER::kTagBoolean:
            d.readBoolean();
            break;
        case BER::kTagInteger: {
            bool overflow = false;
            d.readInteger(&overflow);
            break;
        }
        case BER::kTagBitString: {
            BER::CBitString b = d.readBitString();
            b.normalize();
            BER::encodeToBlob(BER::newBitStringEncoder(b));
            break;
        }
        case BER::kTagOctetString:
            d.readOctetString();
            break;
        case BER::kTagNull:
            d.readNull();
            break;
        case BER::kTagOID:
            d.readOID().toDotted();
            break;
        case BER::kTagEnumerated:
            d.readEnumerated();
            break;
        default:
            if (r.tagClass == BER::kContext)
                d.implicitTag(r.tagClass, r.number, BER::kUniversal, BER::kTagSet);
            d.readEncoded();
        }
    }
}

void Guard(void (*f)(const HxUtil::CMemBlob&), const HxUtil::CMemBlob& in) {
    try {
        f(in);
    } catch (const HxUtil::ChainedException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gTarvSupportHFT.hft = gSupport;
    if (size > 1 << 20) return 0;
    const HxUtil::CMemBlob in(data, static_cast<uint32_t>(size));
    Guard(
        [](const HxUtil::CMemBlob& b) {
            BER::CDecoder d(b);
            Walk(d, 0);
        },
        in);
    Guard(
        [](const HxUtil::CMemBlob& b) {
            BER::CDecoder d(b);
            const HxUtil::CMemBlob whole = d.readEncoded();
            // What was read is written again and read back.
            const HxUtil::CMemBlob again = BER::encodeToBlob(BER::newEncodedEncoder(whole));
            BER::CDecoder e(again);
            e.readEncoded();
        },
        in);
    Guard(
        [](const HxUtil::CMemBlob& b) {
            BER::CDecoder d(b);
            d.readContents();
        },
        in);
    Guard(
        [](const HxUtil::CMemBlob& b) {
            BER::CDecoder d(b);
            d.readOctetString();
        },
        in);
    return 0;
}
