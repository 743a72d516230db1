/*
 * Turns an encryption dictionary into a layout of named crypt filters, then encrypts and decrypts
 * the strings and streams of single objects with them. ReadCryptLayout checks the dictionary,
 * FiltersNeedingKeys lists the filters that need a key, and SetKey must supply each of those
 * before data goes through it. After that, strings take the string filter, while streams are
 * matched to a filter by their own dictionary. Reading and writing share this choice and the key
 * derivation, so what one writes the other can read.
 */
#include "ObjectCrypt.h"

#include "pdf/model/Document.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace tarv::pdf {
namespace {

// The answer may point into hold, so hold must live as long as the answer is used. A direct object
// is answered as it is and leaves hold alone.
const Object* Resolved(Document& doc, const Object* o, Object& hold) {
    if (!o) return nullptr;
    if (o->kind != Kind::Ref) return o;
    hold = doc.Resolve(*o);
    return &hold;
}

std::string NameOr(Document& doc, const Node& dict, const char* key, const char* fallback) {
    Object hold;
    const Object* o = Resolved(doc, dict.Find(key), hold);
    if (!o) return fallback;
    if (o->kind != Kind::Name) Fail(kErrSyntax, std::string("/") + key + " is not a name");
    return o->name;
}

bool IsIdentity(const std::string& name) {
    return name == "Identity";
}

bool NameIs(const Node& dict, const char* key, const char* value) {
    const Object* o = dict.Find(key);
    return o && o->kind == Kind::Name && o->name == value;
}

} // namespace

// An unknown name gives nullopt and not Identity, so ReadCryptLayout can refuse it instead of
// taking encrypted data for plain.
std::optional<CryptMethod> MethodFromName(std::string_view name) {
    if (name == "V2") return CryptMethod::RC4;
    if (name == "AESV2" || name == "AESV1") return CryptMethod::AESV2;
    if (name == "AESV3") return CryptMethod::AESV3;
    if (name == "None" || name == "Identity") return CryptMethod::Identity;
    return std::nullopt;
}

// Not an exact inverse of MethodFromName: AESV1 comes back as AESV2, and Identity as None.
const char* MethodName(CryptMethod method) {
    switch (method) {
    case CryptMethod::RC4:
        return "V2";
    case CryptMethod::AESV2:
        return "AESV2";
    case CryptMethod::AESV3:
        return "AESV3";
    case CryptMethod::Identity:
        break;
    }
    return "None";
}

CryptLayout ReadCryptLayout(Document& doc, const Object& encrypt) {
    Object hold;
    const Object* e = Resolved(doc, &encrypt, hold);
    if (!e || e->kind != Kind::Dict) Fail(kErrSyntax, "the encryption dictionary is missing");
    const Node& d = *e->node;
    CryptLayout l;
    Object vh;
    const Object* v = Resolved(doc, d.Find("V"), vh);
    // Clamped before narrowing, so a huge /V cannot wrap round to a valid version: 4294967300
    // becomes 99, not 4, and is refused below. An absent or non-integer /V counts as 0 and is
    // refused too.
    l.v = v && v->kind == Kind::Int ? static_cast<int>(std::clamp<int64_t>(v->i, -1, 99)) : 0;
    if (l.v == 1 || l.v == 2 || l.v == 3) {
        Object lh;
        const Object* len = Resolved(doc, d.Find("Length"), lh);
        // 40 bits unless /Length says otherwise, and version 1 ignores /Length. A /Length of 128
        // gives 16 bytes; 100 fails, not being whole bytes.
        l.lengthBytes = 5;
        if (l.v != 1 && len && len->kind == Kind::Int) {
            if (len->i < 40 || len->i > 128 || len->i % 8)
                Fail(kErrSyntax, "an RC4 key is 40 to 128 bits, in bytes");
            l.lengthBytes = static_cast<int>(len->i / 8);
        }
        // These versions have no named filters, so one RC4 entry under a fixed name serves strings
        // and streams, and later code needs no separate path.
        l.stmF = l.strF = kSingleFilter;
        l.methods[kSingleFilter] = CryptMethod::RC4;
        return l;
    }
    if (l.v != 4 && l.v != 5) Fail(kErrSyntax, "unknown encryption version");
    Object ch;
    if (const Object* cf = Resolved(doc, d.Find("CF"), ch)) {
        if (cf->kind != Kind::Dict) Fail(kErrSyntax, "/CF is not a dictionary");
        for (auto& [name, value] : cf->node->entries) {
            Object fh;
            const Object* f = Resolved(doc, &value, fh);
            if (!f || f->kind != Kind::Dict) Fail(kErrSyntax, "a crypt filter is not a dictionary");
            auto m = MethodFromName(NameOr(doc, *f->node, "CFM", "None"));
            if (!m) Fail(kErrSyntax, "unknown crypt filter method");
            l.methods[name] = *m;
        }
    }
    // An absent /StmF or /StrF means no encryption, while an absent /EFF stays empty so that
    // ForStream can fall back to the stream filter.
    l.stmF = NameOr(doc, d, "StmF", "Identity");
    l.strF = NameOr(doc, d, "StrF", "Identity");
    l.eff = NameOr(doc, d, "EFF", "");
    // Checked here so that a dangling name fails while the dictionary is read, not at the first
    // string or stream that uses it.
    for (const std::string* n : {&l.stmF, &l.strF, &l.eff})
        if (!n->empty() && !IsIdentity(*n) && !l.methods.count(*n))
            Fail(kErrSyntax, "a crypt filter named but not defined");
    Object mh;
    const Object* meta = Resolved(doc, d.Find("EncryptMetadata"), mh);
    // Only an explicit false turns metadata encryption off; an absent or non-boolean value leaves
    // it on.
    l.encryptMetadata = !(meta && meta->kind == Kind::Bool && !meta->b);
    return l;
}

// Names each filter once, those for streams, strings and embedded files first. With /StmF and
// /StrF both naming one AESV2 filter the answer holds a single name.
std::vector<std::string> FiltersNeedingKeys(const CryptLayout& layout) {
    std::vector<std::string> out;
    auto add = [&](const std::string& n) {
        if (IsIdentity(n) || (n.empty() && layout.v >= 4)) return;
        auto it = layout.methods.find(n);
        if (it == layout.methods.end() || it->second == CryptMethod::Identity) return;
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    };
    add(layout.stmF);
    add(layout.strF);
    add(layout.eff);
    // The other defined filters need keys as well, because a stream can name any of them through
    // /Crypt.
    for (auto& [n, m] : layout.methods)
        add(n);
    return out;
}

ObjectCrypt::ObjectCrypt(CryptLayout layout) : layout_(std::move(layout)) {
    // Reads the member, since the parameter has been moved from.
    for (auto& [name, method] : layout_.methods)
        filters_[name].method = method;
}

// The length is checked before anything is stored, so a refused key leaves the filter as it was. A
// second accepted key replaces the first.
void ObjectCrypt::SetKey(const std::string& filter, std::string_view key) {
    auto it = filters_.find(filter);
    if (it == filters_.end()) Fail(kErrParameter, "no such crypt filter");
    switch (it->second.method) {
    case CryptMethod::AESV2:
        if (key.size() != 16) Fail(kErrParameter, "an AES-128 key is 16 bytes");
        break;
    case CryptMethod::AESV3:
        if (key.size() != 32) Fail(kErrParameter, "an AES-256 key is 32 bytes");
        break;
    case CryptMethod::RC4:
        if (key.size() < 5 || key.size() > 16) Fail(kErrParameter, "an RC4 key is 5 to 16 bytes");
        break;
    case CryptMethod::Identity:
        break;
    }
    it->second.key = osutil::SecretBytes(key);
    it->second.keyed = true;
}

bool ObjectCrypt::HasKey(const std::string& filter) const {
    if (IsIdentity(filter)) return true;
    auto it = filters_.find(filter);
    return it != filters_.end() && (it->second.keyed || it->second.method == CryptMethod::Identity);
}

const ObjectCrypt::Filter& ObjectCrypt::For(const std::string& name) const {
    // Static because For answers a reference, which must outlive the call.
    static const Filter identity;
    if (IsIdentity(name) || (name.empty() && layout_.v >= 4)) return identity;
    auto it = filters_.find(name);
    if (it == filters_.end()) Fail(kErrFilter, "no such crypt filter");
    // Fails instead of passing the data through, which would hand out ciphertext as content or
    // write plain text into an encrypted document.
    if (!it->second.keyed && it->second.method != CryptMethod::Identity)
        Fail(kErrFilter, "no key for the crypt filter");
    return it->second;
}

const ObjectCrypt::Filter& ObjectCrypt::ForStream(const Node& dict) const {
    // A /Crypt first filter names the stream's own filter (default /Identity).
    const Object* f = dict.Find("Filter");
    const Object* first = nullptr;
    const Object* parms = dict.Find("DecodeParms");
    if (f && f->kind == Kind::Name) first = f;
    // Filters and parameters pair up by position: /Filter [/Crypt /FlateDecode] takes the filter
    // name from the first /DecodeParms entry. Without a parameter array there is no name, and the
    // stream stays plain.
    if (f && f->kind == Kind::Array && !f->node->items.empty()) {
        first = &f->node->items[0];
        parms = parms && parms->kind == Kind::Array && !parms->node->items.empty()
                    ? &parms->node->items[0]
                    : nullptr;
    }
    if (first && first->kind == Kind::Name && first->name == "Crypt") {
        const Object* n = parms ? DictFind(*parms, "Name") : nullptr;
        return For(n && n->kind == Kind::Name ? n->name : "Identity");
    }
    // These rules come after the /Crypt test, so a stream's own choice wins over its type.
    if (NameIs(dict, "Type", "Metadata") && !layout_.encryptMetadata) return For("Identity");
    if (NameIs(dict, "Type", "EmbeddedFile") && !layout_.eff.empty()) return For(layout_.eff);
    return For(layout_.stmF);
}

// Null means the data passes unchanged, and callers must allow for it. The direction does not
// matter for RC4, which is its own inverse; tail matters only to AES decryption. A per-object key
// is destroyed on return, so the coder cannot go on referring to it.
std::unique_ptr<StreamCoder> ObjectCrypt::Coder(bool encrypt, const Filter& f, size_t size,
                                                std::string_view tail, uint32_t num,
                                                uint16_t gen) const {
    switch (f.method) {
    case CryptMethod::Identity:
        return nullptr;
    case CryptMethod::RC4:
        return Rc4Coder(ObjectKey(f.key.View(), num, gen, false).View(), size);
    case CryptMethod::AESV2: {
        osutil::SecretBytes k = ObjectKey(f.key.View(), num, gen, true);
        return encrypt ? AesEncrypter(k.View(), size) : AesDecrypter(k.View(), size, tail);
    }
    case CryptMethod::AESV3:
        // AESV3 uses the filter's key directly, so num and gen play no part.
        return encrypt ? AesEncrypter(f.key.View(), size) : AesDecrypter(f.key.View(), size, tail);
    }
    return nullptr;
}

std::string ObjectCrypt::Apply(bool encrypt, const Filter& f, std::string_view data, uint32_t num,
                               uint16_t gen) const {
    auto coder = Coder(encrypt, f, data.size(), TailOf(data), num, gen);
    return coder ? RunCoder(*coder, data) : std::string(data);
}

std::string ObjectCrypt::DecryptString(std::string_view bytes, uint32_t num, uint16_t gen) {
    return Apply(false, For(layout_.strF), bytes, num, gen);
}
std::string ObjectCrypt::EncryptString(std::string_view bytes, uint32_t num, uint16_t gen) {
    return Apply(true, For(layout_.strF), bytes, num, gen);
}
std::unique_ptr<StreamCoder> ObjectCrypt::StreamDecrypter(size_t size, std::string_view tail,
                                                          uint32_t num, uint16_t gen,
                                                          const Node& dict) {
    return Coder(false, ForStream(dict), size, tail, num, gen);
}
std::unique_ptr<StreamCoder> ObjectCrypt::StreamEncrypter(size_t size, uint32_t num, uint16_t gen,
                                                          const Node& dict) {
    return Coder(true, ForStream(dict), size, {}, num, gen);
}

// Hashes the key, the low three bytes of num and the two of gen, low byte first, plus a fixed salt
// for AES. Object 258, generation 0 adds 02 01 00 00 00. The number must be that of the object
// holding the data, or decryption yields garbage.
osutil::SecretBytes ObjectKey(std::string_view key, uint32_t num, uint16_t gen, bool aes) {
    osutil::SecretBytes in(key);
    const uint8_t tail[9] = {static_cast<uint8_t>(num),
                             static_cast<uint8_t>(num >> 8),
                             static_cast<uint8_t>(num >> 16),
                             static_cast<uint8_t>(gen),
                             static_cast<uint8_t>(gen >> 8),
                             's',
                             'A',
                             'l',
                             'T'};
    in.Append(tail, aes ? 9 : 5);
    osutil::SecretBytes digest(EVP_MAX_MD_SIZE);
    unsigned n = 0;
    if (EVP_Digest(in.data(), in.size(), digest.data(), &n, EVP_md5(), nullptr) != 1)
        Fail(kErrFilter, "MD5 failed");
    // The object key is five bytes longer than the input key, up to MD5's 16: a 5-byte key gives
    // 10 bytes, a 16-byte key gives 16.
    digest.resize(std::min<size_t>(key.size() + 5, 16));
    return digest;
}

} // namespace tarv::pdf
