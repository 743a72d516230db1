/*
 * Shows a certificate to scripts as an object whose properties are computed on demand. Each object
 * owns a CCert copy in a private slot; the getter, toString and the binary setter reach it through
 * the object handle, and the finalizer frees it. Property values are not stored on the object, so
 * replacing the certificate through binary changes what later reads return. Validity times need a
 * date setter installed beforehand.
 */
#include "KsCertificate.h"

#include "KsErrors.h"
#include "CaughtFailure.h"
#include "CertPredicates.h"
#include "KsMembers.h"
#include "KsNames.h"
#include "KsStructure.h"

#include "HxCrypt/Extensions/CertExtensions.h"
#include "HxCrypt/Certificates/CertParty.h"
#include "HxCrypt/Algorithms/DigestContext.h"
#include "HxCrypt/Algorithms/OIDRows.h"

#include "CHxDate.h"

#include <TarvDateHFT.h>

#include <cstring>

namespace {

// Key of the private slot with the owned CCert pointer. Storing, replacing, reading and freeing
// must all use it.
const char* const kCertData = "qvk_cert_privData";

// The index is the key usage bit number, so the order matters: bit 0 is kDigitalSignature and bit
// 8 is kDecipherOnly. CertValue loops over exactly these nine.
const char* const kUsageNames[] = {"kDigitalSignature", "kNonRepudiation",  "kKeyEncipherment",
                                   "kDataEncipherment", "kKeyAgreement",    "kKeyCertSign",
                                   "kCRLSign",          "kEncipherOnly",    "kDecipherOnly"};

// Hashes the whole encoded certificate and returns the digest as hex; row picks the algorithm.
std::string Digest(const HxCrypt::CCert& cert, uint32_t row) {
    HxCrypt::CDigestContext digest{HxCrypt::CAlgorithmID(HxCrypt::COID(row))};
    digest.update(cert.getEncoded());
    return KsHex(digest.final());
}

// The dialog toolkit's script dates, once the bundle installs them.
KsDateSetter gDateSetter = nullptr;

// Both the private key usage period and each of its ends are optional. Where the extension or the
// wanted end is absent, the certificate's own date answers, so the private key properties still
// yield a date.
HxUtil::CTime ValidityOf(const HxCrypt::CCert& cert, bool start, bool privateKey) {
    if (privateKey)
        if (auto* p = HxCrypt::getCertExtension<HxCrypt::CPrivateKeyUsagePeriod>(cert))
            if (const HxUtil::CTime* t = start ? p->notBefore() : p->notAfter()) return *t;
    return start ? cert.getNotBefore() : cert.getNotAfter();
}

// Both answers include the validity date test, so a certificate that fails it reports false for
// encryption and signing alike. The tests need a reason to write to, but it is not passed on to
// the script.
CKs::Val UsageObject(const CKs::Context& ctx, const HxCrypt::CCert& cert) {
    CHxText reason;
    bool crypt = EncryptionCertPredicate().test(cert, reason) &&
                 ValidityDatePredicate().test(cert, reason);
    bool sign = SigningCertPredicate().test(cert, reason) &&
                IdentrusSigningCertPredicate().test(cert, reason) &&
                ValidityDatePredicate().test(cert, reason);
    CKs::Val usage = CKs::Val::NewOf(ctx, "Usage");
    CKs::Property(usage, "endUserEncryption") = CKs::Val(ctx, crypt);
    CKs::Property(usage, "endUserSigning") = CKs::Val(ctx, sign);
    return usage;
}

// Each name that MakeKsCertificateObject defines with CertGetter needs a branch here or in
// IsValidityName; a name with neither ends in the script error at the bottom.
CKs::Val CertValue(const CKs::Context& ctx, const HxCrypt::CCert& cert, const std::string& n) {
    if (n == "subjectDN" || n == "issuerDN")
        return CKs::Val(MakeKsRDNObject(ctx, n == "subjectDN" ? cert.getSubject()
                                                              : cert.getIssuer()));
    if (n == "subjectCN") return CKs::Val(ctx, KsHostText(HxCrypt::getPartyCN(cert, true)));
    if (n == "serialNumber") return CKs::Val(ctx, KsHex(cert.getSerialNumber()));
    if (n == "MD5Hash") return CKs::Val(ctx, Digest(cert, HxCrypt::OIDRow::kMd5));
    if (n == "SHA1Hash") return CKs::Val(ctx, Digest(cert, HxCrypt::OIDRow::kSha1));
    if (n == "SHA256Hash") return CKs::Val(ctx, Digest(cert, HxCrypt::OIDRow::kSha256));
    if (n == "binary") return CKs::Val(ctx, KsHex(cert.getEncoded()));
    if (n == "usage") return UsageObject(ctx, cert);
    if (n == "keyUsage") {
        std::vector<std::string> names;
        // A certificate without this extension gives an empty array, not an error.
        if (auto* bits = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(cert))
            for (uint32_t b = 0; b < 9; ++b)
                if (bits->isSet(b)) names.emplace_back(kUsageNames[b]);
        return KsArrayFromStrings(ctx, names);
    }
    ThrowKsScriptError(); // a getter defined for no other name
}

// These names bypass CertValue because the date setter writes straight into the result value.
bool IsValidityName(const std::string& n) {
    return n == "validityStart" || n == "validityEnd" || n == "privateKeyValidityStart" ||
           n == "privateKeyValidityEnd";
}

// A validity time becomes a script Date through the host's date-time record.
void SetValidityDate(TarvKsVal result, const HxCrypt::CCert& cert, const std::string& n) {
    if (!gDateSetter) ThrowKsScriptError();
    // For privateKeyValidityEnd the prefix matches and the ending does not, so the private key's
    // notAfter is asked for; validityStart gives the certificate's notBefore. The size test keeps
    // the subtraction from wrapping on short names.
    bool privateKey = n.rfind("privateKey", 0) == 0;
    bool start = n.size() >= 5 && n.compare(n.size() - 5, 5, "Start") == 0;
    gDateSetter(result, ValidityOf(cert, start, privateKey).Date()->GetRecord());
}

extern "C" TarvKsBool16 CertGetter(TarvKsObject object, const char* name, TarvKsVal result) {
    return KsGetter(object, name, true, [&] {
        const HxCrypt::CCert* cert = KsCertificateOf(object);
        // An object without a certificate reads as success with result left untouched, whereas
        // toString raises a script error in that case.
        if (!cert) return KsSuccess;
        if (IsValidityName(name)) {
            SetValidityDate(result, *cert, name);
            return KsSuccess;
        }
        KsSet(result, CertValue(CKs::Context::OfObject(object), *cert, name));
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 CertSetBinary(TarvKsObject object, const char* name, TarvKsVal value) {
    KsChecks checks{object, name, nullptr};
    TarvKsBool16 status = 0;
    try {
        // Outside the batch, console and init events the change is refused and status is what the
        // layer gets back. The check runs before KsGetter, so it needs its own catch to keep
        // exceptions out of the calling layer.
        if (checks.Refused(KsBatchConsoleInitEvents(), 0, status)) return status;
    } catch (...) {
        return ReportKsCallbackFailure(object, name, nullptr);
    }
    return KsGetter(object, name, true, [&] {
        std::string hex;
        // A value that is not a string is ignored and still reported as success.
        if (!CKs::ValRef{value}.StringIfString(hex)) return KsSuccess;
        // Built before the old certificate is deleted: if decoding or parsing throws, the object
        // keeps the one it had.
        auto* fresh = new HxCrypt::CCert(KsUnhex(hex));
        CKs::ObjectRef o(object);
        delete static_cast<HxCrypt::CCert*>(o.GetPrivate(kCertData));
        o.SetPrivate(kCertData, fresh);
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 CertToString(TarvKsObject object, const char* name, TarvKsObject args,
                                     TarvKsVal result) {
    return KsMember(object, name, args, [&] {
        const HxCrypt::CCert* cert = KsCertificateOf(object);
        RequireKsValue(cert, kTarvKsScriptGeneral);
        std::string text = "[object Certificate = SubjectDN: " +
                           KsUtf8(KsHostText(HxCrypt::getPartyDN(*cert, true))) + "]";
        KsSet(result, text);
        return KsSuccess;
    });
}

extern "C" void CertFinalize(TarvKsObject object) {
    try {
        CKs::ObjectRef o(object);
        delete static_cast<HxCrypt::CCert*>(o.GetPrivate(kCertData));
        // An emptied slot makes a later KsCertificateOf return null instead of a freed pointer.
        o.SetPrivate(kCertData, nullptr);
    } catch (...) {
        LogCaughtFailure("KsCertificate", __LINE__, "freeing the certificate");
    }
}

} // namespace

// The object gets its own copy, so cert may end before the object does. valueOf shares the
// toString callback, so both give the same text.
CKs::Object MakeKsCertificateObject(const CKs::Context& ctx, const HxCrypt::CCert& cert) {
    CKs::Object o(ctx, "Certificate");
    o.SetPrivate(kCertData, new HxCrypt::CCert(cert));
    // Without the finalizer the copy stored above would not be freed when the object goes.
    o.SetFinalizer(&CertFinalize);
    for (const char* p : {"issuerDN", "subjectDN", "subjectCN", "serialNumber", "MD5Hash",
                          "SHA1Hash", "keyUsage", "usage", "binary", "validityStart",
                          "validityEnd", "privateKeyValidityStart", "privateKeyValidityEnd"})
        o.DefineGetter(p, &CertGetter);
    o.DefineSetter("binary", &CertSetBinary);
    o.DefineMethod("toString", &CertToString);
    o.DefineMethod("valueOf", &CertToString);
    o.SetClassName("Certificate");
    return o;
}

// The pointer is borrowed and stays good only until the object is finalized or its binary property
// is set. Null marks an object that carries no certificate, which KsObjectToCab uses to tell
// certificates from plain objects.
const HxCrypt::CCert* KsCertificateOf(TarvKsObject object) {
    if (!object) return nullptr;
    return static_cast<const HxCrypt::CCert*>(CKs::ObjectRef(object).GetPrivate(kCertData));
}

CKs::Val KsArrayFromCerts(const CKs::Context& ctx, const std::vector<HxCrypt::CCert>& certs) {
    std::vector<CKs::Val> values;
    for (const HxCrypt::CCert& c : certs) values.emplace_back(MakeKsCertificateObject(ctx, c));
    return KsArrayOf(ctx, values);
}

CKs::Val KsArrayFromStrings(const CKs::Context& ctx, const std::vector<std::string>& strings) {
    std::vector<CKs::Val> values;
    for (const std::string& s : strings) values.emplace_back(ctx, s);
    return KsArrayOf(ctx, values);
}

CKs::Val KsArrayOf(const CKs::Context& ctx, const std::vector<CKs::Val>& values) {
    // Bare handles, so values must stay alive until the array is made. Their order is kept, and a
    // null array handle throws.
    std::vector<TarvKsVal> cells;
    for (const CKs::Val& v : values) cells.push_back(v.Handle());
    CKs::Object array(KsNeed(KsCall([&] {
                          return KsEntry<TarvKs::NewArrayProc>(TarvKs::kNewArray)(
                              ctx.Handle(), cells.data(), static_cast<int32_t>(cells.size()), 0);
                      })),
                      false);
    return CKs::Val(array);
}

// Until a setter is installed, reading a validity property of a certificate raises a script error.
void SetKsDateSetter(KsDateSetter setter) { gDateSetter = setter; }
