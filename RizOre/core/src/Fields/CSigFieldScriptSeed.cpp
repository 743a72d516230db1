// The seed value to and from script objects.
#include "RizOre/Fields/CSigField.h"
#include "RizOre/SigDict/SigErrors.h"

#include "SigText.h"
#include "SigUtil.h"

#include "CPDDoc.h"
#include "ErrorReport.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/Certificates/Cert.h>
#include <TarvCoreToolHFT.h>
#include <TarvTelvorCallbacks.h>

#include <cstdio>
#include <optional>
#include <vector>

using namespace sig;

namespace {

const char* const kSource = "CSigField";

// Null until SetScriptValueAccess installs a procedure; until then AccessScriptValue returns null
// for every object.
ScriptValueAccessProc gAccess = nullptr;

// Writes two digits per byte, high half first: the byte 0x3A becomes "3A". FromHex reverses it.
std::string UpperHex(const HxUtil::IConstMem& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (uint32_t i = 0; i < bytes.Size(); ++i) {
        out.push_back(digits[bytes.Data()[i] >> 4]);
        out.push_back(digits[bytes.Data()[i] & 15]);
    }
    return out;
}

// Accepts both cases of hex digit. An odd length or a foreign character gives false, and out may
// then hold the bytes decoded so far, so it is usable only on true. Empty text succeeds with empty
// output, which CertificateToDER refuses on its own.
bool FromHex(const std::string& text, std::string& out) {
    if (text.size() % 2) return false;
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi << 4 | lo));
    }
    return true;
}

// Whether the cabinet's keys are "0", "1", ... in order: it becomes an array.
bool IsList(const CHxCab& cab) {
    int32_t n = cab.NumKeys();
    for (int32_t i = 0; i < n; ++i) {
        const char* k = cab.GetKeyAt(i);
        if (!k || std::to_string(i) != k) return false;
    }
    // An empty cabinet does not count as a list and becomes an empty object.
    return n > 0;
}

// Copies a cabinet into a script object key by key and descends into nested cabinets. Binaries
// become hex strings, since script values here have no binary type, and entries of other types are
// left out.
void CabToScript(const CHxCab& cab, IScriptValue& out) {
    int32_t n = cab.NumKeys();
    for (int32_t i = 0; i < n; ++i) {
        int16_t type = 0;
        const char* k = cab.GetKeyAt(i, &type);
        if (!k) continue;
        std::string key = k;
        switch (type) {
        case kTarvCabBool:
            out.PutBool(key, cab.GetBool(key.c_str(), false));
            break;
        case kTarvCabInt:
            out.PutNumber(key, cab.GetInt(key.c_str(), 0));
            break;
        case kTarvCabText:
            out.PutString(key, Utf8Of(CHxText(cab.GetTextRef(key.c_str()))));
            break;
        case kTarvCabString: {
            const char* s = cab.GetString(key.c_str());
            out.PutString(key, s ? s : "");
            break;
        }
        case kTarvCabBinary:
            out.PutString(key, UpperHex(cab.GetBinary(key.c_str())));
            break;
        case kTarvCabCab: {
            CHxCab sub = cab.GetCab(key.c_str());
            std::unique_ptr<IScriptValue> o = IsList(sub) ? out.PutArray(key) : out.PutObject(key);
            CabToScript(sub, *o);
            break;
        }
        default:
            break;
        }
    }
}

// An array of certificate objects from a cabinet of DER binaries.
void CertArray(const CHxCab& list, IScriptValue& parent, const std::string& name) {
    std::unique_ptr<IScriptValue> array = parent.PutArray(name);
    // Stops at the first missing index, so keys 0, 1 and 3 give two certificates.
    for (int32_t i = 0; list.HasKey(i); ++i) {
        std::unique_ptr<IScriptValue> cert = array->PutObject(std::to_string(i));
        cert->PutString("binary", UpperHex(list.GetBinary(i)));
    }
}

// Turns a packed number into the nine-character pattern used by /KeyUsage. Each character takes
// two bits, lowest first: 0 gives '0', 1 gives '1', 2 and 3 give 'X'. The number 6 is binary 0110,
// so the result is "X10000000".
std::string KeyUsagePattern(double number) {
    auto bits = static_cast<uint32_t>(number);
    std::string out;
    for (int i = 0; i < 9; ++i) {
        uint32_t code = (bits >> (2 * i)) & 3;
        out.push_back(code == 0 ? '0' : code == 1 ? '1' : 'X');
    }
    return out;
}

} // namespace

// Returns the previous procedure so that the caller can reinstate it.
ScriptValueAccessProc SetScriptValueAccess(ScriptValueAccessProc proc) {
    ScriptValueAccessProc old = gAccess;
    gAccess = proc;
    return old;
}

std::unique_ptr<IScriptValue> AccessScriptValue(void* scriptObject) {
    return scriptObject && gAccess ? gAccess(scriptObject) : nullptr;
}

// Replaces the entries named after the /SV keys with the forms scripts use: Cert becomes certspec,
// TimeStamp becomes timeStampspec and AddRevInfo becomes shouldAddRevInfo. An entry that the seed
// cabinet lacks is left alone in the object.
void CSigField::ExportSeedValue(IScriptValue& object) const {
    CHxCab cab;
    cab.EnsureCab();
    GetSeedValueCab(cab);
    if (cab.HasKey("certspec")) {
        object.Remove("Cert");
        CHxCab spec = cab.GetCab("certspec");
        std::unique_ptr<IScriptValue> o = object.PutObject("certspec");
        CabToScript(spec, *o);
        // CabToScript has just written these lists as plain hex strings. CertArray must run after
        // it, so that each element ends up as a certificate object with a "binary" property.
        for (const char* list : {"subject", "issuer"})
            if (spec.HasKey(list)) {
                CHxCab l = spec.GetCab(list);
                CertArray(l, *o, list);
            }
    }
    if (cab.HasKey("timeStampspec")) {
        object.Remove("TimeStamp");
        CHxCab spec = cab.GetCab("timeStampspec");
        std::unique_ptr<IScriptValue> o = object.PutObject("timeStampspec");
        CabToScript(spec, *o);
    }
    if (cab.HasKey("shouldAddRevInfo")) {
        object.Remove("AddRevInfo");
        object.PutBool("shouldAddRevInfo", cab.GetBool("shouldAddRevInfo", false));
    }
}

// Decodes the object's hex "binary" property and returns those bytes only if they parse as one
// certificate. ExportSeedValue writes the same property, so exported certificates can be imported
// again.
HxUtil::CMemBlob CSigField::CertificateToDER(const IScriptValue& certificate) const {
    try {
        std::string der;
        if (certificate.Type("binary") != IScriptValue::kString ||
            !FromHex(certificate.String("binary"), der) || der.empty())
            throw HxUtil::CErr(kSource, __LINE__);
        HxUtil::CMemBlob bytes(HxUtil::CConstMem(der.data(), static_cast<uint32_t>(der.size())));
        BER::CDecoder decoder(bytes);
        // The outer record must end at the last byte; data after the certificate is refused.
        if (decoder.currentRecord().end() != bytes.Size()) throw HxUtil::CErr(kSource, __LINE__);
        HxCrypt::CCert cert;
        // Decoding and reading the subject serve only as a check, since both throw on malformed
        // data; the bytes returned are the ones given.
        cert.decode(bytes);
        cert.getSubject();
        return bytes;
    } catch (...) {
        try {
            // Brings whatever was caught into the ChainedException family, so that it can be
            // attached as the cause of the certificate error shown for the document.
            RethrowAsPlugInError(__LINE__, kSource);
        } catch (const HxUtil::ChainedException& cause) {
            ThrowGeneralErrorForDocument(document, SigIds("IDS_ErrCtx_CertParsing"), kSource,
                                         __LINE__, cause);
        }
    }
}

// Takes the seed from the first script argument and writes it to the field's /SV. Without a seed,
// or without a field dictionary, it does nothing.
void CSigField::ImportSeedValue(const IScriptValue& arguments) {
    std::unique_ptr<IScriptValue> seed = arguments.Get("0");
    if (!seed || !IsType(field, kDict)) return;
    qelDoc = CQelDoc(field.GetDoc());
    // Set by the entries that came with PDF 1.7; it decides at the end whether the document's
    // version has to be raised.
    bool newer = false;

    // Everything is made first; /SV changes only when every part converted.
    std::optional<CQelObj> cert, stamp;
    if (seed->Type("certspec") == IScriptValue::kObject) {
        std::unique_ptr<IScriptValue> spec = seed->Get("certspec");
        CQelObj dict = qelDoc.NewDict(8, false);
        dict.DictPut(A("Type"), qelDoc.NewName(A("SVCert"), false));
        for (const char* list : {"subject", "issuer"}) {
            if (spec->Type(list) != IScriptValue::kArray) continue;
            std::unique_ptr<IScriptValue> a = spec->Get(list);
            CQelObj out = qelDoc.NewArray(a->Length(), false);
            for (int32_t i = 0; i < a->Length(); ++i) {
                std::unique_ptr<IScriptValue> c = a->Get(std::to_string(i));
                // Throwing here is harmless to the field, whose /SV has not been touched yet.
                if (!c)
                    ThrowSigGeneral(Doc(), "IDS_ErrCtx_CertParsing", nullptr, kSource, __LINE__);
                HxUtil::CMemBlob der = CertificateToDER(*c);
                out.ArrayPut(i, qelDoc.NewString(der, false, false));
            }
            // The two list names differ in their first letter, which is enough to choose the key.
            dict.DictPut(A(list[0] == 's' ? "Subject" : "Issuer"), out);
        }
        if (spec->Type("url") == IScriptValue::kString)
            dict.DictPut(A("URL"),
                         qelDoc.NewString(TextOfUtf8(spec->String("url")).Text(), false, false));
        if (spec->Type("urlType") == IScriptValue::kString) {
            dict.DictPut(A("URLType"), qelDoc.NewName(A(spec->String("urlType").c_str()), false));
            newer = true;
        }
        if (spec->Type("oid") == IScriptValue::kArray) {
            std::unique_ptr<IScriptValue> a = spec->Get("oid");
            CQelObj out = qelDoc.NewArray(a->Length(), false);
            for (int32_t i = 0; i < a->Length(); ++i) {
                std::string s = a->String(std::to_string(i));
                // Object identifiers are stored byte for byte, without the text conversion that
                // the URL and the name parts go through.
                out.ArrayPut(
                    i, qelDoc.NewString(s.data(), static_cast<int32_t>(s.size()), false, false));
            }
            dict.DictPut(A("OID"), out);
        }
        if (spec->Type("subjectDN") == IScriptValue::kArray) {
            newer = true;
            std::unique_ptr<IScriptValue> a = spec->Get("subjectDN");
            CQelObj out = qelDoc.NewArray(a->Length(), false);
            for (int32_t i = 0; i < a->Length(); ++i) {
                std::string idx = std::to_string(i);
                if (a->Type(idx) != IScriptValue::kObject) continue;
                std::unique_ptr<IScriptValue> dn = a->Get(idx);
                CQelObj d = qelDoc.NewDict(8, false);
                // The script object's property names become the dictionary's keys unchanged, so
                // the script decides which name attributes are constrained.
                for (const std::string& k : dn->Keys())
                    d.DictPut(A(k.c_str()),
                              qelDoc.NewString(TextOfUtf8(dn->String(k)).Text(), false, false));
                out.ArrayPut(i, d);
            }
            dict.DictPut(A("SubjectDN"), out);
        }
        if (spec->Type("keyUsage") == IScriptValue::kArray) {
            newer = true;
            std::unique_ptr<IScriptValue> a = spec->Get("keyUsage");
            CQelObj out = qelDoc.NewArray(a->Length(), false);
            for (int32_t i = 0; i < a->Length(); ++i) {
                std::string p = KeyUsagePattern(a->Number(std::to_string(i)));
                out.ArrayPut(
                    i, qelDoc.NewString(p.data(), static_cast<int32_t>(p.size()), false, false));
            }
            dict.DictPut(A("KeyUsage"), out);
        }
        if (spec->Type("flags") == IScriptValue::kNumber)
            dict.DictPut(A("Ff"),
                         qelDoc.NewInteger(static_cast<int32_t>(spec->Number("flags")), false));
        cert = dict;
    }
    if (seed->Type("timeStampspec") == IScriptValue::kObject) {
        std::unique_ptr<IScriptValue> spec = seed->Get("timeStampspec");
        CQelObj dict = qelDoc.NewDict(8, false);
        dict.DictPut(A("Type"), qelDoc.NewName(A("SVTimeStamp"), false));
        if (spec->Type("url") == IScriptValue::kString)
            dict.DictPut(A("URL"),
                         qelDoc.NewString(TextOfUtf8(spec->String("url")).Text(), false, false));
        if (spec->Type("flags") == IScriptValue::kNumber)
            dict.DictPut(A("Ff"),
                         qelDoc.NewInteger(static_cast<int32_t>(spec->Number("flags")), false));
        stamp = dict;
    }
    // The type is tested, not the value: an explicit false is written to /SV as well, while a
    // missing property is not.
    const bool revInfo = seed->Type("shouldAddRevInfo") == IScriptValue::kBool;

    CQelObj sv = field.DictGet(A("SV"));
    if (!IsType(sv, kDict)) {
        sv = qelDoc.NewDict(8, false);
        field.DictPut(A("SV"), sv);
    }
    // Both entries go even when the seed brings no replacement, so an import without certspec
    // clears the certificate constraint. AddRevInfo is different: it keeps its old value unless
    // the seed supplies one.
    for (const char* key : {"Cert", "TimeStamp"})
        if (sv.DictKnown(A(key))) sv.DictRemove(A(key));
    if (cert) sv.DictPut(A("Cert"), *cert);
    if (stamp) sv.DictPut(A("TimeStamp"), *stamp);
    if (revInfo) {
        sv.DictPut(A("AddRevInfo"), qelDoc.NewBoolean(seed->Bool("shouldAddRevInfo"), false));
        newer = true;
    }
    // Comes last, so a failed conversion does not change the version. The 7 is the minor version
    // of PDF 1.7.
    if (newer)
        HX_HOST_CALL(kSource,
                     HostEntry<TarvTelvorField::SetMinorVersionProc>(
                         gCoreToolHFT, TarvTelvorField::kSetMinorVersion)(qelDoc.Doc(), 7));
}
