/*
 * Turns certificate security settings between three forms: an encryption dictionary, a parameter
 * cabinet, and an object holding an optional default filter plus named filters. The constructors
 * read the first two forms and reject malformed input, while FillEncryptDict and WriteBatchParams
 * write them back. Key derivation hashes a recipient list's seed with its envelopes, so the
 * envelope bytes and their order must be the same when a document is written and when it is read.
 * InstallCryptFilterKeys hands the keys of the named filters to the host. The settings display
 * goes through a view function that has to be registered first.
 */
#include "RizOre/CSecurityData.h"

#include "CQelDoc.h"
#include "Errors.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "StructBuilderCab.h"

#include "StringTable.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <TarvCryptDocHFT.h>

#include <string>
#include <vector>
#include <HxUtil/SecretBlob.h>

namespace {

constexpr uint16_t kErrEncryptSubFilterNoMatch = 2166;
constexpr uint16_t kErrEncryptDictCorrupt = 2167;
constexpr uint16_t kErrContextParsingEncryptDict = 1997;
constexpr uint16_t kErrRecipientsRequired = 479; // "IDS_ERR_SP_RECIPIENTS_REQUIRED"
// Values of /R. FillEncryptDict puts the first into each dictionary it fills; the second is only
// compared on reading, where it helps to set the legacy mark.
constexpr int32_t kWrittenR = 131103; // 0x2001F
constexpr int32_t kLegacyR = 131076;  // 0x20004
// Caps the numbered envelopes read from a parameter cabinet: keys "0" to "198".
constexpr int kMaxEnvelopes = 199;

// Marked noreturn so that functions such as ReadCryptFilterMethod may end with it and need no
// return value. It also reports bad parameter cabinets, not just bad dictionaries.
[[noreturn]] void Corrupt(int line) {
    throw general_error(kErrEncryptDictCorrupt, "CSecurityData", line);
}

TarvAtom A(const char* name) {
    return QelAtom(name);
}

// Type numbers as this code uses them: 1 integer, 3 boolean, 4 name, 5 string, 6 dictionary, 7
// array. Each is tested before the matching getter is called.
bool IsName(const CQelObj& o) {
    return o.GetType() == 4;
}

CQelObj RequireQelDict(const CQelObj& o) {
    if (o.GetType() != 6) Corrupt(__LINE__);
    return o;
}

TarvAtom RequireQelName(const CQelObj& o) {
    if (!IsName(o)) Corrupt(__LINE__);
    return o.GetName();
}

// /Length in bytes: at least 40 bits and whole bytes; the default when absent.
int32_t ReadKeyLength(const CQelObj& dict, int32_t def) {
    // The default is in bytes already and is returned unchecked, while a stored value is in bits:
    // 128 gives 16, and 100 is refused because it is not a whole number of bytes.
    if (!dict.DictKnown(A("Length"))) return def;
    CQelObj len = dict.DictGet(A("Length"));
    if (len.GetType() != 1) Corrupt(__LINE__);
    int32_t bits = len.GetInt();
    if (bits < 40 || bits % 8) Corrupt(__LINE__);
    return bits / 8;
}

// The key length a method takes: AES keys are fixed, RC4 keys come from /Length.
int32_t MethodKeyLength(int32_t algorithm, int32_t fromLength) {
    if (algorithm == kAlgorithmAES128) return 16;
    if (algorithm == kAlgorithmAES256) return 32;
    // 5 to 16 bytes is 40 to 128 bits. ReadKeyLength sets no upper limit, so a /Length of 256
    // passes there and is stopped here unless the method is AES.
    if (fromLength < 5 || fromLength > 16) Corrupt(__LINE__);
    return fromLength;
}

int32_t ReadCryptFilterMethod(const CQelObj& dict) {
    TarvAtom cfm = RequireQelName(dict.DictGet(A("CFM")));
    if (cfm == A("V2")) return kAlgorithmRC4;
    if (cfm == A("AESV2") || cfm == A("AESV1")) return kAlgorithmAES128;
    if (cfm == A("AESV3")) return kAlgorithmAES256;
    Corrupt(__LINE__);
}

RecipientList ReadRecipientsArray(const CQelObj& array) {
    // An empty array is refused too: without an envelope there is nobody who could open the
    // document.
    if (array.GetType() != 7 || array.ArrayLength() < 1) Corrupt(__LINE__);
    std::vector<HxUtil::CMemBlob> envelopes;
    for (int32_t k = 0; k < array.ArrayLength(); ++k) {
        CQelObj s = array.ArrayGet(k);
        if (s.GetType() != 5) Corrupt(__LINE__);
        envelopes.push_back(s.GetBytes());
    }
    try {
        return RecipientList::FromEnvelopes(envelopes);
    } catch (const general_error&) {
        // Passes on unchanged, so that a specific error number is not replaced by the general
        // corrupt-dictionary one below.
        throw;
    } catch (const HxUtil::CErr&) {
        Corrupt(__LINE__);
    }
}

// Collects what the enumeration finds. The constructor takes the results over only after the whole
// enumeration has succeeded, so a half-read /CF never reaches the object.
struct EnumClient {
    std::unique_ptr<DefaultCryptFilterData> defaultFilter;
    std::map<TarvAtom, CryptFilterData> filters;
    bool failed = false;
};

void ReadCryptFilter(const CQelObj& key, const CQelObj& value, EnumClient& c) {
    TarvAtom name = RequireQelName(key);
    CQelObj dict = RequireQelDict(value);
    int32_t algorithm = ReadCryptFilterMethod(dict);
    // /Length is checked for AES as well, so a malformed one rejects the filter even though
    // MethodKeyLength then ignores its value: AESV3 gives 32 bytes whatever valid length is
    // stored.
    int32_t length = MethodKeyLength(algorithm, ReadKeyLength(dict, 16));
    // The default filter differs from the named ones in layout: its /Recipients is an array of
    // envelopes and it may carry /EncryptMetadata, which counts as true when absent. A named
    // filter has one envelope, stored directly as a string.
    if (name == A("DefaultCryptFilter")) {
        bool meta = true;
        if (dict.DictKnown(A("EncryptMetadata"))) {
            CQelObj m = dict.DictGet(A("EncryptMetadata"));
            if (m.GetType() != 3) Corrupt(__LINE__);
            meta = m.GetBool();
        }
        auto f = std::make_unique<DefaultCryptFilterData>(2, algorithm, length, meta, false);
        f->recipients = ReadRecipientsArray(dict.DictGet(A("Recipients")));
        c.defaultFilter = std::move(f);
        return;
    }
    CQelObj r = dict.DictGet(A("Recipients"));
    if (r.GetType() != 5) Corrupt(__LINE__);
    RecipientList list = [&] {
        try {
            return RecipientList::FromEnvelope(r.GetBytes());
        } catch (const HxUtil::CErr&) {
            Corrupt(__LINE__);
        }
    }();
    c.filters.insert_or_assign(name, CryptFilterData(list, algorithm, length));
}

// Called by the host through a C interface, so no exception may leave it. A failure is kept in the
// client's failed flag, and the constructor raises the error once the enumeration is over.
extern "C" TarvBool32 EnumCryptFilter(TarvQelObj key, TarvQelObj value, void* data) {
    auto& c = *static_cast<EnumClient*>(data);
    try {
        ReadCryptFilter(CQelObj(key), CQelObj(value), c);
        return 1;
    } catch (...) {
        c.failed = true;
        return 0;
    }
}

CQelObj Name(const CQelDoc& doc, const char* name) {
    return doc.NewName(A(name), false);
}

// Envelopes keep the order of the vector, since ReadRecipientsArray takes them in array order and
// DigestKey hashes them in that order. A changed order would give another key.
void WriteRecipientsArray(const std::vector<HxUtil::CMemBlob>& envelopes, const CQelDoc& doc,
                        CQelObj& dict) {
    CQelObj array = doc.NewArray(static_cast<int32_t>(envelopes.size()), false);
    int32_t k = 0;
    for (const auto& der : envelopes)
        array.ArrayInsert(k++, doc.NewString(der, false, false));
    dict.DictPut(A("Recipients"), array);
}

// Hashes the seed, then each envelope in order, then four 0xFF bytes if marker is set, and cuts
// the digest to keyLength. A 16-byte key is the first 16 of SHA-1's 20 bytes; a 32-byte key is the
// whole SHA-256 digest. Any change to the order or the inputs makes existing documents unreadable.
HxCrypt::CSecData DigestKey(const HxCrypt::CSecData& seed,
                            const std::vector<HxUtil::CMemBlob>& envelopes, bool marker,
                            int32_t keyLength) {
    using namespace HxCrypt;
    CDigestContext d{CAlgorithmID(COID(keyLength <= 16 ? OIDRow::kSha1 : OIDRow::kSha256))};
    HxUtil::CMemBlob plainSeed = seed.getData();
    d.update(plainSeed);
    // The unprotected copy of the seed is wiped as soon as it has been hashed; the digest is
    // treated the same way below.
    HxUtil::DropSecret(plainSeed);
    for (const auto& e : envelopes)
        d.update(e);
    if (marker) d.updateUInt32(0xFFFFFFFFu);
    HxUtil::CMemBlob digest = d.final();
    // Limits the copy to the digest's size, so a keyLength above 32 gives a shorter key and no
    // read past the end.
    uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(keyLength), digest.Size());
    CSecData key(digest.Data(), n);
    HxUtil::DropSecret(digest);
    return key;
}

void ReadDefaultFilterFromParams(const CHxCab& params, int32_t version, CSecurityData& sd) {
    int32_t v = params.GetInt("V", 0);
    int32_t bits = params.GetInt("Length", 0);
    // A missing V or Length reads as 0 and so fails here: this function accepts only a complete
    // default filter.
    if (v < 1 || bits < 40 || bits % 8) Corrupt(__LINE__);
    int32_t algorithm = params.GetInt("EncryptionAlgorithm", 1);
    auto f = std::make_unique<DefaultCryptFilterData>(
        v, algorithm,
        algorithm == kAlgorithmRC4 ? MethodKeyLength(algorithm, bits / 8)
                                   : MethodKeyLength(algorithm, 16),
        params.GetBool("EncryptMetaData", true), true);
    // Version 0 also covers a cabinet that has no BatchParamsVersion key.
    if (version == 0) sd.legacy = true;
    // Recipients come as numbered envelopes or as a structure, and the envelopes win if both are
    // there. With neither, the list stays empty, which RequireEnvelopes refuses later. The key's
    // spelling must match the one WriteBatchParams uses.
    if (params.HasKey("RecipientGoupCount")) {
        std::vector<HxUtil::CMemBlob> envelopes;
        // The stored count is not used: reading ends at the first missing number. Keys 0, 1 and 3
        // give two envelopes.
        for (int k = 0; k < kMaxEnvelopes && params.HasKey(std::to_string(k).c_str()); ++k)
            envelopes.push_back(params.GetBinary(std::to_string(k).c_str()));
        f->recipients = RecipientList::FromEnvelopes(envelopes);
    } else if (params.HasKey("RecipientList")) {
        CHxCab structure = params.GetCab("RecipientList");
        HxCabStructure::Parser parser(&structure);
        StructureParser::CSequence seq;
        StructureParser::CMap map;
        parser.ParseSequence(seq);
        parser.ParseMap(map);
        f->recipients = RecipientList::FromStructure(seq, map);
    }
    sd.defaultFilter = std::move(f);
}

RecipientList StructureFromCab(const CHxCab& cab) {
    // Works on a local copy because the parser takes a pointer to a cabinet it may modify, and the
    // caller's is const.
    CHxCab structure = cab;
    HxCabStructure::Parser parser(&structure);
    StructureParser::CSequence seq;
    StructureParser::CMap map;
    parser.ParseSequence(seq);
    parser.ParseMap(map);
    return RecipientList::FromStructure(seq, map);
}

// The structure of a list as a cabinet the caller owns.
TarvCab StructureCab(RecipientList& list) {
    HxCabStructure::Builder builder;
    return HxCabStructure::TakeCabinet(list.ToStructure(builder));
}

} // namespace

// Key length in bytes for newly made filters: fixed for AES, asked from the host for RC4, and 0
// for an unknown algorithm. ShowSecuritySettings relies on that 0 to tell that there is no length
// of its own.
int32_t KeyLengthForAlgorithm(int32_t algorithm) {
    if (algorithm == kAlgorithmAES128) return 16;
    if (algorithm == kAlgorithmAES256) return 32;
    if (algorithm != kAlgorithmRC4) return 0;
    return HX_HOST_CALL("CSecurityData", HostEntry<TarvQelCrypt::GetCryptKeyLengthProc>(
                                             gQelHFT, TarvQelCrypt::kGetCryptKeyLength)(2));
}

const char* CryptFilterMethodName(int32_t algorithm) {
    return algorithm == kAlgorithmRC4 ? "V2" : algorithm == kAlgorithmAES256 ? "AESV3" : "AESV2";
}

// This constructor and the next make filters for new encryption: V is 2 and the key length follows
// from the algorithm. The third takes stored values as they are, so its callers check them first.
DefaultCryptFilterData::DefaultCryptFilterData(bool meta, int32_t alg)
    : v(2), algorithm(alg), keyLength(KeyLengthForAlgorithm(alg)), encryptMetadata(meta),
      createdForEncryption(true) {}
DefaultCryptFilterData::DefaultCryptFilterData(const RecipientList& list, bool meta, int32_t alg)
    : recipients(list), v(2), algorithm(alg), keyLength(KeyLengthForAlgorithm(alg)),
      encryptMetadata(meta), createdForEncryption(true) {}
DefaultCryptFilterData::DefaultCryptFilterData(int32_t v_, int32_t alg, int32_t len, bool meta,
                                               bool created)
    : v(v_), algorithm(alg), keyLength(len), encryptMetadata(meta), createdForEncryption(created) {}

CryptFilterData::CryptFilterData(int32_t alg)
    : algorithm(alg), keyLength(KeyLengthForAlgorithm(alg)) {}
CryptFilterData::CryptFilterData(int32_t alg, int32_t len) : algorithm(alg), keyLength(len) {}
CryptFilterData::CryptFilterData(const RecipientList& list, int32_t alg, int32_t len)
    : recipients(list), algorithm(alg), keyLength(len) {}

// Reads either of two layouts, chosen by whether /Recipients stands at the top level and not by
// /SubFilter. With it, there is a single RC4 default filter; without it, the filters are gathered
// from /CF.
CSecurityData::CSecurityData(const CQelObj& encryptDict) {
    try {
        CQelObj d = RequireQelDict(encryptDict);
        TarvAtom filter = RequireQelName(d.DictGet(A("Filter")));
        TarvAtom sub = RequireQelName(d.DictGet(A("SubFilter")));
        if (sub != A("orvq.pkcs7.s4") && sub != A("orvq.pkcs7.s5"))
            throw general_error(kErrEncryptSubFilterNoMatch, "CSecurityData", __LINE__);
        CQelObj r = d.DictGet(A("R"));
        // Legacy needs all three: an integer /R, this filter name and exactly kLegacyR. A
        // different /R is no error; it just leaves the mark unset.
        if (r.GetType() == 1 && filter == A("Orvane.Qvkline") && r.GetInt() == kLegacyR)
            legacy = true;
        if (d.DictKnown(A("Recipients"))) {
            CQelObj v = d.DictGet(A("V"));
            if (v.GetType() != 1 || v.GetInt() < 1 || v.GetInt() > 3) Corrupt(__LINE__);
            // V 1 means 5 bytes (40 bits) whatever /Length says. V 2 and 3 read /Length, with 5
            // bytes as the default: 128 gives 16.
            int32_t length = v.GetInt() == 1 ? 5 : MethodKeyLength(0, ReadKeyLength(d, 5));
            auto f = std::make_unique<DefaultCryptFilterData>(v.GetInt(), kAlgorithmRC4, length,
                                                              true, false);
            f->recipients = ReadRecipientsArray(d.DictGet(A("Recipients")));
            defaultFilter = std::move(f);
        } else {
            CQelObj cf = RequireQelDict(d.DictGet(A("CF")));
            EnumClient client;
            TarvCallback cb = HX_HOST_CALL(
                "CSecurityData", HostCallback(reinterpret_cast<TarvProc>(&EnumCryptFilter)));
            try {
                HX_HOST_CALL("CSecurityData", HostEntry<TarvQel::EnumProc>(gQelHFT, TarvQel::kEnum)(
                                                  cf.Value(), cb, &client));
            } catch (...) {
                // The callback must be destroyed on this path as well as on the normal one below,
                // or each failed enumeration would leave one behind.
                HX_HOST_CALL("CSecurityData", (HostDestroyCallback(cb), 0));
                throw;
            }
            HX_HOST_CALL("CSecurityData", (HostDestroyCallback(cb), 0));
            // Checked only after the callback is gone, so that throwing here leaks nothing.
            if (client.failed) Corrupt(__LINE__);
            filters.swap(client.filters);
            // Stays null when /CF has no DefaultCryptFilter entry; the object then has named
            // filters only.
            defaultFilter = std::move(client.defaultFilter);
        }
    } catch (const HxUtil::CErr& cause) {
        defaultFilter.reset();
        filters.clear();
        // Wraps the error so that the caller learns that reading the encryption dictionary failed,
        // with the precise reason kept as the cause.
        general_error e(kErrContextParsingEncryptDict, "CSecurityData", __LINE__);
        e.SetCause(cause);
        throw e;
    }
}

CSecurityData::CSecurityData(const CHxCab& params) {
    int32_t version = params.GetInt("BatchParamsVersion", 0);
    if (version < 0 || version > 2) Corrupt(__LINE__);
    // Versions 0 and 1 must describe a default filter, so a missing V is an error there. Version 2
    // may leave it out and carry only /CF.
    if (version < 2 || params.HasKey("V")) ReadDefaultFilterFromParams(params, version, *this);
    if (params.HasKey("CF")) {
        CHxCab cf = params.GetCab("CF");
        for (int32_t k = 0; k < cf.NumKeys(); ++k) {
            std::string name = cf.GetKeyAt(k);
            CHxCab sub = cf.GetCab(name.c_str());
            int32_t algorithm = sub.GetInt("EncryptionAlgorithm", 0);
            // The stored length is in bits and matters for RC4 only: the default 128 gives 16
            // bytes. For AES, MethodKeyLength ignores the 16 passed to it.
            int32_t length = algorithm == kAlgorithmRC4
                                 ? MethodKeyLength(algorithm, sub.GetInt("Length", 128) / 8)
                                 : MethodKeyLength(algorithm, 16);
            CryptFilterData f(algorithm, length);
            // The recipient structure is preferred; the ready envelope under P7 is used only when
            // there is none. WriteBatchParams writes at most one of the two.
            if (sub.HasKey("Recipients"))
                f.recipients = StructureFromCab(sub.GetCab("Recipients"));
            else if (sub.HasKey("P7"))
                f.recipients = RecipientList::FromEnvelope(sub.GetBinary("P7"));
            filters.insert_or_assign(A(name.c_str()), f);
        }
    }
    // Settings without any filter would encrypt nothing, so they are refused.
    if (!defaultFilter && filters.empty()) Corrupt(__LINE__);
}

// Makes an object that carries permissions only. It has no filter, so DefaultFilterKey and
// FillEncryptDict both throw on it. Only the low eight bits of the value are used.
CSecurityData::CSecurityData(DocumentPermissionBits bits) : permissionsOverride(true) {
    overridePermissions.PermissionsFromCode(static_cast<uint8_t>(bits.bits));
}

CSecurityData::CSecurityData(std::unique_ptr<DefaultCryptFilterData> filter)
    : defaultFilter(std::move(filter)) {}

CSecurityData::CSecurityData(TarvAtom name, const CryptFilterData& filter) {
    filters.insert_or_assign(name, filter);
}

// The default filter is held by a unique pointer and is therefore cloned, so that a change to one
// object does not show in the other. A new member must be added here and in operator= alike.
CSecurityData::CSecurityData(const CSecurityData& o)
    : defaultFilter(o.defaultFilter ? std::make_unique<DefaultCryptFilterData>(*o.defaultFilter)
                                    : nullptr),
      filters(o.filters), openingHandler(o.openingHandler), legacy(o.legacy),
      permissionsOverride(o.permissionsOverride), overridePermissions(o.overridePermissions) {}

CSecurityData& CSecurityData::operator=(const CSecurityData& o) {
    if (this == &o) return *this;
    defaultFilter =
        o.defaultFilter ? std::make_unique<DefaultCryptFilterData>(*o.defaultFilter) : nullptr;
    filters = o.filters;
    openingHandler = o.openingHandler;
    legacy = o.legacy;
    permissionsOverride = o.permissionsOverride;
    overridePermissions = o.overridePermissions;
    return *this;
}

CSecurityData::~CSecurityData() = default;

// With a default filter, its list must have an envelope; without one, there must be at least one
// named filter. In both cases each named filter needs a non-empty envelope of its own.
void CSecurityData::RequireEnvelopes() {
    bool missing = defaultFilter ? defaultFilter->recipients.GetEnvelopes().empty() : filters.empty();
    for (auto& [name, filter] : filters)
        missing = missing || filter.recipients.GetEnvelope().Size() == 0;
    if (missing) throw general_error(kErrRecipientsRequired, "CSecurityData", __LINE__);
}

// Fills a dictionary that may hold entries from earlier settings, so each layout also removes the
// keys that belong to the other.
void CSecurityData::FillEncryptDict(TarvPDDoc, const CQelObj& dictIn) {
    // A document asked to be secured is never written in the clear (or under a key nobody
    // holds): nothing is written unless every filter has an envelope.
    RequireEnvelopes();
    std::vector<HxUtil::CMemBlob> envelopes;
    if (defaultFilter) envelopes = defaultFilter->recipients.GetEnvelopes();
    CQelObj dict = dictIn;
    CQelDoc doc(dict);
    dict.DictPut(A("R"), doc.NewInteger(kWrittenR, false));
    // The simple layout can express only RC4 with encrypted metadata and no named filters. AES,
    // clear metadata or a single named filter forces the crypt filter layout.
    bool s4 = defaultFilter && defaultFilter->encryptMetadata &&
              defaultFilter->algorithm == kAlgorithmRC4 && filters.empty();
    if (s4) {
        dict.DictPut(A("SubFilter"), Name(doc, "orvq.pkcs7.s4"));
        WriteRecipientsArray(envelopes, doc, dict);
        for (const char* k : {"CF", "StmF", "StrF", "EFF"})
            if (dict.DictKnown(A(k))) dict.DictRemove(A(k));
        return;
    }
    dict.DictPut(A("SubFilter"), Name(doc, "orvq.pkcs7.s5"));
    // The reading constructor takes the simple layout whenever it sees a top-level /Recipients, so
    // a leftover one would make it ignore the /CF written below.
    if (dict.DictKnown(A("Recipients"))) dict.DictRemove(A("Recipients"));
    CQelObj cf = doc.NewDict(4, false);
    if (!defaultFilter) {
        // Without a default filter, ordinary streams and strings stay unencrypted, and only data
        // assigned to a named filter is protected.
        dict.DictPut(A("StmF"), Name(doc, "Identity"));
        dict.DictPut(A("StrF"), Name(doc, "Identity"));
    } else {
        dict.DictPut(A("StmF"), Name(doc, "DefaultCryptFilter"));
        dict.DictPut(A("StrF"), Name(doc, "DefaultCryptFilter"));
        CQelObj f = doc.NewDict(4, false);
        f.DictPut(A("CFM"), Name(doc, CryptFilterMethodName(defaultFilter->algorithm)));
        // Written only when false, since ReadCryptFilter takes an absent entry as true.
        if (!defaultFilter->encryptMetadata)
            f.DictPut(A("EncryptMetadata"), doc.NewBoolean(false, false));
        // The object keeps bytes and the dictionary bits: 16 becomes 128, which ReadKeyLength
        // divides by 8 again.
        f.DictPut(A("Length"), doc.NewInteger(defaultFilter->keyLength * 8, false));
        WriteRecipientsArray(envelopes, doc, f);
        cf.DictPut(A("DefaultCryptFilter"), f);
    }
    for (auto& [name, filter] : filters) {
        CQelObj f = doc.NewDict(4, false);
        f.DictPut(A("CFM"), Name(doc, CryptFilterMethodName(filter.algorithm)));
        f.DictPut(A("Length"), doc.NewInteger(filter.keyLength * 8, false));
        f.DictPut(A("Recipients"), doc.NewString(filter.recipients.GetEnvelope(), false, false));
        f.DictPut(A("AuthEvent"), Name(doc, "EFOpen"));
        cf.DictPut(name, f);
    }
    dict.DictPut(A("CF"), cf);
    // /EFF may name DefEmbeddedFile only if that filter is in /CF; otherwise an old entry is taken
    // out, as it would point to nothing.
    if (filters.count(A("DefEmbeddedFile")))
        dict.DictPut(A("EFF"), Name(doc, "DefEmbeddedFile"));
    else if (dict.DictKnown(A("EFF")))
        dict.DictRemove(A("EFF"));
}

// Writes what the cabinet constructor reads. The version ends as 1 for a default filter whose
// recipients are stored as a structure, and as 2 when envelopes are stored instead. Named filters
// always raise it to 2, because /CF may then stand without V.
void CSecurityData::WriteBatchParams(CHxCab& params) {
    int32_t version = 1;
    if (defaultFilter) {
        version = 2;
        RecipientList& list = defaultFilter->recipients;
        if (list.HasRecipients()) {
            // The structure can be written only if all recipients are identified. Otherwise the
            // finished envelopes are stored under "0", "1" and so on, without gaps, because
            // reading stops at the first missing number.
            if (list.AllRecipientsIdentified()) {
                params.PutCab("RecipientList", StructureCab(list));
                version = 1;
            } else {
                std::vector<HxUtil::CMemBlob> envelopes = list.GetEnvelopes();
                for (size_t k = 0; k < envelopes.size(); ++k)
                    params.PutBinary(std::to_string(k).c_str(), envelopes[k]);
                params.PutInt("RecipientGoupCount", static_cast<int32_t>(envelopes.size()));
            }
        }
        params.PutInt("V", defaultFilter->v);
        params.PutInt("Length", defaultFilter->keyLength * 8);
        params.PutBool("EncryptMetaData", defaultFilter->encryptMetadata);
        params.PutInt("EncryptionAlgorithm", defaultFilter->algorithm);
    }
    if (!filters.empty()) {
        CHxCab cf;
        for (auto& [name, filter] : filters) {
            CHxCab sub;
            sub.PutInt("Length", filter.keyLength * 8);
            sub.PutInt("EncryptionAlgorithm", filter.algorithm);
            if (filter.recipients.HasRecipients()) {
                if (filter.recipients.AllRecipientsIdentified())
                    sub.PutCab("Recipients", StructureCab(filter.recipients));
                else
                    sub.PutBinary("P7", filter.recipients.GetEnvelope());
            }
            // Cabinet keys are text, so the filter's atom is turned into its string here; the
            // constructor makes an atom of it again.
            const char* n = HX_HOST_CALL(
                "CSecurityData",
                HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(name));
            cf.PutCab(n, sub.Handover());
        }
        params.PutCab("CF", cf.Handover());
        version = 2;
    }
    params.PutInt("BatchParamsVersion", version);
}

// Throws when there is no default filter. The metadata marker enters the hash exactly when
// metadata is left in the clear, so changing that setting changes the key too.
HxCrypt::CSecData CSecurityData::DefaultFilterKey() {
    if (!defaultFilter) throw HxUtil::CErr("CSecurityData", __LINE__);
    RecipientList& list = defaultFilter->recipients;
    HxCrypt::CSecData seed = list.GetSeed();
    return DigestKey(seed, list.GetEnvelopes(), !defaultFilter->encryptMetadata,
                     defaultFilter->keyLength);
}

HxCrypt::CSecData CSecurityData::CryptFilterKey(CryptFilterData& filter) {
    HxCrypt::CSecData seed = filter.recipients.GetSeed();
    // A named filter hashes its single envelope and never the marker, as it has no metadata
    // setting.
    return DigestKey(seed, {filter.recipients.GetEnvelope()}, false, filter.keyLength);
}

void CSecurityData::InstallCryptFilterKeys(TarvPDDoc doc) {
    TarvQelDoc qel = HX_HOST_CALL("CSecurityData", HostEntry<TarvPDModel::GetQelDocProc>(
                                                       gPDModelHFT, TarvPDModel::kGetQelDoc)(doc));
    for (auto& [name, filter] : filters) {
        // A filter whose recipient list has not been opened is skipped without an error, so one
        // that this user cannot open does not stop the others from getting their keys.
        if (!filter.recipients.IsOpen()) continue;
        HxCrypt::CSecData key = CryptFilterKey(filter);
        HxUtil::CMemBlob bytes = key.getData();
        TarvAtom method = A(CryptFilterMethodName(filter.algorithm));
        HX_HOST_CALL("CSecurityData",
                     (HostEntry<TarvQelCrypt::SetCryptFilterMethodProc>(
                          gQelHFT, TarvQelCrypt::kSetCryptFilterMethod)(qel, name, method),
                      0));
        HX_HOST_CALL("CSecurityData", (HostEntry<TarvQelCrypt::SetCryptFilterKeyProc>(
                                           gQelHFT, TarvQelCrypt::kSetCryptFilterKey)(
                                           qel, name, reinterpret_cast<const char*>(bytes.Data()),
                                           static_cast<int32_t>(bytes.Size())),
                                       0));
        // The plain copy of the key is wiped once the host call has returned; it must stay intact
        // until then, because the host gets a pointer into it.
        HxUtil::DropSecret(bytes);
    }
}

namespace {

SecuritySettingsView gSecuritySettingsView = nullptr;

} // namespace

void SetSecuritySettingsView(SecuritySettingsView view) {
    gSecuritySettingsView = view;
}

void CSecurityData::ShowSecuritySettings() {
    // The view is null until SetSecuritySettingsView is called, and the user is then told that the
    // feature is not supported.
    if (!gSecuritySettingsView)
        throw general_error(static_cast<uint32_t>(StringTableNumber("IDS_ErrFeatureNotSupported")),
                            "CSecurityData", __LINE__);
    if (!defaultFilter) {
        // Without a default filter, the view is shown full permissions and zero key lengths.
        gSecuritySettingsView(kPermissionCodeAll, kAlgorithmRC4, 0, 0);
        return;
    }
    const DefaultCryptFilterData& f = *defaultFilter;
    // The view gets the stored key length and the algorithm's usual one. When
    // KeyLengthForAlgorithm gives 0, the stored length serves for both, so the view does not show
    // 0 as the usual length.
    const int32_t own = KeyLengthForAlgorithm(f.algorithm);
    gSecuritySettingsView(f.recipients.GetPermissions().PermissionsToCode(), f.algorithm,
                                 f.keyLength, own != 0 ? own : f.keyLength);
}
