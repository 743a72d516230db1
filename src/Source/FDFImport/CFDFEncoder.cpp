/*
 * Builds an FDF document in memory and writes it to a file, signed or plain. The document is
 * created on first use, and the setters reach "Qvk" through EnsureQvkDict, which adds missing
 * dictionaries and raises "V" and "R" to what the new data needs without lowering them, so setters
 * can come in any order. WriteFDFFile must come last, because it gives up the document. A
 * signature handed over beforehand makes that write go through it.
 */
#include "CFDFEncoder.h"
#include "CaughtFailure.h"
#include "CFDF.h"
#include "PacketID.h"

#include "CCabQel.h"
#include "Errors.h"

#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Algorithms/DERValue.h>

#include <cstdio>
#include <string>

namespace {

const char* const kSource = "CFDFEncoder";
constexpr int32_t kInteger = 1, kDict = 6, kArray = 7;
constexpr int16_t kSaveMode = 6;
constexpr uint32_t kFileType = 0x46444620; // "FDF "

// Raises key to at least value: a missing key is set, a smaller integer replaced, anything
// else left alone.
void Raise(CQelObj& qvk, const CQelDoc& doc, const char* key, int32_t value) {
    // 0 means that the caller has no demand on this key.
    if (value == 0) return;
    CQelObj old = qvk.DictGet(QelAtom(key));
    // With 5 stored, a call with 3 changes nothing and a call with 7 writes 7.
    if (!old.IsNull() && (old.GetType() != kInteger || old.GetInt() >= value)) return;
    qvk.DictPut(QelAtom(key), doc.NewInteger(value, false));
}

} // namespace

CFDFEncoder::~CFDFEncoder() {
    signature_.reset(); // before the document it signs
    if (!owned_) return;
    try {
        doc_.Close();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "closing the FDF document");
    }
}

// Creates the document at the first call and takes ownership with it; a document already there is
// used as it is and owned_ stays unchanged.
TarvQelDoc CFDFEncoder::Doc() {
    if (doc_.IsEmpty()) {
        doc_.Create(0);
        owned_ = true;
    }
    return doc_.Doc();
}

CQelObj CFDFEncoder::Root() {
    // Called for its effect: GetRoot needs a document to exist.
    Doc();
    CQelObj root = doc_.GetRoot();
    if (root.GetType() != kDict) throw general_error(2058, kSource, __LINE__);
    return root;
}

CQelObj CFDFEncoder::EnsureQvkDict(int32_t v, int32_t r) {
    CQelObj root = Root();
    CQelObj fdf = root.DictGet(QelAtom("FDF"));
    if (fdf.GetType() != kDict) {
        root.DictPut(QelAtom("FDF"), doc_.NewDict(2, true));
        fdf = root.DictGet(QelAtom("FDF"));
    }
    CQelObj qvk = fdf.DictGet(QelAtom("Qvk"));
    if (qvk.GetType() != kDict) {
        CQelObj made = doc_.NewDict(8, true);
        made.DictPut(QelAtom("Type"), doc_.NewName(QelAtom("Qvk"), false));
        // CFDF::GetDisposalMode reads this 1 as mode 1. An existing "Qvk" keeps the flags it has.
        made.DictPut(QelAtom("Ff"), doc_.NewInteger(1, false));
        fdf.DictPut(QelAtom("Qvk"), made);
        // Fetched again so that the changes below go to the entry now held by the parent.
        qvk = fdf.DictGet(QelAtom("Qvk"));
    }
    Raise(qvk, doc_, "V", v);
    Raise(qvk, doc_, "R", r);
    return qvk;
}

void CFDFEncoder::SetRequest(int32_t what, int32_t method, const CHxText& address) {
    // Accepts 0 (remove the request), 1 (ask for "CMS") and 3 (ask for "DirSettings").
    if (what == 2 || what < 0 || what > 3) throw HxUtil::CErr(kSource, 420);
    const bool dirs = what == 3;
    CQelObj qvk = EnsureQvkDict(dirs ? kV2 : kV1, dirs ? kR2 : kR1);
    // Removing the old request first lets a call replace it, and is all that is left to do when
    // what is 0.
    if (qvk.DictKnown(QelAtom("Request"))) qvk.DictRemove(QelAtom("Request"));
    if (what == 0) return;
    CQelObj request = doc_.NewDict(4, true);
    request.DictPut(QelAtom("Type"), doc_.NewName(QelAtom("Request"), false));
    request.DictPut(QelAtom("Subtype"), doc_.NewName(QelAtom(dirs ? "DirSettings" : "CMS"), false));
    // With any other method the request names no return address, and CFDF::GetRequestReturnMethod
    // answers with a null atom.
    if (method == 1) {
        request.DictPut(QelAtom("EMail"), doc_.NewString(address.Text(), false, false));
    } else if (method == 2) {
        CQelObj spec = doc_.NewDict(3, true);
        spec.DictPut(QelAtom("Type"), doc_.NewName(QelAtom("Filespec"), false));
        spec.DictPut(QelAtom("FS"), doc_.NewName(QelAtom("URL"), false));
        spec.DictPut(QelAtom("F"), doc_.NewString(address.Text(), false, false));
        request.DictPut(QelAtom("F"), spec);
    }
    qvk.DictPut(QelAtom("Request"), request);
}

void CFDFEncoder::AddImport(const CHxCab& contact) {
    CHxCab copy(contact);
    // Has to run before "CMS" and "Certs" are taken out of copy, since the test reads them.
    // Contacts that pass get by with the lower version pair.
    const bool basic = CFDF::CheckImportCertificates(copy) == 5;
    CQelObj qvk = EnsureQvkDict(basic ? kV1 : kV2, basic ? kR1 : kR2);
    CQelObj imports = qvk.DictGet(QelAtom("Import"));
    if (imports.GetType() != kArray) {
        qvk.DictPut(QelAtom("Import"), doc_.NewArray(1, false));
        imports = qvk.DictGet(QelAtom("Import"));
    }
    HxUtil::CMemBlob bundle;
    bool given = false;
    if (copy.HasKey("CMS")) {
        bundle = copy.GetBinary("CMS");
        given = true;
        copy.RemoveKey("CMS");
    }
    CHxCab certs;
    if (copy.HasKey("Certs")) copy.DetachCab("Certs", certs);
    // Without a bundle one is built from the first certificate alone. A passing contact with
    // certificates "0" and "1" gets a "CMS" holding "0" and a "Certs" listing both.
    if (!given && certs.HasKey("0")) {
        HxCrypt::CMSSignedData only;
        only.addCertificate(HxCrypt::CCert(certs.GetBinary("0")));
        bundle = HxCrypt::EncodeToBlob(HxCrypt::CMSContentInfo(only));
    }
    CCabQel convert;
    // The bundle and certificates are gone from copy by now, so only the contact's other values
    // are converted; with none left, entry is null.
    CQelObj entry = copy.NumKeys() ? convert.CabToQel(copy, doc_, 0, 1) : CQelObj();
    if (entry.GetType() != kDict) {
        // A contact with no values, bundle or certificate adds no entry.
        if (bundle.Size() == 0 && !certs.HasKey("0")) return;
        entry = doc_.NewDict(4, false);
    }
    CQelObj list = doc_.NewArray(4, false);
    const CHxCabBinaryList ders(certs.GetBinaryList());
    for (const HxUtil::CMemBlob* der : *ders)
        list.ArrayInsert(list.ArrayLength(), doc_.NewString(*der, false, true));
    entry.DictPut(QelAtom("Certs"), list);
    // A bundle built here is dropped from files that need the newer version.
    if (bundle.Size() && (given || basic))
        entry.DictPut(QelAtom("CMS"), doc_.NewString(bundle, false, true));
    // Put in last, so it replaces any "Type" that came from the contact.
    entry.DictPut(QelAtom("Type"), doc_.NewName(QelAtom("Import"), false));
    imports.ArrayInsert(imports.ArrayLength(), entry);
}

bool CFDFEncoder::SetSettings(const char* key, const CHxCab& settings, int32_t v, int32_t r) {
    // Tested before EnsureQvkDict, so empty settings leave the document and its version untouched.
    if (!settings.HasKey("0")) return false;
    CQelObj qvk = EnsureQvkDict(v, r);
    CCabQel convert;
    CQelObj array = convert.CabToQel(settings, doc_, 0, 1);
    if (array.GetType() != kArray) return false;
    qvk.DictPut(QelAtom(key), array);
    return true;
}

bool CFDFEncoder::SetDirSettings(const CHxCab& s) {
    return SetSettings("DirSettings", s, kV2, kR2);
}
bool CFDFEncoder::SetTimeStampSettings(const CHxCab& s) {
    return SetSettings("TimeStamp", s, kV3, kR3);
}
bool CFDFEncoder::SetKvtSettings(const CHxCab& s) {
    return SetSettings("Kvt", s, kV3, kR3);
}
bool CFDFEncoder::SetTqrvSettings(const CHxCab& s) {
    return SetSettings("Tqrv", s, kV4, kR4);
}

void CFDFEncoder::PutText(const char* key, const CHxText& text) {
    CQelObj qvk = EnsureQvkDict(kV1, kR1);
    // An empty or null text removes the key, so setting it to nothing clears an earlier value.
    if (!text.Text() || text.IsEmpty()) {
        if (qvk.DictKnown(QelAtom(key))) qvk.DictRemove(QelAtom(key));
        return;
    }
    qvk.DictPut(QelAtom(key), doc_.NewString(text.Text(), false, false));
}

void CFDFEncoder::SetName(const CHxText& name) {
    PutText("Name", name);
}
void CFDFEncoder::SetEMail(const CHxText& email) {
    PutText("EMail", email);
}
void CFDFEncoder::SetPacketID(const CHxText& id) {
    PutText("PacketID", id);
}
void CFDFEncoder::MakePacketID() {
    SetPacketID(CHxText(::MakePacketID("certExport").c_str(), TextEncoding::PDFText));
}

void CFDFEncoder::SetModificationDate(TarvDate date) {
    CQelObj qvk = EnsureQvkDict(kV1, kR1);
    if (qvk.DictKnown(QelAtom("M"))) qvk.DictRemove(QelAtom("M"));
    qvk.DictPut(QelAtom("M"), doc_.NewDateString(date, false));
    // An unsigned write stamps the root's "M" anew, so there only the date in "Qvk" remains.
    Root().DictPut(QelAtom("M"), doc_.NewDateString(date, false));
}

void CFDFEncoder::SetSignature(std::unique_ptr<IFDFSignature> signature) {
    signature_ = std::move(signature);
}

// Writes no file: it checks that a signature is set and stamps the root's date. WriteFDFFile does
// the writing.
void CFDFEncoder::WriteSignedFDF() {
    if (!signature_) throw HxUtil::CErr(kSource, __LINE__);
    Root().DictPut(QelAtom("M"), doc_.NewDateString(nullptr, false));
}

void CFDFEncoder::WriteFDFFile(const CHxPathName& path) {
    CQelObj root = Root();
    char header[32];
    // Gives "%FDF-1.2". The prefix is passed as an argument because a bare % in the format string
    // would start a conversion; CFDF::OpenFDF looks for the same prefix.
    std::snprintf(header, sizeof header, "%s%d.%d", "%FDF-", 1, 2);
    if (signature_) {
        try {
            signature_->WriteSigned(doc_, path, header);
        } catch (...) {
            // A failed signing may leave its "Sig" behind, and CFDF::HasSignature would take that
            // for a signed file. It is removed before the error goes on to the caller.
            if (root.DictKnown(QelAtom("Sig"))) root.DictRemove(QelAtom("Sig"));
            throw;
        }
        doc_.Close();
        // Keeps the destructor from closing the document a second time.
        owned_ = false;
        return;
    }
    // A document that already holds a "Sig" dictionary keeps its date.
    if (root.DictGet(QelAtom("Sig")).GetType() != kDict)
        root.DictPut(QelAtom("M"), doc_.NewDateString(nullptr, false));
    // The save closes the document; a held one is given up with it.
    doc_.SaveAs(path, header, kSaveMode, kFileType);
    // Reached only when the save succeeded; if it throws, the destructor still closes the
    // document.
    owned_ = false;
}
