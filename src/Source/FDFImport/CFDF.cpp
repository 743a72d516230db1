/*
 * Reads the "Qvk" dictionary of an FDF file: version, sender, request and imported contacts with
 * their certificates. Queries go through Root and Qvk, which answer with a null object when no
 * document is open or a dictionary is missing; what is absent then mostly reads as no text, zero
 * or a null atom, while damaged structures throw a general_error. The readers do not call
 * CheckVersion, so a caller that wants the version checked must do so itself. The certificate
 * checks work on contact cabinets instead of the document, and CFDFEncoder uses their result to
 * pick the version it writes.
 */
#include "CFDF.h"

#include "CaughtFailure.h"
#include "CCabQel.h"
#include "Errors.h"
#include "StringTable.h"

#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <string>

namespace {

const char* const kSource = "CFDF";
constexpr int32_t kInteger = 1, kName = 4, kString = 5, kDict = 6, kArray = 7;
constexpr int32_t kMaxContacts = 200;

// An unknown name gives -1, here 0xFFFFFFFF, which general_error treats as an id without text.
uint32_t Message(const char* key) {
    return static_cast<uint32_t>(StringTableNumber(key));
}

[[noreturn]] void Fail(const char* key, int32_t line) {
    throw general_error(Message(key), kSource, line);
}

// A null text means "not there"; callers test Text() to decide on a fallback.
CHxText NoText() {
    return CHxText(static_cast<TarvText>(nullptr));
}

// A value of another type counts as missing, not as damaged data.
CHxText StringOf(const CQelObj& value) {
    return value.GetType() == kString ? CHxText(value.Value(), TextEncoding::PDFText) : NoText();
}

// The gap is deliberate in effect: 0x30005 is not refused, though 0x30004 and 0x30006 are.
bool Refused(int32_t v) {
    return v == 0x20003 || (v >= 0x30000 && v <= 0x30004) || v == 0x30006;
}

BasicProfileTest gBasicProfileTest = nullptr;

// A key of exactly 1024 bits passes and one of 2048 does not. A certificate that cannot be read
// fails the test instead of raising an error.
bool KeyOfAtMost1024Bits(const HxUtil::IConstMem& der) {
    try {
        return HxCrypt::CCert(der).getPublicKey().getKeySizeInBits() <= 1024;
    } catch (...) {
        return false;
    }
}

// Every certificate of the contact ("CMS" bundle, else "Certs") passes the test.
bool AllPass(const CHxCab& contact) {
    // A contact with "CMS" is judged by that bundle alone and "Certs" is not looked at. A bundle
    // without certificates passes, as does an empty "Certs" list below.
    if (contact.HasKey("CMS")) {
        try {
            HxCrypt::CMSSignedData sd =
                HxCrypt::CMSSignedData::fromContentInfo(contact.GetBinary("CMS"));
            for (auto it = sd.getCertificatesBegin(); it != sd.getCertificatesEnd(); ++it)
                if (!IsBasicProfileCertificate(*it)) return false;
        } catch (const HxUtil::CErr&) {
            // Not signed data: no certificates to test.
        }
        return true;
    }
    const CHxCabBinaryList certs(contact.GetCab("Certs").GetBinaryList());
    for (const HxUtil::CMemBlob* der : *certs)
        if (!IsBasicProfileCertificate(*der)) return false;
    return true;
}

CHxText CommonName(const HxUtil::IConstMem& der) {
    HxCrypt::CCert cert(der);
    HxUtil::CText cn =
        cert.getSubject().getAttributeText(HxCrypt::COID(HxCrypt::OIDRow::kCommonName));
    CHxText out(cn.GetText());
    out.EnsureText();
    return out;
}

} // namespace

void SetBasicProfileTest(BasicProfileTest test) {
    gBasicProfileTest = test;
}

// An installed test replaces the key-size rule completely; setting it back to null restores that
// rule.
bool IsBasicProfileCertificate(const HxUtil::IConstMem& der) {
    return gBasicProfileTest ? gBasicProfileTest(der) : KeyOfAtMost1024Bits(der);
}

CFDF::~CFDF() {
    // Only a document that OpenFDF opened is closed here. A failure to close is logged, because an
    // exception leaving a destructor would end the process.
    if (!owned_) return;
    try {
        doc_.Close();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "closing the FDF document");
    }
}

void CFDF::OpenFDF(const CHxPathName& path) {
    // One object opens one document; a second call is a parameter error.
    if (!doc_.IsEmpty()) throw general_error(Message("IDS_ErrParameter"), kSource, __LINE__);
    doc_.Open(path, "%FDF-", kTarvQelOpenRepair);
    // Set only after Open has returned, so a failed open leaves the destructor nothing to close.
    owned_ = true;
}

CQelObj CFDF::Root() const {
    if (doc_.IsEmpty()) return CQelObj();
    CQelObj root = doc_.GetRoot();
    return root.GetType() == kDict ? root : CQelObj();
}

CQelObj CFDF::Qvk() const {
    CQelObj root = Root();
    if (root.IsNull()) return root;
    CQelObj fdf = root.Get(QelAtom("FDF"));
    if (fdf.GetType() != kDict) return CQelObj();
    CQelObj qvk = fdf.Get(QelAtom("Qvk"));
    return qvk.GetType() == kDict ? qvk : CQelObj();
}

bool CFDF::FindQvkDict() const {
    return !Qvk().IsNull();
}

void CFDF::CheckVersion() const {
    CQelObj qvk = Qvk();
    if (qvk.IsNull()) Fail("IDS_ErrFDFDataError", __LINE__);
    CQelObj v = qvk.Get(QelAtom("V"));
    // A missing or non-integer "V" is reported as too old, like 0x20001 itself; 0x20002 is the
    // lowest value that gets past this line.
    if (v.GetType() != kInteger || v.GetInt() <= 0x20001) Fail("IDS_ErrFDFVersionOld", __LINE__);
    if (v.GetInt() > kMaxVersion) Fail("IDS_ErrFDFVersionNew", __LINE__);
    // Runs after the upper limit, so a refused number within the range, such as 0x30001, is
    // reported as old and not as new.
    if (Refused(v.GetInt())) Fail("IDS_ErrFDFVersionOld", __LINE__);
    // The writer raises "R" to 0x20017 for signing-server settings: those files are read.
    CQelObj r = qvk.Get(QelAtom("R"));
    if (r.GetType() == kInteger && r.GetInt() > kMaxRevision) Fail("IDS_ErrFDFVersionNew", __LINE__);
}

// "Ff" in "Qvk" wins, and only its lowest bit counts: 3 gives mode 1, 2 gives mode 2. The root's
// "Ff" is read differently, by its two lowest bits: 5 & 3 is 1, which gives mode 2, and a value of
// 3 gives def.
int32_t CFDF::GetDisposalMode(int32_t def) const {
    CQelObj qvk = Qvk();
    if (!qvk.IsNull() && qvk.DictKnown(QelAtom("Ff"))) {
        CQelObj ff = qvk.Get(QelAtom("Ff"));
        if (ff.GetType() != kInteger) Fail("IDS_ErrFDFDataError", __LINE__);
        return (ff.GetInt() & 1) ? 1 : 2;
    }
    CQelObj root = Root();
    CQelObj ff = root.IsNull() ? CQelObj() : root.Get(QelAtom("Ff"));
    if (ff.GetType() != kInteger) return def;
    switch (ff.GetInt() & 3) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    default: return def;
    }
}

bool CFDF::HasDirectoryData() const {
    CQelObj root = Root();
    return !root.IsNull() && root.DictKnown(QelAtom("DirectoryData"));
}

bool CFDF::HasSignature() const {
    CQelObj root = Root();
    return !root.IsNull() && root.Get(QelAtom("Sig")).GetType() == kDict;
}

CHxText CFDF::ReadPacketID() const {
    CHxText id = GetString("PacketID");
    // Unlike GetString, this does not pass a null text on as it is.
    if (!id.Text()) id.EnsureText();
    return id;
}

CHxText CFDF::GetString(const char* key) const {
    CQelObj qvk = Qvk();
    return qvk.IsNull() ? NoText() : StringOf(qvk.Get(QelAtom(key)));
}

// An absent array is a normal case and gives a null object; a value of another type is damaged
// data and throws.
CQelObj CFDF::Array(const char* kind) const {
    CQelObj qvk = Qvk();
    if (qvk.IsNull()) return CQelObj();
    CQelObj array = qvk.Get(QelAtom(kind));
    if (array.IsNull()) return array;
    if (array.GetType() != kArray) Fail("IDS_ErrFDFDataError", __LINE__);
    return array;
}

int32_t CFDF::CountOf(const char* kind) const {
    CQelObj array = Array(kind);
    return array.IsNull() ? 0 : array.ArrayLength();
}

CHxCab CFDF::SettingsOf(const char* kind) const {
    CHxCab data;
    CQelObj array = Array(kind);
    if (array.IsNull()) return data;
    const bool imports = std::string(kind) == "Import";
    // Imports hold certificates, so these two keys are to be read as bytes, not text. The list
    // ends with 0xFFFF and is declared outside the loop so that it outlives each converter given
    // it.
    const TarvAtom bytes[] = {QelAtom("CMS"), QelAtom("Certs"), static_cast<TarvAtom>(0xFFFF)};
    const int32_t n = array.ArrayLength();
    // As many entries as one conversion reads at most; a longer array is damaged data.
    if (n > CCabQel::kMaxValues) Fail("IDS_ErrFDFDataError", __LINE__);
    for (int32_t i = 0; i < n; ++i) {
        CQelObj element = array.ArrayGet(i);
        if (element.GetType() != kDict) Fail("IDS_ErrFDFDataError", __LINE__);
        CCabQel convert;
        if (imports) convert.byteStringKeys = bytes;
        TarvCab entry = convert.QelToCab(element, 0);
        if (!entry) Fail("IDS_ErrFDFDataError", __LINE__);
        // The array index becomes the key, so the keys run from 0 without a gap. One bad element
        // throws and no partial cabinet is returned.
        data.PutCab(i, entry);
    }
    return data;
}

CHxCab CFDF::GetImports() const {
    return SettingsOf("Import");
}

CQelObj CFDF::GetImportEntry(int32_t index) const {
    CQelObj array = Array("Import");
    // A bad index is the caller's error and gets a different message from a damaged entry.
    if (array.IsNull() || index < 0 || index >= array.ArrayLength())
        Fail("IDS_ErrParameter", __LINE__);
    CQelObj entry = array.ArrayGet(index);
    if (entry.GetType() != kDict) Fail("IDS_ErrFDFDataError", __LINE__);
    return entry;
}

CHxText CFDF::GetImportEMail(int32_t index) const {
    return StringOf(GetImportEntry(index).Get(QelAtom("EMail")));
}

CHxText CFDF::GetImportName(int32_t index) const {
    CQelObj entry = GetImportEntry(index);
    CQelObj cms = entry.Get(QelAtom("CMS"));
    if (cms.GetType() == kString) {
        // The first certificate of the bundle names the contact. An empty bundle falls through to
        // "Certs", and so does a CErr raised while reading the name.
        try {
            HxCrypt::CMSSignedData sd = HxCrypt::CMSSignedData::fromContentInfo(cms.GetBytes());
            auto it = sd.getCertificatesBegin();
            if (it != sd.getCertificatesEnd()) return CommonName(*it);
        } catch (const HxUtil::CErr&) {
            // Not signed data: the entry's certificates name it.
        }
    }
    CQelObj certs = entry.Get(QelAtom("Certs"));
    CQelObj first = certs.GetType() == kArray && certs.ArrayLength() > 0 ? certs.ArrayGet(0)
                                                                          : CQelObj();
    if (first.GetType() != kString) Fail("IDS_ErrInvalidImportSource", __LINE__);
    try {
        return CommonName(first.GetBytes());
    } catch (...) {
        // Any failure to read the certificate becomes this one error. Fail does not return, so the
        // function needs no value here.
        Fail("IDS_ErrInvalidImportSource", __LINE__);
    }
}

CQelObj CFDF::Request() const {
    CQelObj qvk = Qvk();
    if (qvk.IsNull() || !qvk.DictKnown(QelAtom("Request"))) return CQelObj();
    CQelObj request = qvk.Get(QelAtom("Request"));
    if (request.GetType() != kDict) Fail("IDS_ErrFDFDataError", __LINE__);
    return request;
}

TarvAtom CFDF::GetRequestSubtype() const {
    CQelObj request = Request();
    if (request.IsNull()) return kTarvNullAtom;
    CQelObj subtype = request.Get(QelAtom("Subtype"));
    // A request without a proper "Subtype" is taken as one for "CMS"; a null atom is kept for "no
    // request".
    return subtype.GetType() == kName ? subtype.GetName() : QelAtom("CMS");
}

TarvAtom CFDF::GetRequestReturnMethod() const {
    CQelObj request = Request();
    if (request.IsNull()) return kTarvNullAtom;
    // "EMail" is tested first and wins when a request has both ways of replying.
    if (request.DictKnown(QelAtom("EMail"))) return QelAtom("EMail");
    CQelObj f = request.Get(QelAtom("F"));
    if (f.GetType() == kDict) {
        CQelObj fs = f.Get(QelAtom("FS"));
        if (fs.GetType() == kName && fs.GetName() == QelAtom("URL") && f.DictKnown(QelAtom("F")))
            return QelAtom("URL");
    }
    return kTarvNullAtom;
}

CHxText CFDF::GetRequestEMail() const {
    CQelObj request = Request();
    return request.IsNull() ? NoText() : StringOf(request.Get(QelAtom("EMail")));
}

// Does not look at "FS"; GetRequestReturnMethod tells whether the request really asks for a reply
// by URL.
CHxText CFDF::GetRequestURL() const {
    CQelObj request = Request();
    if (request.IsNull()) return NoText();
    CQelObj f = request.Get(QelAtom("F"));
    return f.GetType() == kDict ? StringOf(f.Get(QelAtom("F"))) : NoText();
}

CHxText CFDF::GetSenderEMail() const {
    CHxText own = GetString("EMail");
    return own.Text() ? own : GetRequestEMail();
}

// Uses the same two sources as GetSenderEMail in reverse order: the request's address first, then
// the sender's own.
CHxText CFDF::GetReplyEMail() const {
    CHxText reply = GetRequestEMail();
    return reply.Text() ? reply : GetString("EMail");
}

CHxText CFDF::GetSenderName() const {
    if (HasSignature()) {
        // Validates on demand, so asking for a name can run a signature check. The status is
        // tested again afterwards because validation may not have produced one.
        if (!HasValidationStatus()) ValidateFDFSignature(true);
        if (HasValidationStatus()) {
            CHxText signer(results_.GetTextRef("name"));
            if (signer.Text() && !signer.IsEmpty()) return signer;
        }
    }
    CHxText name = GetString("Name");
    if (name.Text()) return name;
    // Only a sole import can name the sender; with two or more the answer is no text.
    if (CountImports() == 1) return GetImportName(0);
    return NoText();
}

// 5 means that all certificates passed, 6 that at least one failed.
int32_t CFDF::CheckImportCertificates(const CHxCab& contact) {
    return AllPass(contact) ? 5 : 6;
}

int32_t CFDF::CheckContactsCertificates(const CHxCab& cabinet) {
    CHxCab contacts = cabinet.GetCab("Contacts");
    // Contacts are keyed "0", "1" and so on; the first missing key ends the walk, and one failing
    // contact settles the answer.
    for (int32_t i = 0; i < kMaxContacts; ++i) {
        const std::string key = std::to_string(i);
        if (!contacts.HasKey(key.c_str())) break;
        CHxCab contact = contacts.GetCab(key.c_str());
        if (CheckImportCertificates(contact) == 6) return 6;
    }
    return 5;
}
