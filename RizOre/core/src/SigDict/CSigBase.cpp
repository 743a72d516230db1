/*
 * Holds what the signature classes share: cabinets for certificates, properties, build data and
 * results, and the calls that pass them to a security handler. AuthenticateSigner fills them
 * before signing, running dialogs where the handler asks for a login. After validation,
 * RecordSignerNames and BuildValueTexts add names and display texts to the results, and
 * BuildSigInfo copies the outcome into a cabinet for the caller. ShowHandlerProperties lends the
 * same cabinets to the handler's properties display.
 */
#include "RizOre/SigDict/CSigBase.h"

#include "RizOre/Callbacks/Handler.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/SigDict/SigningWorkflow.h"

#include "HostFrame.h"
#include "Jq_MemImpl.h"
#include "PDFDate.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>

namespace {

const char* const kSource = "CSigBase";

// The current local time as a PDF date text.
CHxText NowAsPDFDate() {
    TarvDateRec now{};
    DateFromSeconds(&now, 0);
    char* text = FormatPDFDate(&now, 3, false);
    CHxText out(text ? text : "", TextEncoding::Viewer8Bit);
    // The formatter's text belongs to the caller and is freed once it has been taken into out. A
    // null text gives an empty result.
    if (text) Jq_MemFree(text);
    return out;
}

// Accepts both ways a cabinet can hold text: a text value goes over as it is, a plain string is
// first read as PDF text. A value of another type, or a missing one, leaves out unchanged.
void CopyText(CHxCab& out, const char* outKey, const CHxCab& from, const char* key) {
    int32_t type = from.GetType(key);
    if (type == kTarvCabText) {
        out.PutText(outKey, from.GetTextRef(key));
    } else if (type == kTarvCabString) {
        const char* s = from.GetString(key);
        out.PutText(outKey, CHxText(s ? s : "", TextEncoding::PDFText).Text());
    }
}

HxUtil::CText NameAttribute(const HxCrypt::CCertName& name, uint32_t row) {
    return name.getAttributeText(HxCrypt::COID(row));
}

// The common name, or the whole name when it has none.
CHxText ShortName(const HxCrypt::CCertName& name) {
    HxUtil::CText cn = NameAttribute(name, HxCrypt::OIDRow::kCommonName);
    CHxText text(cn.GetText());
    if (text.IsEmpty()) text = CHxText(name.toString().GetText());
    return text;
}

// EnsureCab makes sure there is a cabinet to hand over even when the source has none; Handover
// then passes it on to out.
void CopyCab(CHxCab& out, const char* outKey, const CHxCab& from) {
    CHxCab copy(from.Cab());
    copy.EnsureCab();
    out.PutCab(outKey, copy.Handover());
}

} // namespace

// Entry "0" is taken as the signer's certificate. Without it the results and sigInfo keep what
// they had; with it, a "Name" already in the results is replaced.
void CSigBase::RecordSignerNames() {
    if (!certificates.HasKey("0")) return;
    HxCrypt::CCert cert(certificates.GetBinary("0"));
    CHxText name = ShortName(cert.getSubject());
    results.PutText("Name", name.Text());
    results.PutText(
        "IssuerCN",
        CHxText(NameAttribute(cert.getIssuer(), HxCrypt::OIDRow::kCommonName).GetText()).Text());
    results.PutText("SubjectOrg",
                    CHxText(cert.getSubject().getOrganizationName().GetText()).Text());
    sigInfo.SetSignerName(name.Text());
}

CSigBase::CSigBase() {
    certificates.EnsureCab();
    properties.EnsureCab();
    buildData.EnsureCab();
    results.EnsureCab();
}

// A partial reset leaves everything in this base alone, including the document and the
// certificates.
void CSigBase::Reset(bool full) {
    if (!full) return;
    document = nullptr;
    signedObject = authStatus = version = revision = sigType = 0;
    certificates.MakeEmpty(true);
    properties.MakeEmpty(true);
    buildData.MakeEmpty(true);
    results.MakeEmpty(true);
    uiAllowed = 0;
    callerText.MakeEmpty();
}

// Empties the properties first, so a reason from an earlier signing does not linger when the new
// options lack one. The keys change on the way, "reason" becoming "Reason". AuthenticateSigner
// does not empty the properties, so values set here beforehand reach the handler.
int32_t CSigBase::SetReasonLocationContact(const CHxCab& options) {
    properties.MakeEmpty(true);
    const char* const pairs[][2] = {
        {"reason", "Reason"}, {"location", "Location"}, {"contactInfo", "ContactInfo"}};
    for (auto& [from, to] : pairs)
        if (options.HasKey(from)) CopyText(properties, to, options, from);
    return 1;
}

// Returns true only if the handler, any dialogs and any password login all end with 1. Negative
// answers are thrown with the handler's text, while a refusal or a cancelled step returns false.
// Certificates are emptied at the start, so entry "0" afterwards belongs to this call.
bool CSigBase::AuthenticateSigner(const TarvSecurityHandlerRec* handler, void* context,
                                  int32_t object, SignTargetRecord* target, uint32_t callerWord,
                                  uint32_t* noSignerOut, const CHxCab& options,
                                  SignFieldRecord* field, int32_t subFilterKind,
                                  int32_t digestMethod) {
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    SigHandler h(handler);
    signedObject = object;
    authStatus = 0;
    certificates.MakeEmpty(true);
    properties.EnsureCab();
    buildData.EnsureCab();
    CHxCab opts(options.Cab());
    opts.EnsureCab();
    SigningRequest request{};
    request.size = sizeof(SigningRequest);
    request.callerWord = callerWord;
    request.uiAllowed = uiAllowed ? 1 : 0;
    request.callerText = callerText.Text();
    request.options = opts.Cab();
    request.certificates = certificates.Cab();
    request.properties = properties.Cab();
    request.buildData = buildData.Cab();
    request.signedObject = object;
    request.target = target;
    request.subFilterKind = subFilterKind;
    request.digestMethod = digestMethod;
    request.sigType = sigType;
    if (!handler || !handler->authenticateSigner)
        ThrowSigGeneral(doc, "IDS_ErrFeatureNotImplemented", "Handler required", kSource, __LINE__);
    auto authenticate = TarvCallbackProc<TarvHandlerAuthenticateProc>(handler->authenticateSigner);
    int32_t result = HX_HOST_CALL(kSource, authenticate(context, &request));
    if (result < 0) ThrowSigText(doc, h.ExceptionText(result), kSource, __LINE__);
    authStatus = static_cast<int32_t>(request.status);
    if (request.status == 0) return false;
    // Without user interaction a status of 2 is stored as 1. The request keeps its 2, and
    // noSignerOut is later worked out from that, not from authStatus.
    if (!uiAllowed && request.status == 2) authStatus = 1;
    // The login state is read before any dialog runs, so changes the workflow makes to the request
    // do not affect the password step below.
    uint32_t login = request.loginState;
    // State 1 needs the workflow only if the handler answered 1; states 2 and 3 need it whatever
    // the answer was. Without interaction, state 1 goes on directly, while 2 and 3 return false.
    if ((result == 1 && login == 1) || login == 2 || login == 3) {
        if (uiAllowed) {
            SigningWorkflowRequest args{document, handler, context,       &request,
                                        field,    uiAllowed, signingAppearance};
            SigningWorkflow workflow(args);
            ISigningDialogs* dialogs = SigningDialogs();
            // The workflow's result replaces the handler's answer. With no dialogs registered it
            // is 0, which ends the call with false just below.
            result = dialogs ? dialogs->RunSigningWorkflow(workflow) : 0;
        } else if (login == 2 || login == 3) {
            return false;
        }
    }
    if (result != 1) {
        if (result < 0) ThrowSigText(doc, h.ExceptionText(result), kSource, __LINE__);
        return false;
    }
    // A certLevel of -1 on a certifying field means that the level is still open, so it is asked
    // for. Without interaction it is left at -1.
    if (field && field->certify && field->certLevel == -1 && uiAllowed) {
        SigningWorkflowRequest args{document, handler, context,       &request,
                                        field,    uiAllowed, signingAppearance};
        SigningWorkflow workflow(args);
        result = workflow.ChooseCertificationLevel(field->field, field->certLevel);
        if (result != 1) {
            if (result < 0) ThrowSigText(doc, h.ExceptionText(result), kSource, __LINE__);
            return false;
        }
    }
    // A name supplied by the handler wins; the certificate's common name only fills the gap. The
    // signing time "M", by contrast, is overwritten each time.
    if (!properties.HasKey("Name") && certificates.HasKey("0")) {
        HxCrypt::CCert cert(certificates.GetBinary("0"));
        HxUtil::CText cn =
            cert.getSubject().getAttributeText(HxCrypt::COID(HxCrypt::OIDRow::kCommonName));
        properties.PutText("Name", cn.GetText());
    }
    properties.PutText("M", NowAsPDFDate().Text());
    // State 3 also needs a password login, whose answer then decides the return value. It comes
    // after the dialogs because they may be cancelled.
    if (login == 3) {
        if (!handler->loginWithPassword) return false;
        auto loginProc =
            TarvCallbackProc<TarvHandlerLoginWithPasswordProc>(handler->loginWithPassword);
        result = HX_HOST_CALL(kSource, loginProc(context, document, nullptr, uiAllowed ? 1 : 0));
    }
    if (noSignerOut) *noSignerOut = request.status == 2 ? 1 : 0;
    return result == 1;
}

// Kinds 0, 1 and 3 each give one text under their own key. Kind 2 is a list and has no entry in
// keys. Old entries are removed first, so a text that is now empty does not leave the previous one
// behind.
void CSigBase::BuildValueTexts(const TarvSecurityHandlerRec* handler) {
    results.EnsureCab();
    const char* const keys[] = {"SigValTextTop", "SigValTextDetail", nullptr, "SigValTextTooltip"};
    for (int32_t kind = 0; kind < 4; ++kind) {
        if (kind == 2) {
            results.RemoveKey("SigValTextDetails");
            CHxCab lines;
            int32_t n = 0;
            for (; n < 10; ++n) {
                CHxText line = SigInfo_GetStatusText(sigInfo, handler, 2, n);
                if (!line.Text() || line.IsEmpty()) break;
                lines.PutText(n, line.Text());
            }
            if (n > 0) {
                results.PutCab("SigValTextDetails", lines.Handover());
            }
            continue;
        }
        results.RemoveKey(keys[kind]);
        CHxText text = SigInfo_GetStatusText(sigInfo, handler, kind, 0);
        if (text.Text() && !text.IsEmpty()) results.PutText(keys[kind], text.Text());
    }
}

// An empty cabinet means that the caller wants no information, so nothing is written. Entries
// taken from the results are copied only if present, which leaves any value already under those
// keys in out.
void CSigBase::BuildSigInfo(CHxCab& out, const TarvSecurityHandlerRec* handler) {
    if (out.IsEmpty()) return;
    CopyCab(out, "certificates", certificates);
    out.PutInt("status", sigInfo.Ds());
    out.PutText("docValidity",
                CHxText(SigValidityName(sigInfo.Int("doc", 0)), TextEncoding::Viewer8Bit).Text());
    out.PutText("objValidity",
                CHxText(SigValidityName(sigInfo.Int("obj", 0)), TextEncoding::Viewer8Bit).Text());
    out.PutInt("idValidity", sigInfo.Id());
    sigInfo.cab.EnsureCab();
    if (TarvText t = sigInfo.cab.GetTextRef("idPrivText")) out.PutText("idPrivValidity", t);
    out.PutInt("trustFlags", sigInfo.TrustFlags());
    CHxText status = SigInfo_GetStatusText(sigInfo, handler, 4, 0);
    if (status.Text()) out.PutText("statusText", status.Text());
    if (results.HasKey("Name")) CopyText(out, "name", results, "Name");
    if (results.HasKey("M")) CopyText(out, "date", results, "M");
    if (results.HasKey("Trusted_M"))
        out.PutBool("dateTrusted", results.GetBool("Trusted_M", false));
    if (results.HasKey("VerifyDate")) CopyText(out, "verifyDate", results, "VerifyDate");
    if (results.HasKey("sigValue")) out.PutBinary("sigValue", results.GetBinary("sigValue"));
    // The type is tested, not just the key, because the entry is about to be read as a cabinet.
    if (results.GetType("revInfo") == kTarvCabCab) {
        CHxCab revInfo = results.GetCab("revInfo");
        CopyCab(out, "revInfo", revInfo);
    }
    if (results.HasKey("digestMethod")) CopyText(out, "digestMethod", results, "digestMethod");
    if (TarvText t = sigInfo.cab.GetTextRef("ORVQ:verifyHandlerName"))
        out.PutText("verifyHandlerName", t);
    if (TarvText t = sigInfo.cab.GetTextRef("ORVQ:verifyHandlerUIName"))
        out.PutText("verifyHandlerUIName", t);
}

// The caller must have checked that the handler has this callback, as it is not tested here. The
// request lends the cabinets without copying them, and mode is both input and output.
void CSigBase::ShowHandlerProperties(const TarvSecurityHandlerRec* handler, void* context,
                                     SignTargetRecord& target, int32_t& mode) {
    PropertiesRequest request{};
    request.size = sizeof(PropertiesRequest);
    request.certificates = certificates.Cab();
    request.sigInfo = sigInfo.Cab();
    request.mode = mode;
    request.two = 2;
    request.document = &target;
    request.valueTexts = results.Cab();
    request.properties = properties.Cab();
    auto show = TarvCallbackProc<TarvHandlerPropertiesProc>(handler->showSignatureProperties);
    HX_HOST_CALL(kSource, show(context, &request));
    mode = request.mode;
}
