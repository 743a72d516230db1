// The certificate-policy extensions: certificatePolicies with its CPS and user-notice
// qualifiers, policyMappings, policyConstraints and inhibitAnyPolicy.
#pragma once
#include <HxCrypt/Extensions/CodecSequenceOf.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxUtil/Text.h>

namespace HxCrypt {

// One pair per PolicyInformation: type policyIdentifier, value the policyQualifiers, which
// read as CPolicyQualifiers (one pair per PolicyQualifierInfo).
class CCertificatePolicies : public CCodecSequenceOf<CTVPair> {
public:
    using CCodecSequenceOf<CTVPair>::CCodecSequenceOf;
    ICodec* clone() const override { return new CCertificatePolicies(*this); }
};

using CPolicyQualifiers = CCodecSequenceOf<CTVPair>;

// CPSuri ::= IA5String; read from any string type.
class CCPSQualifier : public HxUtil::CBase, public ICodec {
public:
    CCPSQualifier() = default;
    explicit CCPSQualifier(const HxUtil::IConstMem& der) { decode(der); }
    explicit CCPSQualifier(const HxUtil::IConstText& uri) : uri_(uri) {}
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CCPSQualifier(*this); }
    const HxUtil::CText& getURI() const { return uri_; }

private:
    HxUtil::CText uri_;
};

// UserNotice ::= SEQUENCE { noticeRef OPTIONAL, explicitText DisplayText OPTIONAL }; only the
// explicit text is kept and written.
class CUserNoticeQualifier : public HxUtil::CBase, public ICodec {
public:
    CUserNoticeQualifier() = default;
    explicit CUserNoticeQualifier(const HxUtil::IConstMem& der) { decode(der); }
    explicit CUserNoticeQualifier(const HxUtil::IConstText& text) : text_(text) {}
    // The text as VisibleString, IA5String or UTF8String, the first that can hold it.
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CUserNoticeQualifier(*this); }
    const HxUtil::CText& getText() const { return text_; }

private:
    HxUtil::CText text_;
};

// PolicyMapping ::= SEQUENCE { issuerDomainPolicy, subjectDomainPolicy }
class CPolicyMapping : public HxUtil::CBase, public ICodec {
public:
    CPolicyMapping() = default;
    explicit CPolicyMapping(const HxUtil::IConstMem& der) { decode(der); }
    CPolicyMapping(const COID& issuer, const COID& subject) : issuer_(issuer), subject_(subject) {}
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CPolicyMapping(*this); }
    const COID& issuerDomainPolicy() const { return issuer_; }
    const COID& subjectDomainPolicy() const { return subject_; }

private:
    COID issuer_, subject_;
};

class CPolicyMappings : public CCodecSequenceOf<CPolicyMapping> {
public:
    using CCodecSequenceOf<CPolicyMapping>::CCodecSequenceOf;
    ICodec* clone() const override { return new CPolicyMappings(*this); }
};

// PolicyConstraints ::= SEQUENCE { requireExplicitPolicy [0] IMPLICIT INTEGER OPTIONAL,
// inhibitPolicyMapping [1] IMPLICIT INTEGER OPTIONAL }; -1 stands for an absent field.
class CPolicyConstraints : public HxUtil::CBase, public ICodec {
public:
    CPolicyConstraints() = default;
    explicit CPolicyConstraints(const HxUtil::IConstMem& der) { decode(der); }
    CPolicyConstraints(int32_t requireExplicit, int32_t inhibitMapping)
        : requireExplicit_(requireExplicit), inhibitMapping_(inhibitMapping) {}
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CPolicyConstraints(*this); }
    int32_t requireExplicitPolicy() const { return requireExplicit_; }
    int32_t inhibitPolicyMapping() const { return inhibitMapping_; }

private:
    int32_t requireExplicit_ = -1;
    int32_t inhibitMapping_ = -1;
};

// inhibitAnyPolicy ::= SkipCerts (INTEGER)
class CInhibitAnyPolicy : public CInt32Codec {
public:
    using CInt32Codec::CInt32Codec;
    ICodec* clone() const override { return new CInhibitAnyPolicy(*this); }
    int32_t skipCerts() const { return value(); }
};

} // namespace HxCrypt
