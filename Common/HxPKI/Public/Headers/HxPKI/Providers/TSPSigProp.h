// The time-stamp property provider: the unsigned attribute id-aa-timeStampToken of a CMS
// signer.  At signing it digests the signature value, asks the configured authority for a
// token over the "TSP" transport of the URL's scheme and checks the answer; at verification
// it checks the token against the signature and validates the authority's certificate in a
// nested verification, writing "Status", "Time", "PolicyID" (and "NoTime" for an empty
// value) into the property result and "OrigTimeStamp" into the signature's record.
#pragma once
#include <HxPKI/SPI.h>

#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Base.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/PImpl.h>

#include <cstdint>
#include <vector>

namespace HxCrypt {

constexpr uint32_t kTSPNoServerURL = 0x22000023u;
constexpr uint32_t kTSPNoTransport = 0x22000024u;
constexpr uint32_t kTSPNoServerResponse = 0x22000025u;
constexpr uint32_t kTSPNotGranted = 0x2200001au;
constexpr uint32_t kTSPFormatNotSupported = 0x2200001bu;
constexpr uint32_t kTSPFetchFailed = 0x2100002au;
constexpr uint32_t kTSPCheckFailed = 0x2100002bu;

class TSPSigPropImpl : public HxUtil::CBase {
public:
    TSPSigPropImpl();
    COID attrType;
    std::vector<COID> attrOIDs; // always empty
};

class TSPSigProp : public HxUtil::CBase, public HxPKI::ITSPPropProvider {
public:
    static constexpr const char* kID = "Orvane_TSPProvider";

    // Registers itself.
    TSPSigProp();
    ~TSPSigProp() override;

    HxUtil::CText GetName() const override;
    HxUtil::CText GetDescription() const override;
    const char* GetID() const override { return kID; }
    void Register() override;

    COID GetAttrType() const override { return impl_->attrType; }
    HxUtil::CIterator<const COID> AttrOIDsBegin() const override;
    HxUtil::CIterator<const COID> AttrOIDsEnd() const override;
    // Whether the "URL" resolved for the signer is set.
    bool IsEnabled(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                   HxPKI::ICertGraph* graph) override;
    // "Size" resolved for the signer.
    uint32_t GetMaxSize(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                        HxPKI::ICertGraph* graph) override;
    // CreateTimeStampAttr.
    HxUtil::CMemBlob CreateAttribute(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                     HxPKI::ICertGraph* graph) override;
    // CheckTimeStamp.
    void CheckAttribute(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                        HxPKI::ICertGraph* graph, HxPKI::ICertSource* source,
                        const HxUtil::IConstMem& value, HxPKI::IPropAttributes& result) override;

    // The attribute value of a token over the active signing session's signature value; an
    // empty value when the user refused the network access (0x2100002a then when the signer
    // requires its properties).
    HxUtil::CMemBlob CreateTimeStampAttr(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                         HxPKI::ICertGraph* graph);
    // The token of the attribute value checked against the active verification session's
    // signature, in a property session of its own that result keeps; a valid earlier check of
    // the session stands.  Failures raise 0x2100002b.
    void CheckTimeStamp(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                        HxPKI::ICertGraph* graph, HxPKI::ICertSource* source,
                        const HxUtil::IConstMem& value, HxPKI::IPropAttributes& result);

    // A token over the active signing session's signature value.
    HxUtil::CMemBlob FetchTimeStamp(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                    HxPKI::ICertGraph* graph) override;
    // The token checked against the active verification session's signature value.
    int32_t VerifyTimeStamp(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                            const HxUtil::IConstMem& token,
                            HxPKI::IPropAttributes& result) override;

    // The DER of a token over data from the authority of prefs (already resolved); empty when
    // the user refused the network access.  Failures raise 0x2100002a over their cause.
    static HxUtil::CMemBlob FetchTimeStamp(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                           HxUtil::IDataSource& data);
    // The status of a token over data (0 valid, 1 invalid, 2 unknown, 3 trouble), written
    // into result with "Time" and "PolicyID" when valid.  tsaCert may be empty (then the
    // certificate the token carries); source may be null.  Failures raise 0x2100002b.
    static int32_t VerifyTimeStamp(HxPKI::Context& context, const HxUtil::IConstMem& token,
                                   HxPKI::IPrefContext& prefs, HxUtil::IDataSource& data,
                                   const HxUtil::IConstMem& tsaCert, HxPKI::ICertSource* source,
                                   HxPKI::IPropAttributes& result);
    // What a time-stamp of a signature covers: for format 0 (a PKCS#1 value in an OCTET
    // STRING) its contents, for 1 to 3 (CMS) the first signer's signature value; 0x2200001b
    // for any other format.
    static HxUtil::CMemBlob GetSignatureValue(int32_t format, const HxUtil::IConstMem& value);

private:
    HxUtil::PImpl<TSPSigPropImpl> impl_;
};

} // namespace HxCrypt
