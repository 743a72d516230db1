/*
 * Finds PEM blocks in a text and decodes their Base64 bodies. ParsePEM scans forward once and
 * hands each block whose begin and end labels agree to a sink. DecodePEM collects those blocks in
 * a list and returns the data of the one block that carries an accepted label.
 */
#include "HxUtil/ConstMem.h"
#include "HxUtil/Encoding.h"
#include "HxUtil/Exception.h"

#include <algorithm>
#include <cstring>

namespace HxUtil {
namespace {

// The explicit length keeps the terminating zero out of the search pattern.
const CConstMem& BeginMarker() {
    static const CConstMem marker("-----BEGIN ", 11);
    return marker;
}
const CConstMem& EndMarker() {
    static const CConstMem marker("-----END ", 9);
    return marker;
}
const CConstMem& DashMarker() {
    static const CConstMem marker("-----", 5);
    return marker;
}

// The first occurrence of marker in [from, end), or end.
const uint8_t* Find(const uint8_t* from, const uint8_t* end, const IConstMem& marker) {
    return std::search(from, end, marker.Data(), marker.Data() + marker.Size());
}

int32_t KindOf(const STLBasicString& label) {
    if (label == "CERTIFICATE" || label == "TRUSTED CERTIFICATE" || label == "X509 CERTIFICATE")
        return PEMThingy::kCertificate;
    if (label == "X509 CRL") return PEMThingy::kCRL;
    return PEMThingy::kOther;
}

} // namespace

void ParsePEM(const IConstMem& text, IOutputIterator<const PEMThingy>& sink) {
    if (text.Size() == 0) return;
    const uint8_t* at = text.Data();
    const uint8_t* const end = at + text.Size();
    for (;;) {
        const uint8_t* begin = Find(at, end, BeginMarker());
        if (begin == end) return;
        const uint8_t* labelStart = begin + BeginMarker().Size();
        // The label runs up to the next five dashes, so "-----BEGIN X509 CRL-----" gives "X509
        // CRL".
        const uint8_t* labelEnd = Find(labelStart, end, DashMarker());
        if (labelEnd == end) return;
        const uint8_t* bodyStart = labelEnd + DashMarker().Size();
        const uint8_t* bodyEnd = Find(bodyStart, end, EndMarker());
        if (bodyEnd == end) return;
        PEMThingy block;
        // Decoding comes before the labels are compared, so even a block that is then dropped has
        // its body decoded.
        block.data = DecodeBase64(CConstMem(bodyStart, static_cast<uint32_t>(bodyEnd - bodyStart)));
        const uint8_t* endLabelStart = bodyEnd + EndMarker().Size();
        const uint8_t* endLabelEnd = Find(endLabelStart, end, DashMarker());
        // A block that is cut short ends the scan quietly; blocks already put into the sink stay
        // there.
        if (endLabelEnd == end) return;
        if (std::equal(labelStart, labelEnd, endLabelStart, endLabelEnd)) {
            block.label.assign(reinterpret_cast<const char*>(labelStart),
                               static_cast<size_t>(labelEnd - labelStart));
            block.kind = KindOf(block.label);
            sink.Put(block);
        }
        // Scanning resumes behind the closing dashes whether or not the block was delivered, so
        // each round moves forward.
        at = endLabelEnd + DashMarker().Size();
    }
}

// Null labels are skipped, so a caller can accept fewer than three.
CMemBlob DecodePEM(const IConstMem& text, const char* label1, const char* label2,
                   const char* label3) {
    STLList<PEMThingy> blocks;
    CVirtualInserter<const PEMThingy, STLList<PEMThingy>> sink(blocks);
    ParsePEM(text, sink);
    auto accepted = [&](const PEMThingy& b) {
        for (const char* l : {label1, label2, label3})
            if (l && b.label == l) return true;
        return false;
    };
    auto found = std::find_if(blocks.begin(), blocks.end(), accepted);
    if (found == blocks.end()) throw SimpleException(kErrPEMNotFound, "Encoding", __LINE__);
    // The search goes on past the first match: two accepted blocks are refused instead of the
    // first being chosen.
    if (std::find_if(std::next(found), blocks.end(), accepted) != blocks.end())
        throw SimpleException(kErrPEMAmbiguous, "Encoding", __LINE__);
    return found->data;
}

} // namespace HxUtil
