// CMS content info, the id-data content and the collections of CMS values.
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {

namespace {
// Pairs a content-type OID with its content and writes that content under an explicit [0] tag.
// CMSData holds either plain octets or a nested codec, and hands its octets to encode() in both
// cases. CMSContentInfo passes its work to CMSContentInfoImpl, going through impl_.writable()
// before a change. Content that encodes to nothing counts as absent on the way out, so
// CMSData::encode() and valueEncoder() have to agree on that convention.
constexpr const char* kFile = "CMSContentInfoImpl";
constexpr uint32_t kNoContent = 0x2200001cu;

// Callers pass fixed numbers (66, 69, 72), which tell apart the three ways in which
// getContentOctets() finds no content.
[[noreturn]] void NoContent(int line) {
    throw HxUtil::SimpleException(kNoContent, kFile, line);
}
} // namespace

// --- CMSData ---

CMSDataImpl::CMSDataImpl(const CMSDataImpl& other)
    : HxUtil::CBase(), data_(other.data_),
      nested_(other.nested_ ? other.nested_->clone() : nullptr) {}

// A nested codec is encoded again at each call, so later changes to it show up here.
HxUtil::CMemBlob CMSDataImpl::octets() const {
    if (data_) return *data_;
    if (nested_) return EncodeToBlob(*nested_);
    return HxUtil::CMemBlob();
}

// Drops the nested codec, because at most one of data_ and nested_ may be set: octets() looks at
// data_ first.
void CMSDataImpl::setData(const HxUtil::IConstMem& bytes) {
    nested_.reset();
    data_ = HxUtil::CMemBlob(bytes, 64);
}

// Takes ownership of nested. Null is allowed and leaves the object with no content.
void CMSDataImpl::setNested(ICodec* nested) {
    data_.reset();
    nested_.reset(nested);
}

CMSData::CMSData() : impl_(new CMSDataImpl()) {}

// With isDER the bytes are an encoded OCTET STRING, otherwise they are the content itself. For 04
// 02 AB CD, the first way holds AB CD; the second holds all four bytes, and encode() gives 04 04
// 04 02 AB CD.
CMSData::CMSData(const HxUtil::IConstMem& bytes, bool isDER) : CMSData() {
    if (isDER)
        decode(bytes);
    else
        impl_.writable()->setData(bytes);
}

CMSData::CMSData(ICodec* nested) : CMSData() {
    impl_.writable()->setNested(nested);
}

BER::CEncoderRef CMSData::encode() const {
    const HxUtil::CMemBlob octets = impl_->octets();
    // Zero octets give no encoding at all rather than 04 00, so empty data and absent data look
    // the same to valueEncoder().
    if (octets.Size() == 0) return BER::newEncoderRef();
    return BER::newOctetStringEncoder(octets);
}

void CMSData::decode(const HxUtil::IConstMem& der) {
    if (der.Size() == 0) {
        impl_.writable()->setNested(nullptr);
        return;
    }
    BER::CDecoder d(der);
    impl_.writable()->setData(d.readOctetString());
}

// --- CMSContentInfoImpl ---

CMSContentInfoImpl::CMSContentInfoImpl(const COID& type, const HxUtil::IConstMem& contentOctets)
    : CTVPairImpl(type, nullptr) {
    // contentOctets come without a header, and the type decides which one they get. The octets 02
    // 01 05 become 04 03 02 01 05 for id-data and 30 03 02 01 05 for any other type.
    const BER::CEncoderRef content =
        type.is(OIDRow::kData) ? BER::newOctetStringEncoder(contentOctets)
                               : BER::newUniversalEncoder(BER::kUniversal, BER::kConstructed,
                                                          BER::kTagSequence, contentOctets);
    setValue(new CDumbCodec(BER::encodeToBlob(content)));
}

BER::CEncoderRef CMSContentInfoImpl::valueEncoder() const {
    const ICodec* content = getValue();
    if (!content) return BER::newEncoderRef();
    const BER::CEncoderRef encoded = content->encode();
    // A value may exist and still encode to nothing, as an empty CMSData does. Tagging it would
    // write an empty [0] element instead of leaving the field out.
    if (BER::encodedLength(encoded) == 0) return BER::newEncoderRef();
    return BER::newExplicitTagger(encoded, 0, BER::kContext);
}

void CMSContentInfoImpl::decodeValue(BER::CDecoder& decoder) {
    decoder.beginConstructed(BER::kContext, 0);
    const HxUtil::CMemBlob der = decoder.readEncoded();
    // A value that is already present keeps its type and decodes the bytes itself; without one
    // they are kept undecoded in a CDumbCodec.
    if (ICodec* content = getValue())
        content->decode(der);
    else
        setValue(new CDumbCodec(der));
    decoder.endConstructed(BER::kContext, 0);
}

// Undoes the constructor from type and octets by removing the outer header: 30 03 02 01 05 gives
// 02 01 05. Throws instead of returning an empty blob.
HxUtil::CMemBlob CMSContentInfoImpl::getContentOctets() const {
    const ICodec* content = getValue();
    if (!content) NoContent(66);
    const HxUtil::CMemBlob der = EncodeToBlob(*content);
    if (der.Size() == 0) NoContent(69);
    BER::CDecoder d(der);
    // An OCTET STRING (the encapsulated content of signed data) gives its value: the segments
    // of the constructed form joined, without their headers (RFC 5652 section 5.4).
    const BER::CDecoder::Record& outer = d.currentRecord();
    // The class is tested as well as the number, since a context tag [4] has the same number. For
    // 24 06 04 01 AA 04 01 BB, readOctetString() gives AA BB, where readContents() would keep the
    // inner headers.
    const bool octetString =
        outer.tagClass == BER::kUniversal && outer.number == BER::kTagOctetString;
    HxUtil::CMemBlob octets = octetString ? d.readOctetString() : d.readContents();
    if (octets.Size() == 0) NoContent(72);
    return octets;
}

// --- CMSContentInfo ---

CMSContentInfo::CMSContentInfo() : impl_(new CMSContentInfoImpl()) {}

CMSContentInfo::CMSContentInfo(const CMSData& data)
    : impl_(new CMSContentInfoImpl(COID(OIDRow::kData), data.clone())) {}

CMSContentInfo::CMSContentInfo(uint32_t contentTypeRow, const ICodec& content)
    : impl_(new CMSContentInfoImpl(COID(contentTypeRow), content.clone())) {}

CMSContentInfo::CMSContentInfo(const COID& type, const HxUtil::IConstMem& contentOctets)
    : impl_(new CMSContentInfoImpl(type, contentOctets)) {}

CMSContentInfo::CMSContentInfo(const HxUtil::IConstMem& der) : CMSContentInfo() {
    decode(der);
}

void CMSContentInfo::decode(const HxUtil::IConstMem& der) {
    impl_.writable()->decodeFrom(der);
}

// Unlike getContentOctets(), this keeps the content's own header and returns an empty blob when
// there is no value.
HxUtil::CMemBlob CMSContentInfo::getContent() const {
    const ICodec* content = impl_->getValue();
    return content ? EncodeToBlob(*content) : HxUtil::CMemBlob();
}

// --- CAlgorithmIDCollection ---

namespace {
// Lets the iterator present each stored CAlgorithmID as its type-value pair.
struct AsPair {
    template <class U, class It> static U& Get(const It& it) {
        return static_cast<const CAlgorithmID*>(*it)->asTypeValuePair();
    }
};
using AlgorithmPairIter = HxUtil::CSTLIterator<const ASN1::ITypeValuePair,
                                               HxUtil::CPtrList<CAlgorithmID>::iterator, AsPair>;
} // namespace

HxUtil::IIterator<const ASN1::ITypeValuePair>* CAlgorithmIDCollection::begin() const {
    return new AlgorithmPairIter(const_cast<CAlgorithmIDCollection*>(this)->RawBegin());
}

HxUtil::IIterator<const ASN1::ITypeValuePair>* CAlgorithmIDCollection::end() const {
    return new AlgorithmPairIter(const_cast<CAlgorithmIDCollection*>(this)->RawEnd());
}

// The new identifier joins the list before it has a value; the caller fills it in through the
// returned pair.
ASN1::ITypeValuePair* CAlgorithmIDCollection::add() {
    CAlgorithmID* id = HxUtil::HostNew<CAlgorithmID>();
    push_back(id);
    return &id->asTypeValuePair();
}

} // namespace HxCrypt
