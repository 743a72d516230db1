// Qualified-certificate statements and the small values they and the ISIS-MTT structures
// share: the EU limit value, the retention period, the liability flag and DirectoryString.
#pragma once
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Extensions/CodecSequenceOf.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxUtil/Text.h>

namespace HxCrypt {

// One pair per QCStatement: type statementId, value statementInfo (absent without info).
class CQCStatements : public CCodecSequenceOf<CTVPair> {
public:
    using CCodecSequenceOf<CTVPair>::CCodecSequenceOf;
    ICodec* clone() const override { return new CQCStatements(*this); }
};

// MonetaryValue ::= SEQUENCE { currency CHOICE { alphabetic PrintableString, numeric INTEGER },
//   amount INTEGER, exponent INTEGER }.  The fields are read and set directly by the code that
// shows and builds the statement.
class CQcEuLimitValue : public HxUtil::CBase, public ICodec {
public:
    enum Kind : int32_t { kNone = 0, kNumeric = 2, kAlphabetic = 19 };

    CQcEuLimitValue() = default;
    explicit CQcEuLimitValue(const HxUtil::IConstMem& der) { decode(der); }
    // The alphabetic code is written only when it fits a PrintableString; otherwise the
    // SEQUENCE has no currency element.
    BER::CEncoderRef encode() const override;
    // Sets currencyKind from what is read (kNone when no currency element); an amount or
    // exponent that is missing keeps the field as it was.
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CQcEuLimitValue(*this); }

    HxUtil::CText currencyCode;   // when currencyKind is kAlphabetic
    int32_t currencyNumber = 0;   // when currencyKind is kNumeric
    int32_t currencyKind = kNone; // a Kind
    HxUtil::CMemBlob amount;      // INTEGER contents octets
    HxUtil::CMemBlob exponent;    // INTEGER contents octets
};

// Clones are plain CInt32Codec / CBooleanCodec values with the same content.
class CRetentionPeriod : public CInt32Codec {
public:
    using CInt32Codec::CInt32Codec;
};

class LiabilityLimitationFlag : public CBooleanCodec {
public:
    using CBooleanCodec::CBooleanCodec;
};

// DirectoryString: read from any string type, written as UTF8String.
class CDirectoryString : public HxUtil::CBase, public ICodec {
public:
    CDirectoryString() = default;
    explicit CDirectoryString(const HxUtil::IConstMem& der) { decode(der); }
    explicit CDirectoryString(const HxUtil::IConstText& text) : text_(text) {}
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CDirectoryString(*this); }
    // Reads one string element from an open reader.
    virtual void decodeFrom(BER::CDecoder& decoder);
    const HxUtil::CText& text() const { return text_; }

private:
    HxUtil::CText text_;
};

// subjectDirectoryAttributes: one name attribute per attribute value, in certificate order.
// Read only: encode writes nothing.
class CSubjectDirAttributesExtension : public HxUtil::CBase, public ICodec {
public:
    CSubjectDirAttributesExtension() = default;
    explicit CSubjectDirAttributesExtension(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override { return BER::newEncoderRef(); }
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CSubjectDirAttributesExtension(*this); }
    const CCertName& getAttributes() const { return name_; }

private:
    CCertName name_;
};

} // namespace HxCrypt
