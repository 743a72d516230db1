// The revocation-information archive.
#include "ASN1/CodecGuard.h"

#include <HxCrypt/CRLs/RevInfoArchive.h>
#include <HxUtil/ConstMem.h>
#include <HxUtil/Exception.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace HxCrypt {

namespace {

// Reads and writes an archive of up to three lists, tagged [0] for CRLs, [1] for OCSP and [2] for
// others. The first two hold raw encodings, which are sorted and freed of duplicates after reading
// and again before writing, so the same set gives the same bytes whatever order it came in.
// decode() fills a separate object and swaps it in.
constexpr const char* kFile = "LTV";

// Shorter first, then unsigned byte order.
bool ArchiveLess(const HxUtil::CMemBlob& a, const HxUtil::CMemBlob& b) {
    // Size decides first, so memcmp only compares blobs of equal length.
    if (a.Size() != b.Size()) return a.Size() < b.Size();
    return std::memcmp(a.Data(), b.Data(), a.Size()) < 0;
}

void Normalise(CCodecSequenceOf<CDumbCodec>& list) {
    std::vector<HxUtil::CMemBlob> items;
    for (const CDumbCodec* e : list)
        items.push_back(e->bytes());
    std::stable_sort(items.begin(), items.end(), ArchiveLess);
    // std::unique drops only neighbouring duplicates, hence the sort before it: B, A, B becomes A,
    // B, B and then A, B.
    items.erase(std::unique(items.begin(), items.end(),
                            [](const HxUtil::CMemBlob& a, const HxUtil::CMemBlob& b) {
                                return HxUtil::EqualMem(a, b);
                            }),
                items.end());
    // The encodings are held in items by now, so the list can be emptied and rebuilt from them.
    list.clear();
    for (const HxUtil::CMemBlob& der : items)
        list.push_back(new CDumbCodec(der));
}

template <class List> BER::CEncoderRef Tagged(const List& list, uint32_t n) {
    // An empty list is left out together with its tag.
    if (list.empty()) return BER::newEncoderRef();
    return BER::newExplicitTagger(list.encode(), n);
}

} // namespace

LTV::LTV()
    : crls_(std::make_unique<RawList>()), ocsp_(std::make_unique<RawList>()),
      others_(std::make_unique<PairList>()) {}

// Delegates first, because read() dereferences the three lists.
LTV::LTV(const HxUtil::IConstMem& der) : LTV() {
    read(der);
}

LTV::LTV(const LTV& other)
    : HxUtil::CBase(), ICodec(), crls_(std::make_unique<RawList>(*other.crls_)),
      ocsp_(std::make_unique<RawList>(*other.ocsp_)),
      others_(std::make_unique<PairList>(*other.others_)) {}

void LTV::read(const HxUtil::IConstMem& der) {
    try {
        BER::CDecoder d(der);
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        while (d.hasMore()) {
            const uint32_t n = d.currentRecord().number;
            if (n > 2) throw HxUtil::SimpleException(0x10000001u, kFile, 54);
            d.beginConstructed(BER::kContext, n);
            const HxUtil::CMemBlob list = d.readEncoded();
            if (n == 0) crls_->decode(list);
            if (n == 1) ocsp_->decode(list);
            if (n == 2) others_->decode(list);
            d.endConstructed(BER::kContext, n);
        }
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    } catch (const HxUtil::SimpleException& e) {
        // A cancel code is not rethrown: control goes on to normalise() with the lists as read so
        // far. Other failures leave as kArchiveDecodeError, including the throw for a tag above 2.
        if (e.Code() != ASN1::kCancelCode) ASN1::RethrowWrapped(kArchiveDecodeError, kFile, 78);
    } catch (...) {
        ASN1::RethrowWrapped(kArchiveDecodeError, kFile, 78);
    }
    normalise();
}

// Const because it changes the lists pointed to and not the pointers, which lets encode() call it.
// The third list keeps its order.
void LTV::normalise() const {
    Normalise(*crls_);
    Normalise(*ocsp_);
}

void LTV::decode(const HxUtil::IConstMem& der) {
    LTV fresh(der);
    swap(fresh);
}

void LTV::swap(LTV& other) noexcept {
    std::swap(crls_, other.crls_);
    std::swap(ocsp_, other.ocsp_);
    std::swap(others_, other.others_);
}

BER::CEncoderRef LTV::encode() const {
    try {
        normalise();
        return BER::newFlatSequence({Tagged(*crls_, 0), Tagged(*ocsp_, 1), Tagged(*others_, 2)});
    } catch (const HxUtil::SimpleException& e) {
        // Cancelling yields an empty encoder instead of an exception.
        if (e.Code() == ASN1::kCancelCode) return BER::newEncoderRef();
        ASN1::RethrowWrapped(0x21000004u, kFile, 123);
    } catch (...) {
        ASN1::RethrowWrapped(0x21000004u, kFile, 123);
    }
}

} // namespace HxCrypt
