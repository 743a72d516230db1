// The DER encoder tree: nodes that know their encoded size, shared through CEncoderRef,
// built bottom-up and written out once with encodeToBlob.
#pragma once
#include <HxCrypt/BER/BitString.h>
#include <HxCrypt/BER/Tag.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace HxCrypt {
class COID;
}
namespace HxUtil {
class IConstText;
class CTime;
} // namespace HxUtil

namespace BER {

// The writer's failure code.
constexpr uint32_t kEncodeError = 0x21000002u;

// The abstract node: a tag and the length of its contents.
class CTLV {
public:
    CTLV(CType tag, uint32_t contentLength) : tag_(tag), contentLength_(contentLength) {}
    virtual ~CTLV() = default;
    virtual void writeContents(HxUtil::CMemBlob& out) const = 0;

    const CType& tag() const { return tag_; }
    uint32_t contentLength() const { return contentLength_; }
    virtual uint32_t encodedSize() const;
    // Identifier octets, length octets, contents.
    virtual void write(HxUtil::CMemBlob& out) const;

protected:
    CType tag_;
    uint32_t contentLength_;
};

// A shared handle of one node, or of none (the empty encoding, which writes nothing).
class CEncoderRef {
public:
    CEncoderRef() = default;
    explicit CEncoderRef(std::shared_ptr<const CTLV> node) : node_(std::move(node)) {}

    const CTLV* node() const { return node_.get(); }
    bool empty() const { return !node_; }

private:
    std::shared_ptr<const CTLV> node_;
};

class CSequenceEncoderImpl;
class CSetEncoderImpl;

// Owning holders of a SEQUENCE or SET under construction.
class CSequenceEncoder {
public:
    CSequenceEncoder();
    ~CSequenceEncoder();
    CSequenceEncoder(const CSequenceEncoder&) = delete;
    CSequenceEncoder& operator=(const CSequenceEncoder&) = delete;
    CSequenceEncoderImpl* impl() const { return impl_.get(); }

private:
    friend void newSequenceEncoder(CSequenceEncoder&);
    friend void releaseEncoder(CSequenceEncoder&);
    friend void swapEncoders(CSequenceEncoder&, CSequenceEncoder&);
    std::unique_ptr<CSequenceEncoderImpl> impl_;
};

class CSetEncoder {
public:
    CSetEncoder();
    ~CSetEncoder();
    CSetEncoder(const CSetEncoder&) = delete;
    CSetEncoder& operator=(const CSetEncoder&) = delete;
    CSetEncoderImpl* impl() const { return impl_.get(); }

private:
    friend void newSetEncoder(CSetEncoder&);
    friend void resetEncoder(CSetEncoder&);
    std::unique_ptr<CSetEncoderImpl> impl_;
};

// Builders of constructed values.
void newSequenceEncoder(CSequenceEncoder& out);
void addToConstructed(CSequenceEncoder& holder, const CEncoderRef& child);
void newSetEncoder(CSetEncoder& out);
// Encodes the child now and keeps it in DER order; equal encodings are kept once.
void addToSet(CSetEncoder& holder, const CEncoderRef& child);
inline void addToConstructed(CSetEncoder& holder, const CEncoderRef& child) {
    addToSet(holder, child);
}
void flattenEncoder(CEncoderRef& out, const CSequenceEncoder& holder);
void flattenEncoder(CEncoderRef& out, const CSetEncoder& holder);
void releaseEncoder(CSequenceEncoder& holder);
void resetEncoder(CSetEncoder& holder);
void swapEncoders(CSequenceEncoder& a, CSequenceEncoder& b);
uint32_t contentLength(const CEncoderRef& ref);
// A flattened SEQUENCE of the given children, in order (empty encodings add nothing).
CEncoderRef newFlatSequence(std::initializer_list<CEncoderRef> children);

// Leaves and wrappers.
CEncoderRef newEncoderRef();
CEncoderRef newEncodedEncoder(const HxUtil::IConstMem& octets);
// Bytes written exactly as given, header and all (values kept as received: BER forms, text);
// not for use under an implicit tag.
CEncoderRef newVerbatimEncoder(const HxUtil::IConstMem& bytes);
CEncoderRef newExplicitTagger(const CEncoderRef& child, uint32_t number,
                              uint32_t tagClass = kContext);
CEncoderRef newImplicitTagger(const CEncoderRef& child, uint32_t number,
                              uint32_t tagClass = kContext);
CEncoderRef newIntegerEncoder(int64_t value);
CEncoderRef newEnumeratedEncoder(int64_t value);
CEncoderRef newSignedIntegerEncoder(const HxUtil::IConstMem& twosComplement);
CEncoderRef newUnsignedIntegerEncoder(const HxUtil::IConstMem& magnitude);
// INTEGER whose contents are the octets as given (serial numbers kept as received).
CEncoderRef newIntegerBytesEncoder(const HxUtil::IConstMem& contents);
CEncoderRef newBooleanEncoder(bool value);
CEncoderRef newNullEncoder();
CEncoderRef newOIDEncoder(const HxCrypt::COID& oid);
// Whether text can be written as that string type (12, 19, 22, 26 or 30).
bool canEncodeAs(const HxUtil::IConstText& text, uint32_t stringType);
CEncoderRef newTextEncoder(const HxUtil::IConstText& text, uint32_t stringType);
CEncoderRef newTimeEncoder(const HxUtil::CTime& time, uint32_t timeType);
// A validity or signing time: UTCTime from 1950 to 2049, GeneralizedTime outside those years.
CEncoderRef newValidityTimeEncoder(const HxUtil::CTime& time);
CEncoderRef newBitStringEncoder(const CBitString& value);
CEncoderRef newOctetStringEncoder(const HxUtil::IConstMem& octets);
CEncoderRef newLazyOctetStringEncoder(const CEncoderRef& child);
CEncoderRef newUniversalEncoder(uint32_t tagClass, uint32_t form, uint32_t number,
                                const HxUtil::IConstMem& contents);

// Output.
uint32_t encodedLength(const CEncoderRef& ref);
HxUtil::CMemBlob encodeToBlob(const CEncoderRef& ref);
void writeEncoding(const CEncoderRef& ref, HxUtil::CMemBlob& out);

} // namespace BER
