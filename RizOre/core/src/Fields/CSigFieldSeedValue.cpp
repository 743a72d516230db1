// The field's seed value (/SV) as the digital-ID choice reads it: certificate, time-stamp and
// revocation constraints in a cabinet.
#include "RizOre/Fields/CSigField.h"

#include "SigUtil.h"

#include "CCabQel.h"

#include <string>

using namespace sig;

namespace {

// The length comes with the reference, so zero bytes inside the string are kept; a null reference
// gives an empty string.
std::string StringOf(const CQelObj& o) {
    int32_t n = 0;
    const char* s = o.GetStringRef(&n);
    return std::string(s ? s : "", s ? static_cast<size_t>(n) : 0);
}

// A cabinet "0", "1", ... of the array's strings: bytes as binaries or as texts.
CHxCab StringList(const CQelObj& array, bool binary) {
    // The key is the element's index, and an element that is not a string still gets an entry with
    // empty bytes. An array of string, integer, string thus gives "0", "1" and "2" with "1" empty,
    // so positions match the array.
    CHxCab out;
    out.EnsureCab();
    for (int32_t i = 0; i < array.ArrayLength(); ++i) {
        CQelObj e = array.ArrayGet(i);
        std::string key = std::to_string(i);
        std::string bytes = IsType(e, kString) ? StringOf(e) : "";
        // Binary entries keep the bytes exactly as the array holds them; the text branch reads
        // them in the PDF text encoding.
        if (binary)
            out.PutBinary(key.c_str(), bytes.data(), static_cast<int32_t>(bytes.size()));
        else
            out.PutText(key.c_str(), CHxText(bytes.data(), static_cast<int32_t>(bytes.size()),
                                             TextEncoding::PDFText)
                                         .Text());
    }
    return out;
}

// The dictionary when it has no /Type or the given one.
bool TypedOrUntyped(const CQelObj& dict, const char* type) {
    if (!IsType(dict, kDict)) return false;
    CQelObj t = dict.DictGet(A("Type"));
    // A missing /Type passes, but one that is present must be the given name, so a /Type of
    // another kind, such as a string, is refused.
    return !dict.DictKnown(A("Type")) || IsName(t, type);
}

// The cabinet takes sub over.
void PutOwned(CHxCab& into, const char* key, CHxCab& sub) {
    // After this call sub no longer holds the cabinet, so callers build it completely first and do
    // not read it again.
    into.PutCab(key, sub.Handover());
}

} // namespace

void CSigField::GetSeedValueCab(CHxCab& out) const {
    CQelObj sv = Get(field, "SV");
    // Without a dictionary in /SV the method returns before EnsureCab, so out stays as the caller
    // passed it.
    if (!IsType(field, kDict) || !IsType(sv, kDict)) return;
    out.EnsureCab();
    CQelObj cert = sv.DictGet(A("Cert"));
    if (TypedOrUntyped(cert, "SVCert")) {
        CHxCab spec;
        // The cabinet is made before any entry is read, so "certspec" appears even if the
        // dictionary yields nothing usable.
        spec.EnsureCab();
        const char* lists[][2] = {{"Subject", "subject"}, {"Issuer", "issuer"}};
        for (auto& [key, name] : lists) {
            CQelObj a = cert.DictGet(A(key));
            // An entry of the wrong kind is left out of spec altogether, while an empty array
            // gives an empty cabinet.
            if (IsType(a, kArray)) {
                CHxCab list = StringList(a, true);
                PutOwned(spec, name, list);
            }
        }
        CQelObj url = cert.DictGet(A("URL"));
        if (IsType(url, kString))
            spec.PutText("url", CHxText(url.Value(), TextEncoding::Latin1).Text());
        CQelObj urlType = cert.DictGet(A("URLType"));
        if (IsType(urlType, kName))
            spec.PutText(
                "urlType",
                CHxText(AtomString(urlType.GetName()).c_str(), TextEncoding::Viewer8Bit).Text());
        const char* texts[][2] = {{"OID", "oid"}, {"KeyUsage", "keyUsage"}};
        for (auto& [key, name] : texts) {
            CQelObj a = cert.DictGet(A(key));
            if (IsType(a, kArray)) {
                CHxCab list = StringList(a, false);
                PutOwned(spec, name, list);
            }
        }
        CQelObj dns = cert.DictGet(A("SubjectDN"));
        if (IsType(dns, kArray)) {
            CHxCab list;
            list.EnsureCab();
            CCabQel convert;
            for (int32_t i = 0; i < dns.ArrayLength(); ++i) {
                CQelObj d = dns.ArrayGet(i);
                // A skipped element leaves a gap in the keys: dictionary, null, dictionary gives
                // "0" and "2". This differs from StringList, which fills every position.
                if (!IsType(d, kDict)) continue;
                CHxCab one = CHxCab::Adopt(convert.QelToCab(d, 0));
                PutOwned(list, std::to_string(i).c_str(), one);
            }
            PutOwned(spec, "subjectDN", list);
        }
        CQelObj ff = cert.DictGet(A("Ff"));
        // Put only for an integer, so a reader can tell a missing /Ff from one that is 0.
        if (IsType(ff, kInt)) spec.PutInt("flags", ff.GetInt());
        PutOwned(out, "certspec", spec);
    }
    CQelObj ts = sv.DictGet(A("TimeStamp"));
    if (TypedOrUntyped(ts, "SVTimeStamp")) {
        CHxCab spec;
        spec.EnsureCab();
        CQelObj url = ts.DictGet(A("URL"));
        if (IsType(url, kString))
            spec.PutText("url", CHxText(url.Value(), TextEncoding::Latin1).Text());
        CQelObj ff = ts.DictGet(A("Ff"));
        if (IsType(ff, kInt)) spec.PutInt("flags", ff.GetInt());
        PutOwned(out, "timeStampspec", spec);
    }
    CQelObj rev = sv.DictGet(A("AddRevInfo"));
    if (IsType(rev, kBool)) out.PutBool("shouldAddRevInfo", rev.GetBool());
    CQelObj ff = sv.DictGet(A("Ff"));
    // These are the flags of /SV itself. The "flags" inside "certspec" and "timeStampspec" come
    // from the /Ff of their own dictionaries.
    if (IsType(ff, kInt)) out.PutInt("flags", ff.GetInt());
}
