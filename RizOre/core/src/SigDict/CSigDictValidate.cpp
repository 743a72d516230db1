// Validation: the layer's own checks around the handler's cryptographic one.
#include "RizOre/SigDict/ByteRange.h"
#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/SigDict/CSigDict.h"
#include "RizOre/Callbacks/SigDocRecords.h"
#include "RizOre/Callbacks/Handler.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/State/SigLayerState.h"
#include "CaughtFailure.h"
#include "SigUtil.h"
#include "ValidationChecks.h"

#include "CPDDoc.h"
#include "PDFDate.h"
#include "SafeFormat.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Certificates/CertReuse.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <cstdio>

using namespace sig;

namespace {

// Decides whether a signature holds and leaves the verdict in sigInfo and results. Validate first
// refuses formats and versions it cannot judge, then checks the references, rebuilds the signed
// bytes and their digest as signing did, and passes everything to the handler in one
// VerifyRequest. The signing date and the trust flags are settled last, since both depend on what
// the handler answered. Failures that prevent a verdict leave as exceptions, while a reference
// that merely fails is noted in sigInfo and the work goes on.
const char* const kSource = "CSigDict";

} // namespace

// Only signature type 2 has a configurable lifetime; the other types get -1.
int32_t GetMaxRevInfoCacheLifetime(const CQelObj&, int32_t sigType) {
    return sigType == 2 ? SigPrefInt("RizOre:MaxRevokeInfoCacheLifetime", 1440) : -1;
}

// Types above 2 never need the check. For the rest the preference must be at least 2, which is
// also its default, so the check is required unless the setting lowers it.
bool IsRevocationCheckRequired(const CQelObj&, int32_t sigType) {
    if (sigType > 2) return false;
    return SigPrefInt("HxPKI:HxPKI:Verify:ReqRevCheck", 2) >= 2;
}

// Runs the whole validation and throws when it cannot reach a verdict. The order matters: the
// contents are loaded before their size is checked and before the value is decoded, and sigInfo is
// filled in as the steps pass.
void CSigDict::Validate(const TarvSecurityHandlerRec* handler, void* context) {
    // The signature's certificates are looked up and compared many times over: each is decoded
    // once for the whole validation.
    const HxCrypt::CCertReuseScope decodeOnce;
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    SigHandler h(handler);
    if (subFilterKind == 0)
        ThrowSigGeneral(doc, "IDS_ErrSignFormatNotSupported", nullptr, kSource, __LINE__);
    // A dictionary newer than version 1 is refused before its contents are read. The number is
    // shown in hexadecimal, so version 10 reads "SigDictV:A".
    if (version > 1) {
        char text[32];
        SafeSnprintf(text, sizeof text, "SigDictV:%X", static_cast<unsigned>(version));
        throw revision_error(doc, SigIds("IDS_ErrSignVersionNewVersion"),
                             CHxText(text, TextEncoding::Viewer8Bit), A("RizOre"), 0xFFFFFFFFu,
                             nullptr, 0);
    }
    LoadContents();
    CheckContentsSize();
    RequireSupportedBuild(handler, context);

    // An object state already found false is kept, and the references are not checked again.
    if (sigInfo.Obj() != kSigValFalse) {
        // This is also the final state when the dictionary has no Reference entry.
        sigInfo.SetObj(kSigValUnused);
        if (!IsType(sigDict, kDict)) ThrowSigInvalid(doc, "SigDict invalid");
        if (sigDict.DictKnown(A("Reference"))) {
            CQelObj refs = sigDict.DictGet(A("Reference"));
            if (!IsType(refs, kArray)) ThrowSigInvalid(doc, "SigDict invalid");
            CHxText text;
            text.EnsureText();
            // The answer refers to text's own buffer, so the message thrown below is whatever the
            // verifier left there; text must outlive the loop.
            ReferenceAnswer answer{0, 0, text.Text()};
            bool allVerified = true;
            int32_t n = refs.ArrayLength();
            for (int32_t i = 0; i < n && allVerified; ++i) {
                CQelObj ref = refs.ArrayGet(i);
                CQelObj method = Get(ref, "TransformMethod");
                if (!IsType(ref, kDict) || !IsType(method, kName))
                    ThrowSigInvalid(doc, "SigDict invalid");
                // An error raised inside the host counts as 0, which below marks the reference as
                // failed and does not end the validation.
                int32_t r = WithHostFrame(
                    [&] {
                        return Telvor<TarvTelvor::VerifyReferenceProc>(
                            TarvTelvor::kVerifyReference)(method.GetName(), sigDict.Value(),
                                                          ref.Value(), &answer);
                    },
                    [](uint32_t) { return 0; });
                if (r == 1) continue;
                // With -2 the reference could not be judged at all, and answer.kind says why. This
                // throws, unlike a plain failure, which sets the object state to false and stops
                // the loop.
                if (r == -2) {
                    if (answer.kind == 3)
                        ThrowSigGeneral(doc, "IDS_ErrSignVersionOldVersion", nullptr, kSource,
                                        __LINE__);
                    if (answer.kind == 2)
                        throw revision_error(doc, SigIds("IDS_ErrSignVersionNewVersion"),
                                             CHxText("SigRefDict:", TextEncoding::Viewer8Bit),
                                             A("Telvor"), 0xFFFFFFFFu, nullptr, 0);
                    if (answer.kind == 1)
                        ThrowSigGeneral(doc, "IDS_ErrSignVerifyMissingPlugin", text, kSource,
                                        __LINE__);
                    ThrowSigText(doc, text, kSource, __LINE__);
                }
                sigInfo.SetObj(kSigValFalse);
                allVerified = false;
            }
            if (allVerified) sigInfo.SetObj(kSigValTrue);
        }
    }

    // Emptied first so that validating again does not mix in certificates from an earlier run.
    certificates.MakeEmpty(true);
    LoadCertificates();

    ByteRangeRecord source{};
    source.size = sizeof(ByteRangeRecord);
    HxUtil::CMemBlob chunk(kSignedBytesChunk, 64);
    HxUtil::CMemBlob data;
    // With a byte range the signed bytes are read from the file around the value. Otherwise the
    // dictionary is serialised again exactly as when signing, and the document state is unused
    // because the signature covers no file bytes.
    if (hasByteRange_) {
        chunk.SetLength(kSignedBytesChunk);
        source.stream = SignedFile();
        source.rangeCount = 2;
        source.ranges[0] = ranges[0];
        source.ranges[1] = ranges[1];
        source.buffer = chunk.MakeUnique();
        source.bufferSize = static_cast<int32_t>(chunk.Size());
    } else {
        sigInfo.SetDoc(kSigValUnused);
        data = SerializeSignedData();
        source.rangeCount = 1;
        source.buffer = data.MakeUnique();
        source.bufferSize = static_cast<int32_t>(data.Size());
        source.ranges[0] = {0, static_cast<int32_t>(data.Size()), data.Size()};
    }
    if (!handler || !handler->validateSignature)
        ThrowSigGeneral(doc, "IDS_ErrFeatureNotImplemented", "Handler required", kSource, __LINE__);

    // Zero means that the handler makes the digest itself. The choices mirror those in Sign,
    // except that in the last branch the method is taken from the signature's first signer and not
    // from the digestMethod field, as the value itself says how it was made.
    int32_t method = 0;
    if (subFilterKind == 1) {
        method = h.Bool("signPKCS1Digest") ? 0 : 2;
    } else if (subFilterKind == 3) {
        method = 2;
    } else if (!h.Bool("signPKCS7DetachedDigest")) {
        BER::CDecoder decoder(value);
        HxCrypt::CMSSignedData sd = HxCrypt::CMSSignedData::fromContentInfo(decoder.readEncoded());
        auto signer = sd.getSignerInfosBegin();
        if (signer == sd.getSignerInfosEnd())
            throw validation_error(doc, SigIds("IDS_ErrSigParsing"), 3, 0, "CMS No Signer");
        method = DigestMethodOfAlgorithm(HxCrypt::EncodeToBlob(signer->getDigestAlgorithm()));
        if (method == 0)
            ThrowSigGeneral(doc, "IDS_ErrAlgorithm", "(CMS Digest OID)", kSource, __LINE__);
    }
    const uint8_t* digestAddress = nullptr;
    if (method) {
        // A digest made earlier is used again, which spares a second pass over the file.
        if (!digestDone) {
            if (!RizOreHFT_DigestByteRange(&source, digest.MakeUnique(), method))
                ThrowSigGeneral(doc, "IDS_ErrSigDataBuffer", nullptr, kSource, __LINE__);
            digestDone = 1;
        }
        digestAddress = digest.Data();
    }

    sigInfo.cab.EnsureCab();
    results.EnsureCab();
    // A local copy, taken before the handler runs; a date the handler returns in results changes
    // signingDate afterwards, not this record.
    TarvDateRec signingTime = signingDate.GetRecord();
    VerifyRequest request{};
    request.size = sizeof(VerifyRequest);
    request.subFilterKind = subFilterKind;
    request.digestMethod = method;
    request.digest = digestAddress;
    // The value without the zero bytes that pad it to its placeholder (checked above): a bare
    // PKCS#1 value is one OCTET STRING and nothing after it.
    request.value = value.Data();
    // If the value has 4200 encoded bytes in a 5008-byte placeholder, the handler is told 4200. An
    // empty value is not decoded and gives 0.
    request.valueLength = value.Size() ? BER::CDecoder(value).readEncoded().Size() : 0;
    request.certificates = certificates.Cab();
    request.revocationRequired = IsRevocationCheckRequired(sigDict, sigType) ? 1 : 0;
    request.maxRevInfoCacheLifetime = GetMaxRevInfoCacheLifetime(sigDict, sigType);
    request.sigInfo = sigInfo.cab.Cab();
    request.results = results.Cab();
    request.source = &source;
    request.signingTime = &signingTime;
    request.sigType = sigType;
    request.qelDoc = qelDoc.Doc();
    // The handler validates on the document's record: its security store is the validation
    // data.  A document the layer cannot keep a record of is validated without one.
    try {
        if (CRizOreGlobal* g = document ? GetRizOreGlobal() : nullptr)
            g->GetAppearances()->FindDocRecord(document, true);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "making the document's record");
    }
    auto validate = TarvCallbackProc<TarvHandlerValidateProc>(handler->validateSignature);
    int32_t result = HX_HOST_CALL(kSource, validate(context, &request));
    // Only a negative result stops here; other outcomes are left to the state the handler was
    // given to fill.
    if (result < 0) ThrowSigText(doc, h.ExceptionText(result), kSource, __LINE__);

    // A certificate issued under the test policy is pointed out.
    WarnOfTestPolicy(certificates);

    // A signing time in the future beyond the allowed clock skew.
    int64_t skew =
        SigLayerStateExists() ? int64_t(SigPrefInt("RizOre:MaxClockSkew", 65)) * 60 : 3900;
    // The latest signing time still accepted. With the default of 65 minutes (3900 seconds), at
    // 12:00 a time of 13:05 passes and 13:06 does not.
    CHxDate limit;
    limit.SetToNow();
    limit.AddSpan(CHxTimeSpan(skew));
    // A date under "M" in results replaces the dictionary's own before the comparison. It may be
    // stored as text or as a string, and one that cannot be parsed leaves signingDate as it was.
    if (results.HasKey("M")) {
        CHxText m = results.GetText("M");
        const char* s = nullptr;
        int32_t n = 0;
        std::string text;
        if (results.GetType("M") == kTarvCabText) {
            s = m.GetBytesRef(&n, TextEncoding::Viewer8Bit);
            text.assign(s ? s : "", static_cast<size_t>(n));
        } else if (const char* str = results.GetString("M")) {
            text = str;
        }
        TarvDateRec rec{};
        if (!text.empty() && ParsePDFDate(text.c_str(), &rec)) signingDate.SetFromRecord(rec);
    }
    if (signingDate > limit) {
        // The state is cleared before the throw, so a good verdict from the handler does not
        // outlive the bad date.
        SigInfo_SetUnbound(sigInfo);
        throw validation_error(doc, SigIds("IDS_ErrSigInvalidSignDate"), 3,
                               SigIds("IDS_ErrSigInvalidSignDate"), "SigDict invalid");
    }

    RecordSignerNames();

    // Trust in the signer's identity is kept only when the trusted identities confirm it.
    int32_t trust = sigInfo.TrustFlags();
    // Only identity state 4 is put to the trusted identities; for other states the flags are
    // written back as read.
    if (sigInfo.Id() == 4) trust = ConfirmTrustWithIdentities(trust, certificates);
    sigInfo.SetTrustFlags(trust);
    SigInfo_SetVerifyHandler(sigInfo, handler);
}
