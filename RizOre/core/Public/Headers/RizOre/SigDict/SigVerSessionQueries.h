// The details of a field's last validation, read from the verification session the default
// handler leaves in the field state's result cabinet ("QvkHandler:HxPKIVerSession", a typed
// pointer "HxPKI::IDocVerSession*"): the signature's time stamp, the revocation check of the
// signer's certificate, whether only alternatively trusted chains exist, and the signer's chain
// in the certificate viewer.  The queries never validate the signature again (the revocation
// answer and the viewer take the signer's graph built and validated again), never create a
// field state and answer their neutral value when something is missing.
#pragma once
#include "CHxCab.h"

#include <HxUtil/MemBlob.h>
#include <TarvDateHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvQelHFT.h>
#include <TarvTextHFT.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr const char* kVerSessionKey = "QvkHandler:HxPKIVerSession";
constexpr const char* kVerSessionType = "HxPKI::IDocVerSession*";

// What the queries need of the session's time-stamp token attribute.
struct TimeStampView {
    bool hasInfo = false;      // the session has a verification info of the token attribute
    std::string providerId;    // its first property provider ("TSP"), "" for none
    CHxCab properties;         // "NoTime", "Time" (a host date record)
    bool hasObject = false;    // the provider has a time-stamp object
    int32_t objectStatus = 0;  // its own status
    bool anyGoodChain = false; // a path-valid, trusted and unrevoked chain of its graph
    bool bestChain = false;    // a best chain can be selected
    std::vector<HxUtil::CMemBlob> firstTrustedChain; // its first trusted chain, in chain order
};

// The first result of the signer's graph built and validated again.
struct RevocationView {
    bool hasResult = false;
    std::string checker; // "Orvane_OCSPRevChecker", "Orvane_CRLRevChecker", ...
    int32_t status = 0;
    int32_t source = 0;
    std::optional<TarvDateRec> validFrom, validTo;
    bool hasErrors = false;
    std::string signerName; // the common name the signer test picks (or the first certificate's)
};

// The session's answers; the default handler installs them for its sessions.
class IVerSessionQueries {
public:
    virtual ~IVerSessionQueries() = default;
    virtual TimeStampView TimeStamp(void* session) = 0;
    virtual RevocationView Revocation(void* session) = 0;
    virtual int32_t AltTrustedChains(void* session) = 0;     // chains of the alternative filter
    virtual int32_t ShortestTrustedChain(void* session) = 0; // links, 0 when none
    virtual void ShowSignerChain(void* session) = 0;
};
IVerSessionQueries* SetVerSessionQueries(IVerSessionQueries* queries); // the earlier ones

// Time-stamp status: -1 without an object, its own status when non-zero, else 4 when no good
// chain but a best chain exists, else 0.
int32_t CSign_GetTimeStampStatus(const TimeStampView* view);
std::string CSign_GetTimeStampStatusTextId(int32_t status); // "" for none
std::string CSign_GetTimeStampIcon(int32_t status);         // "" for none
// 0 OCSP, 1 CRL, -1 any other checker.
int32_t CSign_RevCheckerKind(const std::string& checker);
// Style 2 date text with "/" in its fifth and eighth bytes when longer than 11 bytes;
// "IDS_UNKNOWN" for no date.
std::string CSign_FormatDate(const TarvDateRec* date);
// The "Time" record in style 1; "" without one.
std::string CSign_FormatTimeValue(const CHxCab& cab);

// 1 when the signature has a time stamp with a time.  The texts are set to "IDS_NOT_AVAILABLE"
// and "IDS_TABBEDSIGPROP_TIMESTAMP_NOTIMESTAMP" once a field state exists; the authority's
// chain goes to certificates when it has one (the table entry hands them to the script value
// as an array of Certificate objects).
int32_t CSign_GetTimeStampInfo(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                               std::string* timeText, std::string* statusText,
                               std::vector<HxUtil::CMemBlob>* certificates);
int32_t CSign_GetRevocationInfo(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, int32_t* kind,
                                int32_t* status, int16_t* fromSource1, int16_t* hasErrors,
                                std::string* validFrom, std::string* validTo, std::string* signer);
int32_t CSign_HasAltTrustOnly(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);
void CSign_ShowSignerChain(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);

// Entries 6, 7, 11 and 13 of "PrivRizOreHFT", the table's verification-session family, over
// the queries above, texts in host texts: 6 the time-stamp, 7 the revocation check, 11 the
// alternative-trust test, 13 the signer's chain in the viewer.
extern "C" {
int32_t PrivRizOreHFT_OpenVerSession(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                     TarvText timeText, TarvText statusText, void* scriptValue);
int32_t PrivRizOreHFT_VerSessionQuery(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                      int32_t* kind, int32_t* status, int16_t* fromSource1,
                                      int16_t* hasErrors, TarvText validFrom, TarvText validTo,
                                      TarvText signer);
int32_t PrivRizOreHFT_GetVerificationTime(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);
int32_t PrivRizOreHFT_VerSessionOp(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);
}
