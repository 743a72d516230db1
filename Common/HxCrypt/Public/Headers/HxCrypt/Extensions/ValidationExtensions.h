// Extensions that steer signing and validation: the validity model, OCSP no-check and
// archive cutoff, the date of certificate generation, and under the system's own arc the
// time-stamp server location, the archive request for revocation information and the marker
// of self-signed digital IDs made by this system.
#pragma once
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/CodecSequenceOf.h>
#include <HxCrypt/Certificates/GeneralName.h>

namespace HxCrypt {

// ValidityModel ::= SEQUENCE { validityModelId OID, validityModelInfo ANY OPTIONAL }; the
// info is not kept.
class CValidityModel : public HxUtil::CBase, public ICodec {
public:
    CValidityModel() = default;
    explicit CValidityModel(const HxUtil::IConstMem& der) { decode(der); }
    explicit CValidityModel(const COID& id) : id_(id) {}
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CValidityModel(*this); }
    const COID& getModel() const { return id_; }
    bool isChainModel() const;
    bool isShellModel() const;

private:
    COID id_;
};

class OCSPNoCheck : public CNullExtension {
public:
    static constexpr uint32_t kRow = OIDRow::kIdPkixOcspNocheck;
    OCSPNoCheck() = default;
    explicit OCSPNoCheck(const HxUtil::IConstMem& der) { decode(der); }
    ICodec* clone() const override { return new OCSPNoCheck(*this); }
};

class CQvklineCredential : public CNullExtension {
public:
    ICodec* clone() const override { return new CQvklineCredential(); }
};

// Clones are plain GeneralizedTime values.
class OCSPArchiveCutoff : public GeneralizedTime {
public:
    using GeneralizedTime::GeneralizedTime;
};

class DateOfCertGen : public GeneralizedTime {
public:
    using GeneralizedTime::GeneralizedTime;
};

// SEQUENCE { version INTEGER, location GeneralName, requiresAuth BOOLEAN DEFAULT FALSE };
// requiresAuth is always written.
class CTimeStamp : public HxUtil::CBase, public ICodec {
public:
    CTimeStamp() = default;
    explicit CTimeStamp(const HxUtil::IConstMem& der) { decode(der); }
    CTimeStamp(int32_t version, const CGeneralName& location, bool requiresAuth)
        : version_(version), location_(location), requiresAuth_(requiresAuth) {}
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CTimeStamp(*this); }
    int32_t getVersion() const { return version_; }
    CGeneralName getLocation() const { return location_; }
    bool requiresAuth() const { return requiresAuth_; }

private:
    int32_t version_ = 0;
    CGeneralName location_;
    bool requiresAuth_ = false;
};

// SEQUENCE { version INTEGER }; a failed read keeps the old version.
class CArchiveRevInfo : public HxUtil::CBase, public ICodec {
public:
    explicit CArchiveRevInfo(int32_t version = 1) : version_(version) {}
    explicit CArchiveRevInfo(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override {
        return BER::newFlatSequence({BER::newIntegerEncoder(version_)});
    }
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CArchiveRevInfo(*this); }
    int32_t getVersion() const { return version_; }

private:
    int32_t version_ = 1;
};

} // namespace HxCrypt
