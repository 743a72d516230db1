#include "CryptDocs.h"

#include "ObjectCrypt.h"
#include "Permissions.h"
#include "sig/Sig.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvCryptDocHFT.h>

#include <openssl/rand.h>

#include <cstdlib>

namespace tarv::host::pdf {
namespace {

using namespace TarvCryptProcs;
using tarv::pdf::CryptLayout;
using tarv::pdf::ObjectCrypt;

int32_t gRc4KeyLength = 16;

template <class F> F Proc(TarvProc p) {
    return reinterpret_cast<F>(p);
}

tarv::pdf::Document& Doc(TarvPDDocRec& rec) {
    return *DocRec(rec.qel).doc;
}

// A key block of the handler, given back through its slot 12 on every path.
struct KeyBlock {
    TarvCryptHandlerRec* h;
    TarvPDDoc doc;
    char* p = nullptr;
    KeyBlock(TarvCryptHandlerRec* handler, TarvPDDoc d) : h(handler), doc(d) {}
    ~KeyBlock() {
        if (p && h->proc48) Proc<ReleaseBlockProc>(h->proc48)(doc, p);
    }
};

void ReleaseData(TarvPDDoc doc, TarvPDSecurityRec& s) {
    if (!s.securityData) return;
    if (TarvCryptHandlerRec* h = FindCryptHandler(s.handler); h && h->proc40)
        Proc<ReleaseSecurityDataProc>(h->proc40)(doc, s.securityData);
    s.securityData = nullptr;
}

TarvCallback FilterCallback(TarvCryptHandlerRec* h, int n) {
    if (!h->ext2 || h->ext2->size < sizeof(TarvCryptHandlerExt2)) return nullptr;
    return h->ext2->callbacks[n];
}

// The key of one named filter through the filter block (slots 1 and 2); empty when refused.
std::string FilterKey(TarvCryptHandlerRec* h, TarvPDDoc doc, TarvQelDoc qel,
                      const std::string& name, bool access) {
    TarvAtom atom = Host::Get().Atom(name);
    if (access) {
        TarvCallback check = FilterCallback(h, 0);
        if (!check || !TarvCallbackProc<CheckFilterAccessProc>(check)(qel, atom, nullptr, nullptr,
                                                                      nullptr, 1))
            return {};
    }
    TarvCallback get = FilterCallback(h, 1);
    if (!get) return {};
    KeyBlock key(h, doc);
    int32_t n = TarvCallbackProc<GetFilterKeyProc>(get)(qel, atom, &key.p, nullptr, 1);
    if (n <= 0 || !key.p) return {};
    return std::string(key.p, static_cast<size_t>(n));
}

// Keys for a layout: the document key (slot 13) when the handler gives one, else each filter's.
// Filters that strings or streams need must get one; others may stay without.
std::shared_ptr<ObjectCrypt> KeyedCrypt(TarvCryptHandlerRec* h, TarvPDDoc doc,
                                        const CryptLayout& layout, bool access,
                                        const TarvPDSecurityRec* set) {
    auto crypt = std::make_shared<ObjectCrypt>(layout);
    KeyBlock key(h, doc);
    int32_t length = 0, v = 0;
    if (h->proc52) Proc<GetDocumentKeyProc>(h->proc52)(doc, &key.p, &length, &v);
    std::vector<std::string> names = tarv::pdf::FiltersNeedingKeys(layout);
    if (key.p && length > 0) {
        std::string k(key.p, static_cast<size_t>(length));
        for (const std::string& n : names)
            Guard([&] { crypt->SetKey(n, k); });
        OPENSSL_cleanse(k.data(), k.size());
    } else {
        for (const std::string& n : names) {
            std::string k;
            if (set) {
                if (auto it = set->filters.find(n); it != set->filters.end())
                    k = std::string(it->second.second.View());
            }
            if (k.empty()) k = FilterKey(h, doc, PDRec(doc).qel, n, access);
            if (!k.empty()) Guard([&] { crypt->SetKey(n, k); });
            OPENSSL_cleanse(k.data(), k.size());
        }
    }
    for (const std::string* n : {&layout.stmF, &layout.strF})
        if (!crypt->HasKey(*n) && !(n->empty() && layout.v >= 4)) RaiseCode(kErrNoKey);
    return crypt;
}

std::string FilterName(tarv::pdf::Document& doc, const Object& dict) {
    const tarv::pdf::Object* f = dict.node->Find("Filter");
    Object hold = f ? doc.Resolve(*f) : Object::Null();
    return hold.kind == Kind::Name ? hold.name : std::string();
}

TarvPDSecurityRec& Active(TarvPDDocRec& rec) {
    return rec.nextSet ? rec.next : rec.current;
}

// "PDModel" 106, 107, 112 and 532.
void* GetSecurityData(TarvPDDoc d) {
    return PDRec(d).current.securityData;
}
void* GetNewSecurityData(TarvPDDoc d) {
    TarvPDDocRec& rec = PDRec(d);
    return rec.nextSet ? rec.next.securityData : nullptr;
}
TarvAtom HandlerAtom(const std::string& name) {
    return name.empty() ? kTarvNullAtom : Host::Get().Atom(name);
}
TarvAtom GetCryptHandler(TarvPDDoc d) {
    return HandlerAtom(PDRec(d).current.handler);
}
TarvAtom GetNewCryptHandler(TarvPDDoc d) {
    TarvPDDocRec& rec = PDRec(d);
    return rec.nextSet ? HandlerAtom(rec.next.handler) : kTarvNullAtom;
}

// "Qel" 240 to 242.  Setting a crypt filter changes the document's security, which a document
// may refuse (Permissions.h) until the refusal is lifted.
TarvPDDocRec& RecOfQel(TarvQelDoc q) {
    TarvPDDoc pd = DocRec(q).pd;
    if (!pd) RaiseCode(kTarvQelErrParameter);
    TarvPDDocRec& rec = PDRec(pd);
    if (PermissionRefusal(pd, TarvPerm::kDocument, TarvPerm::kChangeSecurity))
        RaiseCode(kErrSecurityLocked);
    return rec;
}
void SetCryptFilterMethod(TarvQelDoc q, TarvAtom filter, TarvAtom method) {
    TarvPDDocRec& rec = RecOfQel(q);
    std::string m = AtomText(method);
    if (!tarv::pdf::MethodFromName(m)) RaiseCode(kTarvQelErrParameter);
    rec.next.filters[AtomText(filter)].first = m;
}
// The key is taken as bytes, not as a string: the call log shows no key and reads no further
// than its length.
void SetCryptFilterKey(TarvQelDoc q, TarvAtom filter, const void* key, int32_t length) {
    if (!key || length <= 0 || length > 64) RaiseCode(kTarvQelErrParameter);
    TarvPDDocRec& rec = RecOfQel(q);
    rec.next.filters[AtomText(filter)].second =
        osutil::SecretBytes(static_cast<const char*>(key), static_cast<size_t>(length));
}
// The RC4 key length: the host configuration's "CryptRC4KeyLength" (5 to 16 bytes) when set.
int32_t GetCryptKeyLength(int32_t which) {
    if (which != 2) return 0;
    auto& config = Host::Get().Config().configuration;
    if (auto it = config.find("CryptRC4KeyLength"); it != config.end()) {
        int n = std::atoi(it->second.c_str());
        if (n >= 5 && n <= 16) return n;
    }
    return gRc4KeyLength;
}

// "CoreTool" 321: the stand-in's documents never lock their security.
int32_t SecurityChangeable(TarvPDDoc d) {
    PDRec(d);
    return 1;
}

// "CoreTool" 322: the security method, as the document properties name it.
void DescribeSecurity(TarvPDDoc d, int32_t style, TarvText text) {
    const TarvAtom handler = HandlerAtom(PDRec(d).current.handler);
    if (!text::IsText(text) || style != 3) RaiseCode(kTarvQelErrParameter);
    std::string method = "No Security";
    if (handler != kTarvNullAtom) {
        const std::string name = AtomText(handler);
        method = name == "Standard" ? "Password Security" : "Security by " + name;
    }
    text::SetUnits(text, text::FromUTF8(method));
}

void Install(Host& h) {
    using namespace TarvPDSecurity;
    h.Define<&SecurityChangeable>("CoreTool", TarvDocTool::kSecurityChangeable);
    h.Define<&DescribeSecurity>("CoreTool", TarvDocTool::kDescribeSecurity);
    h.Define<&GetSecurityData>("PDModel", kGetSecurityData);
    h.Define<&GetNewSecurityData>("PDModel", kGetNewSecurityData);
    h.Define<&GetNewCryptHandler>("PDModel", kGetNewCryptHandler);
    h.Define<&GetCryptHandler>("PDModel", kGetCryptHandler);
    h.Define<&SetCryptFilterMethod>("Qel", TarvQelCrypt::kSetCryptFilterMethod);
    h.Define<&SetCryptFilterKey>("Qel", TarvQelCrypt::kSetCryptFilterKey);
    h.Define<&GetCryptKeyLength>("Qel", TarvQelCrypt::kGetCryptKeyLength);
    gRc4KeyLength = 16;
}

const HostModule module("crypt documents", &Install);

} // namespace

TarvCryptHandlerRec* FindCryptHandler(const std::string& name) {
    for (const auto& c : sig::CryptHandlers())
        if (c.name == name) return c.handler;
    return nullptr;
}

void OpenSecurity(TarvPDDoc d) {
    TarvPDDocRec& rec = PDRec(d);
    TarvQelDocRec& q = DocRec(rec.qel);
    tarv::pdf::Document& doc = *q.doc;
    const Object* enc = doc.Trailer().node->Find("Encrypt");
    if (!enc) return;
    Object dict = Guard([&] { return doc.Resolve(*enc); });
    if (dict.kind != Kind::Dict) RaiseCode(kErrSecurityData);
    std::string name = FilterName(doc, dict);
    if (name == "Standard") {
        OpenStandardSecurity(d, dict, enc->kind == Kind::Ref ? enc->num : 0);
        return;
    }
    TarvCryptHandlerRec* h = FindCryptHandler(name);
    if (!h) RaiseCode(kErrNoCryptHandler);
    TarvQelObj encObj = enc->kind == Kind::Ref ? EncodeIndirect(q, enc->num) : Encode(&q, dict);
    if (h->proc76 && !Proc<AcceptsEncryptDictProc>(h->proc76)(d, encObj))
        RaiseCode(kErrSecurityData);
    void* sd = h->proc16 ? Proc<SecurityDataFromDictProc>(h->proc16)(d, encObj) : nullptr;
    if (!sd) RaiseCode(kErrSecurityData);
    rec.current.handler = name;
    rec.current.securityData = sd;
    void* auth = nullptr;
    int32_t granted = h->proc60 ? Proc<RequestPermissionProc>(h->proc60)(d, TarvPerm::kDocument,
                                                                         TarvPerm::kOpen, &auth)
                                : 1;
    if (auth && h->proc44) Proc<ReleaseBlockProc>(h->proc44)(d, auth);
    if (!granted) RaiseCode(kErrOpenDenied);
    CryptLayout layout = Guard([&] { return tarv::pdf::ReadCryptLayout(doc, dict); });
    auto crypt = KeyedCrypt(h, d, layout, true, nullptr);
    doc.Crypt().SetHandler(std::move(crypt));
    if (enc->kind == Kind::Ref) doc.Crypt().Exempt(enc->num);
    doc.DropLoaded();
}

int32_t PermissionStatus(TarvPDDoc d, int32_t object, int32_t operation) {
    TarvPDSecurityRec& s = Active(PDRec(d));
    if (s.handler.empty()) return 0;
    TarvCryptHandlerRec* h = FindCryptHandler(s.handler);
    if (!h || !h->proc56) return 0;
    return Proc<CheckPermissionProc>(h->proc56)(d, object, operation, nullptr);
}

std::string ShowDocumentSecurity(TarvPDDoc d) {
    TarvPDSecurityRec& s = Active(PDRec(d));
    if (s.handler.empty() || s.handler == "Standard") return s.handler;
    TarvCryptHandlerRec* h = FindCryptHandler(s.handler);
    if (h && h->proc64) Proc<ShowSecurityDataProc>(h->proc64)(d);
    return s.handler;
}

std::string DocumentStatusText(TarvPDDoc d) {
    TarvPDSecurityRec& s = Active(PDRec(d));
    if (s.handler.empty() || s.handler == "Standard") return {};
    TarvCryptHandlerRec* h = FindCryptHandler(s.handler);
    if (!h || !h->proc96) return {};
    TarvText t = Proc<GetStatusTextProc>(h->proc96)(d, 2);
    if (!t) return {};
    std::string shown = text::ToUTF8(text::Units(t));
    text::DestroyText(t);
    return shown;
}

std::vector<int16_t> PendingPermissionTable(TarvPDDoc d) {
    TarvPDDocRec& rec = PDRec(d);
    if (!rec.nextSet || rec.next.handler.empty() || rec.next.standard) return {};
    TarvCryptHandlerRec* h = FindCryptHandler(rec.next.handler);
    if (!h || !h->proc84) return {};
    constexpr int16_t kUnfilled = -1;
    std::vector<int16_t> table(kPermissionObjects * kPermissionOperations, kUnfilled);
    int32_t version = 0;
    Proc<FillPermissionTableProc>(h->proc84)(d, table.data(), &version);
    size_t unfilled = 0;
    for (int16_t cell : table) {
        if (cell == kUnfilled)
            ++unfilled;
        else if (cell != 0 && cell != 1)
            RaiseCode(kErrPermissionTable);
    }
    if (unfilled == table.size()) return {};
    if (unfilled) RaiseCode(kErrPermissionTable);
    return table;
}

bool ChangeDocumentSecurity(TarvPDDoc d, const std::string& method) {
    TarvPDDocRec& rec = PDRec(d);
    if (method.empty() || method == "none") {
        SetNewSecurity(d, "", nullptr);
        return true;
    }
    TarvCryptHandlerRec* h = FindCryptHandler(method);
    if (!h) RaiseCode(kErrNoCryptHandler);
    if (!h->proc24) return false;
    // Keys another handler put for the next save are not this handler's.
    if (!rec.nextSet || rec.next.handler != method) rec.next.filters.clear();
    void* sd = nullptr;
    if (Proc<ChangeSecurityProc>(h->proc24)(d, nullptr, &sd) != 1 || !sd) return false;
    SetNewSecurity(d, method, sd);
    return true;
}

void SetNewSecurity(TarvPDDoc d, const std::string& handler, void* securityData) {
    TarvPDDocRec& rec = PDRec(d);
    if (rec.nextSet && rec.next.securityData != securityData) ReleaseData(d, rec.next);
    rec.next.handler = handler;
    rec.next.securityData = securityData;
    rec.nextSet = true;
    Doc(rec).SetDirty(true);
}

bool PrepareSecuritySave(TarvPDDoc d) {
    TarvPDDocRec& rec = PDRec(d);
    if (!rec.nextSet) return false;
    TarvQelDocRec& q = DocRec(rec.qel);
    tarv::pdf::Document& doc = *q.doc;
    Object& trailer = doc.Trailer();
    const Object* old = trailer.node->Find("Encrypt");
    uint32_t oldNum = old && old->kind == Kind::Ref ? old->num : 0;
    if (rec.next.handler.empty()) {
        trailer.node->Remove("Encrypt");
        doc.Touch(tarv::pdf::kTrailerOwner);
        doc.Crypt().SetWriter(nullptr, 0);
        return true;
    }
    if (rec.next.standard) {
        PrepareStandardSave(d, *rec.next.standard, oldNum);
        return true;
    }
    TarvCryptHandlerRec* h = FindCryptHandler(rec.next.handler);
    if (!h || !h->proc32) RaiseCode(kErrNoCryptHandler);
    Object dict = Object::Dict();
    dict.node->Put("Filter", Object::Name(rec.next.handler));
    const bool replacing = oldNum && doc.Exists(oldNum);
    Object previous = replacing ? doc.Get(oldNum) : Object();
    uint32_t num = Guard([&] {
        if (replacing) {
            doc.Replace(oldNum, dict);
            return oldNum;
        }
        return doc.Add(dict);
    });
    dict = doc.Get(num);
    try {
        Proc<WriteEncryptDictProc>(h->proc32)(d, EncodeIndirect(q, num));
    } catch (...) {
        // The handler refused (it raises): the document keeps the dictionary it had.
        if (replacing)
            doc.Replace(oldNum, previous);
        else
            doc.Free(num);
        throw;
    }
    Guard([&] {
        tarv::pdf::Node& n = *dict.node;
        const Object* cf = n.Find("CF");
        if (cf && cf->kind == Kind::Dict) {
            bool aes256 = false;
            for (auto& [k, f] : cf->node->entries)
                if (const Object* m = tarv::pdf::DictFind(f, "CFM");
                    m && m->kind == Kind::Name && m->name == "AESV3")
                    aes256 = true;
            n.Put("V", Object::Int(aes256 ? 5 : 4));
            n.Put("Length", Object::Int(aes256 ? 256 : 128));
        } else {
            KeyBlock key(h, d);
            int32_t length = 0, v = 0;
            if (h->proc52) Proc<GetDocumentKeyProc>(h->proc52)(d, &key.p, &length, &v);
            if (!key.p || length < 5 || length > 16) RaiseCode(kErrNoKey);
            n.Put("V", Object::Int(v >= 1 && v <= 3 ? v : 2));
            n.Put("Length", Object::Int(int64_t(length) * 8));
        }
        doc.Touch(num);
    });
    CryptLayout layout = Guard([&] { return tarv::pdf::ReadCryptLayout(doc, dict); });
    auto crypt = KeyedCrypt(h, d, layout, false, &rec.next);
    trailer.node->Put("Encrypt", Object::Ref(num, 0));
    if (!trailer.node->Find("ID")) {
        unsigned char id[16];
        if (RAND_bytes(id, sizeof id) != 1) RaiseCode(kErrNoKey);
        Object ids = Object::Array();
        for (int k = 0; k < 2; ++k)
            ids.Items().push_back(
                Object::String(std::string(reinterpret_cast<char*>(id), 16), true));
        trailer.node->Put("ID", ids);
    }
    doc.Touch(tarv::pdf::kTrailerOwner);
    doc.Crypt().SetWriter(std::move(crypt), num);
    return true;
}

void SecuritySaved(TarvPDDoc d) {
    TarvPDDocRec& rec = PDRec(d);
    if (!rec.nextSet) return;
    if (rec.current.securityData != rec.next.securityData) ReleaseData(d, rec.current);
    rec.current = std::move(rec.next);
    rec.next = TarvPDSecurityRec{};
    rec.nextSet = false;
}

void ReleaseSecurity(TarvPDDoc d) {
    TarvPDDocRec& rec = PDRec(d);
    if (rec.next.securityData != rec.current.securityData) ReleaseData(d, rec.next);
    ReleaseData(d, rec.current);
    rec.nextSet = false;
}

void SetRc4KeyLength(int32_t bytes) {
    gRc4KeyLength = bytes;
}

} // namespace tarv::host::pdf
