// The DER encoder tree: nodes, builders, leaves and output.
#include "ASN1/CodecGuard.h"
#include "BER/EncoderNodes.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Exception.h>

#include <algorithm>
#include <cstring>

namespace BER {

namespace {
constexpr const char* kFile = "BER_Encoders";

std::shared_ptr<const CTLV> Universal(uint32_t tagClass, uint32_t form, uint32_t number,
                                      const HxUtil::IConstMem& contents) {
    return std::make_shared<CUniversalEncoder>(CType(tagClass, form, number), contents);
}

// Builds the INTEGER, BOOLEAN, NULL, OID, BIT STRING and OCTET STRING leaves; the contents go in
// as given, so each builder has to bring them into DER form first.
CEncoderRef Primitive(uint32_t number, const HxUtil::IConstMem& contents) {
    return CEncoderRef(Universal(kUniversal, kPrimitive, number, contents));
}

// The minimal two's-complement form of an INTEGER's contents.
HxUtil::CMemBlob MinimalInteger(const uint8_t* b, uint32_t n) {
    // An INTEGER needs at least one contents octet, so an empty value is written as zero.
    if (n == 0) {
        const uint8_t zero = 0;
        return HxUtil::CMemBlob(&zero, 1, 64);
    }
    uint32_t skip = 0;
    // A leading octet goes while it only repeats the sign bit of the next one: 00 00 80 becomes 00
    // 80, and FF FF 7F becomes FF 7F. The n - skip >= 2 test keeps the last octet, so 00 00 ends
    // as 00.
    while (n - skip >= 2 &&
           ((b[skip] == 0x00 && b[skip + 1] < 0x80) || (b[skip] == 0xFF && b[skip + 1] >= 0x80)))
        ++skip;
    return HxUtil::CMemBlob(b + skip, n - skip, 64);
}
} // namespace

uint32_t AddLength(uint32_t a, uint32_t b) {
    // Subtracting on the right keeps the test itself from overflowing. With a = 0xFFFFFFF0, b may
    // be at most 14, which gives the largest sum let through, 0xFFFFFFFE.
    if (b > 0xFFFFFFFEu - a) throw HxUtil::SimpleException(kEncodeError, kFile, 64);
    return a + b;
}

// --- CTLV ---

uint32_t CTLV::encodedSize() const {
    // The size comes from contentLength_ alone, without encoding anything: 200 contents octets
    // under a one-octet tag need the length 81 C8, so 1 + 2 + 200 = 203.
    return AddLength(tag_.encodedSize() + CLength(contentLength_).encodedSize(), contentLength_);
}

void CTLV::write(HxUtil::CMemBlob& out) const {
    ASN1::Guarded(
        kEncodeError, kFile, 64,
        [&] {
            tag_.write(out);
            // The length goes out before the contents exist, so writeContents must append exactly
            // contentLength_ octets. A node type that counts differently from what it writes
            // breaks the elements around it as well.
            CLength(contentLength_).write(out);
            writeContents(out);
        },
        ASN1::Chain::Caught);
}

// --- nodes ---

CUniversalEncoder::CUniversalEncoder(CType tag, const HxUtil::IConstMem& contents)
    : CTLV(tag, contents.Size()), contents_(contents, 64) {}

void CUniversalEncoder::writeContents(HxUtil::CMemBlob& out) const {
    out.Append(contents_);
}

// An empty child is skipped, so absent optional fields can be added without a test. The length is
// summed before the child is stored: if AddLength throws, both members stay as they were.
void CSequenceEncoderImpl::add(const CEncoderRef& child) {
    if (child.empty()) return;
    contentLength_ = AddLength(contentLength_, child.node()->encodedSize());
    children_.push_back(child);
}

void CSequenceEncoderImpl::writeContents(HxUtil::CMemBlob& out) const {
    for (const CEncoderRef& c : children_)
        c.node()->write(out);
}

bool CSetEncoderImpl::Less::operator()(const HxUtil::CMemBlob& a, const HxUtil::CMemBlob& b) const {
    const uint32_t n = std::min(a.Size(), b.Size());
    // Two encodings that agree over the shorter length are ordered by size, and memcmp is not
    // called when that length is 0.
    const int c = n ? std::memcmp(a.Data(), b.Data(), n) : 0;
    return c < 0 || (c == 0 && a.Size() < b.Size());
}

// The child is encoded at once, because its place in the set depends on its octets. Equal
// encodings are kept once, and contentLength_ grows only when the insert took place.
void CSetEncoderImpl::add(const CEncoderRef& child) {
    if (child.empty()) return;
    HxUtil::CMemBlob encoding = encodeToBlob(child);
    // Read before the insert, since the blob is moved from there.
    const uint32_t size = encoding.Size();
    if (children_.insert(std::move(encoding)).second)
        contentLength_ = AddLength(contentLength_, size);
}

void CSetEncoderImpl::writeContents(HxUtil::CMemBlob& out) const {
    for (const HxUtil::CMemBlob& c : children_)
        out.Append(c);
}

// An INTEGER 5 (02 01 05) under context tag 0 becomes A0 03 02 01 05 when explicit and 80 01 05
// when implicit. An empty child still gives an element: the tag with a length of zero.
CTagger::CTagger(const CEncoderRef& child, uint32_t number, uint32_t tagClass, bool isExplicit)
    : CTLV(CType(tagClass, kConstructed, number), 0), child_(child), explicit_(isExplicit) {
    if (child_.empty()) return;
    if (explicit_) {
        contentLength_ = child_.node()->encodedSize();
    } else {
        // Only the class and number are replaced, so the form must stay that of the child: a
        // primitive child remains primitive, a SEQUENCE remains constructed.
        tag_.form = child_.node()->tag().form;
        contentLength_ = child_.node()->contentLength();
    }
}

// Takes the same branches as the constructor, so what is written matches the length counted there.
void CTagger::writeContents(HxUtil::CMemBlob& out) const {
    if (child_.empty()) return;
    if (explicit_)
        child_.node()->write(out);
    else
        child_.node()->writeContents(out);
}

// The length is measured here but the child is written only on output. An empty child gives an
// OCTET STRING of length zero, 04 00.
CLazyOctetStringEncoder::CLazyOctetStringEncoder(const CEncoderRef& child)
    : CTLV(CType(kUniversal, kPrimitive, kTagOctetString), encodedLength(child)), child_(child) {}

void CLazyOctetStringEncoder::writeContents(HxUtil::CMemBlob& out) const {
    writeEncoding(child_, out);
}

// --- holders and builders ---

CSequenceEncoder::CSequenceEncoder() = default;
CSequenceEncoder::~CSequenceEncoder() = default;
CSetEncoder::CSetEncoder() = default;
CSetEncoder::~CSetEncoder() = default;

// A node already held is replaced, and the children added to it are dropped with it.
void newSequenceEncoder(CSequenceEncoder& out) {
    out.impl_ = std::make_unique<CSequenceEncoderImpl>();
}

// The first add creates the node, so a holder can be used without newSequenceEncoder. Even an
// empty child does this, though it adds nothing to the contents.
void addToConstructed(CSequenceEncoder& holder, const CEncoderRef& child) {
    if (!holder.impl()) newSequenceEncoder(holder);
    holder.impl()->add(child);
}

void newSetEncoder(CSetEncoder& out) {
    out.impl_ = std::make_unique<CSetEncoderImpl>();
}

void addToSet(CSetEncoder& holder, const CEncoderRef& child) {
    if (!holder.impl()) newSetEncoder(holder);
    holder.impl()->add(child);
}

namespace {
// Encodes the whole tree and wraps the bytes as one finished element, so children added to the
// holder later do not show in the result.
void Flatten(CEncoderRef& out, const CTLV& node) {
    HxUtil::CMemBlob bytes(node.encodedSize(), 64);
    node.write(bytes);
    out = newEncodedEncoder(bytes);
}
} // namespace

// A holder that was never filled gives an empty SEQUENCE, 30 00, and not an empty reference that a
// parent would skip.
void flattenEncoder(CEncoderRef& out, const CSequenceEncoder& holder) {
    if (holder.impl())
        Flatten(out, *holder.impl());
    else
        Flatten(out, CSequenceEncoderImpl());
}

// As for sequences, an unfilled holder gives an element, here the empty SET 31 00.
void flattenEncoder(CEncoderRef& out, const CSetEncoder& holder) {
    if (holder.impl())
        Flatten(out, *holder.impl());
    else
        Flatten(out, CSetEncoderImpl());
}

void releaseEncoder(CSequenceEncoder& holder) {
    holder.impl_.reset();
}
void resetEncoder(CSetEncoder& holder) {
    holder.impl_.reset();
}
// Exchanges the nodes themselves; no child is copied or encoded again.
void swapEncoders(CSequenceEncoder& a, CSequenceEncoder& b) {
    a.impl_.swap(b.impl_);
}

// Empty references in the list are left out by add, so optional members can stand in their place
// in the list.
CEncoderRef newFlatSequence(std::initializer_list<CEncoderRef> children) {
    CSequenceEncoderImpl seq;
    for (const CEncoderRef& c : children)
        seq.add(c);
    CEncoderRef out;
    Flatten(out, seq);
    return out;
}

// Counts the contents without tag and length. The result 0 stands both for an empty reference and
// for an element without contents, such as NULL.
uint32_t contentLength(const CEncoderRef& ref) {
    return ref.empty() ? 0 : ref.node()->contentLength();
}

// --- leaves and wrappers ---

CEncoderRef newEncoderRef() {
    return CEncoderRef();
}

namespace {
// An element whose bytes are already its DER: written, and handed out by encodeToBlob, as
// the very bytes it was given, shared rather than copied.
class CEncodedElement : public CUniversalEncoder {
public:
    // The base class gets the contents alone, so an implicit tagger can still ask for
    // contentLength and writeContents; only write uses the whole element.
    CEncodedElement(CType tag, const HxUtil::CMemBlob& contents, const HxUtil::CMemBlob& whole)
        : CUniversalEncoder(tag, contents), whole_(whole) {}
    void write(HxUtil::CMemBlob& out) const override { out.Append(whole_); }
    const HxUtil::CMemBlob& whole() const { return whole_; }

private:
    HxUtil::CMemBlob whole_;
};
} // namespace

// Takes the first element of octets. If it is alone and its header is already the shortest, its
// bytes are kept; otherwise a new header is put before the same contents, so 04 81 01 AA becomes
// 04 01 AA. Elements nested in the contents are not normalised, and octets after the first element
// are not carried over.
CEncoderRef newEncodedEncoder(const HxUtil::IConstMem& octets) {
    if (octets.Size() == 0) return CEncoderRef();
    const HxUtil::CMemBlob whole(octets, 64);
    CDecoder d(whole);
    // Held as a copy, because the header fields are still needed after the contents have been
    // read.
    const CDecoder::Record record = d.currentRecord();
    const CType tag = record;
    const bool indefinite = record.indefinite();
    HxUtil::CMemBlob contents = d.readContents();
    // One element with a definite length in its shortest header is its own DER.
    if (!indefinite && record.end() == whole.Size() &&
        HxUtil::EqualMemBytes(record.encodeHeader(), whole.Data(), record.headerSize))
        return CEncoderRef(std::make_shared<CEncodedElement>(tag, contents, whole));
    // Written with a definite length, the element ends without its end-of-contents octets
    // (which only an indefinite element may carry).
    if (indefinite) contents.SetLength(contents.Size() - 2);
    return CEncoderRef(Universal(tag.tagClass, tag.form, tag.number, contents));
}

namespace {
// The tag passed to the base is only a filler: write and encodedSize are overridden, so it is not
// written and no header is counted. Under an implicit tagger all the bytes count as contents,
// including any header they begin with.
class CVerbatim : public CTLV {
public:
    explicit CVerbatim(const HxUtil::IConstMem& bytes)
        : CTLV(CType(kUniversal, kPrimitive, 0), bytes.Size()), bytes_(bytes, 64) {}
    uint32_t encodedSize() const override { return bytes_.Size(); }
    void write(HxUtil::CMemBlob& out) const override { out.Append(bytes_); }
    void writeContents(HxUtil::CMemBlob& out) const override { out.Append(bytes_); }
    const HxUtil::CMemBlob& bytes() const { return bytes_; }

private:
    HxUtil::CMemBlob bytes_;
};
} // namespace

CEncoderRef newVerbatimEncoder(const HxUtil::IConstMem& bytes) {
    if (bytes.Size() == 0) return CEncoderRef();
    return CEncoderRef(std::make_shared<CVerbatim>(bytes));
}

CEncoderRef newExplicitTagger(const CEncoderRef& child, uint32_t number, uint32_t tagClass) {
    return CEncoderRef(std::make_shared<CTagger>(child, number, tagClass, true));
}

CEncoderRef newImplicitTagger(const CEncoderRef& child, uint32_t number, uint32_t tagClass) {
    return CEncoderRef(std::make_shared<CTagger>(child, number, tagClass, false));
}

// Spreads the value over eight big-endian octets and lets MinimalInteger trim them: 300 gives 01
// 2C, 128 gives 00 80 and -1 gives FF.
CEncoderRef newIntegerEncoder(int64_t value) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (56 - 8 * i));
    return Primitive(kTagInteger, MinimalInteger(b, 8));
}

CEncoderRef newEnumeratedEncoder(int64_t value) {
    // ENUMERATED has the contents of INTEGER, so replacing the tag is enough: 5 becomes 0A 01 05.
    return newImplicitTagger(newIntegerEncoder(value), kTagEnumerated, kUniversal);
}

CEncoderRef newSignedIntegerEncoder(const HxUtil::IConstMem& twosComplement) {
    return Primitive(kTagInteger, MinimalInteger(twosComplement.Data(), twosComplement.Size()));
}

// A magnitude with its top bit set would read as negative, so it gets a zero octet in front: 80
// becomes 00 80. That form is already minimal; the other magnitudes go through MinimalInteger.
CEncoderRef newUnsignedIntegerEncoder(const HxUtil::IConstMem& magnitude) {
    if (magnitude.Size() == 0 || magnitude.Data()[0] < 0x80)
        return newSignedIntegerEncoder(magnitude);
    HxUtil::CMemBlob padded(magnitude.Size() + 1, 64);
    padded.Append(static_cast<uint8_t>(0));
    padded.Append(magnitude);
    return Primitive(kTagInteger, padded);
}

// Unlike the signed and unsigned builders this one does not trim, so non-empty contents keep their
// leading octets.
CEncoderRef newIntegerBytesEncoder(const HxUtil::IConstMem& contents) {
    if (contents.Size() == 0) return newIntegerEncoder(0);
    return Primitive(kTagInteger, contents);
}

CEncoderRef newBooleanEncoder(bool value) {
    // DER allows only FF for true, although BER takes any non-zero octet.
    const uint8_t octet = value ? 0xFF : 0x00;
    return Primitive(kTagBoolean, HxUtil::CConstMem(&octet, 1));
}

CEncoderRef newNullEncoder() {
    return Primitive(kTagNull, HxUtil::CConstMem());
}

CEncoderRef newOIDEncoder(const HxCrypt::COID& oid) {
    return Primitive(kTagOID, oid.getEncoded());
}

// The contents start with the number of unused low bits in the last octet: the three bits 101 are
// written as 05 A0.
CEncoderRef newBitStringEncoder(const CBitString& value) {
    HxUtil::CMemBlob contents(value.bytes().Size() + 1, 64);
    contents.Append(value.unusedBits());
    contents.Append(value.bytes());
    return Primitive(kTagBitString, contents);
}

CEncoderRef newOctetStringEncoder(const HxUtil::IConstMem& octets) {
    return Primitive(kTagOctetString, octets);
}

CEncoderRef newLazyOctetStringEncoder(const CEncoderRef& child) {
    return CEncoderRef(std::make_shared<CLazyOctetStringEncoder>(child));
}

CEncoderRef newUniversalEncoder(uint32_t tagClass, uint32_t form, uint32_t number,
                                const HxUtil::IConstMem& contents) {
    return CEncoderRef(Universal(tagClass, form, number, contents));
}

// --- output ---

uint32_t encodedLength(const CEncoderRef& ref) {
    return ref.empty() ? 0 : ref.node()->encodedSize();
}

HxUtil::CMemBlob encodeToBlob(const CEncoderRef& ref) {
    // Nodes that hold their finished bytes hand them out directly; the rest are written into a new
    // blob. An empty reference gives an empty blob.
    if (const auto* encoded = dynamic_cast<const CEncodedElement*>(ref.node()))
        return encoded->whole();
    if (const auto* verbatim = dynamic_cast<const CVerbatim*>(ref.node())) return verbatim->bytes();
    HxUtil::CMemBlob out(encodedLength(ref), 64);
    writeEncoding(ref, out);
    return out;
}

void writeEncoding(const CEncoderRef& ref, HxUtil::CMemBlob& out) {
    // Writes nothing for an empty reference, in step with the 0 that encodedLength reports for it.
    if (!ref.empty()) ref.node()->write(out);
}

} // namespace BER
