// The roaming accounts of a wallet: their records, DER forms and the list operations.
#include "ArcotCrypto/TqrvAccounts.h"

#include "ArcotCrypto/ArcotCryptoException.h"

#include <HxCrypt/BER/Decoder.h>

#include <Jq_TimeImpl.h>

#include <algorithm>
#include <cstring>
#include <exception>

namespace ArcotCrypto {

namespace {

const char* const kAccountFile = "TqrvAccount";
// GetAccountRecord puts this mechanism name into the records it hands out.
const char* const kMechanism = "Tqrv-ArcotID";

HxUtil::STLBasicString Bytes(const HxUtil::IConstText& text) {
    return HxUtil::ToString(text);
}

// Sets the bytes under the UTF8String tag as they stand, so they must already be UTF-8.
BER::CEncoderRef Utf8(const HxUtil::STLBasicString& bytes) {
    return BER::newUniversalEncoder(BER::kUniversal, BER::kPrimitive, BER::kTagUTF8String,
                                    HxUtil::CConstMem(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

BER::CEncoderRef Utf8(const HxUtil::IConstText& text) {
    return Utf8(Bytes(text));
}

BER::CEncoderRef Flat(BER::CSequenceEncoder& seq) {
    BER::CEncoderRef flat;
    BER::flattenEncoder(flat, seq);
    return flat;
}

// Two empty values are equal, and memcmp is not called for them, as their pointers may be null.
bool SameBytes(const HxUtil::IConstMem& a, const HxUtil::IConstMem& b) {
    return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

// The principal and the inner DER of a record: SEQUENCE { string, OCTET STRING }.
HxUtil::CMemBlob OpenRecord(const HxUtil::CMemBlob& der, HxUtil::STLBasicString& principal) {
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    principal = Bytes(d.readString());
    // Reading ends with this octet string; elements after it in the record are not looked at.
    return d.readOctetString();
}

// The counterpart of OpenRecord: the inner sequence is encoded completely and wrapped in an octet
// string behind the principal. The caller begins both sequences.
BER::CEncoderRef CloseRecord(BER::CSequenceEncoder& outer, const HxUtil::STLBasicString& principal,
                             BER::CSequenceEncoder& inner) {
    BER::addToConstructed(outer, Utf8(principal));
    BER::addToConstructed(outer, BER::newOctetStringEncoder(BER::encodeToBlob(Flat(inner))));
    return Flat(outer);
}

// Encodes the records accepted by keep, in list order. With none accepted the result is an empty
// SEQUENCE.
template <class Records, class Keep>
HxUtil::CMemBlob EncodeList(const Records& records, Keep keep) {
    BER::CSequenceEncoder list;
    BER::newSequenceEncoder(list);
    for (const auto& r : records) {
        if (!keep(*r)) continue;
        BER::CSequenceEncoder one;
        BER::newSequenceEncoder(one);
        BER::addToConstructed(list, r->Encode(one));
    }
    return BER::encodeToBlob(Flat(list));
}

// Calls make with the complete encoding of each record of the list, while one follows; each
// record is handed on before the next one is looked at.
template <class Make> void DecodeList(const HxUtil::CMemBlob& der, Make make) {
    BER::CDecoder outer(der);
    // Taken before beginConstructed steps into the list, while the current record is still the
    // list itself and gives its bounds.
    const BER::CDecoder::Record list = outer.currentRecord();
    outer.beginConstructed(BER::kUniversal, BER::kTagSequence);
    uint32_t offset = list.contentsStart();
    const uint32_t end = list.end();
    while (offset < end) {
        // A fresh decoder starts at each record, over the octets from there to the end of the
        // list.
        const HxUtil::CMemBlob rest(der, offset, end - offset);
        BER::CDecoder d(rest);
        const uint32_t number = d.currentRecord().number;
        // An element of another kind ends the list without an error.
        if (number != BER::kTagSequence) return;
        const HxUtil::CMemBlob record = d.readEncoded();
        make(record);
        // The size covers tag, length and contents, so a 120-octet record at offset 4 is followed
        // by one at 124.
        offset += record.Size();
    }
}

HxUtil::STLBasicString WithoutTrailingSlash(HxUtil::STLBasicString s) {
    // Removes a single slash: host/app// becomes host/app/. Strings shorter than three characters,
    // such as a/, stay as they are.
    if (s.size() >= 3 && s.back() == '/') s.pop_back();
    return s;
}

} // namespace

// Returns false for empty or unreadable text and for any exception, and out is then unchanged.
bool TimeFromGeneralized(const HxUtil::IConstText& text, HxUtil::CTime& out) {
    try {
        const HxUtil::STLBasicString bytes = Bytes(text);
        if (bytes.empty()) return false;
        CHxDate* date = Jq_TimeParse(bytes.data(), static_cast<uint32_t>(bytes.size()), kJq_GeneralizedTime);
        if (!date) return false;
        const int64_t seconds = Jq_TimeToSeconds(date);
        ReleasePtr(date);
        if (seconds != 0) {
            out = HxUtil::CTime(seconds);
        } else {
            // The time value takes 0 seconds as "now": make the reference date itself.
            HxUtil::CTime reference(1);
            // Starting from 1 second and taking one away reaches 0 without passing 0 to the
            // constructor.
            Jq_TimeAddSeconds(const_cast<CHxDate*>(reference.Date()), -1);
            out = reference;
        }
        return true;
    } catch (...) {
        return false;
    }
}

HxUtil::CText GeneralizedText(const HxUtil::CTime& time) {
    return time.ToText(kJq_GeneralizedTime);
}

// OpenRecord sets the principal and yields the inner DER, which holds server URL, friendly name
// and certificate list. An account without a URL or without certificates is refused, a rule that
// EncodeAccounts has to respect.
TqrvAccount::TqrvAccount(const HxUtil::CMemBlob& der) {
    BER::CDecoder d(OpenRecord(der, principal));
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    serverURL = d.readString();
    if (HxUtil::IsEmpty(serverURL)) throw ArcotCryptoException(0x1500000E, kAccountFile, 35);
    friendlyName = d.readString();
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    while (d.hasMore())
        certificates.push_back(std::make_unique<HxCrypt::CCert>(d.readOctetString()));
    if (certificates.empty()) throw ArcotCryptoException(0x1500000D, kAccountFile, 47);
}

// The certificates are held by unique_ptr, so each is copied into an object of its own and the two
// accounts share none.
TqrvAccount::TqrvAccount(const TqrvAccount& other)
    : HxUtil::CBase(other), principal(other.principal), serverURL(other.serverURL),
      friendlyName(other.friendlyName) {
    for (const auto& c : other.certificates)
        certificates.push_back(std::make_unique<HxCrypt::CCert>(*c));
}

// The order of URL, name and certificates must match the order in which the constructor reads
// them.
BER::CEncoderRef TqrvAccount::Encode(BER::CSequenceEncoder& outer) const {
    BER::CSequenceEncoder certs;
    BER::newSequenceEncoder(certs);
    for (const auto& c : certificates)
        BER::addToConstructed(certs, BER::newOctetStringEncoder(c->getEncoded()));
    BER::CSequenceEncoder inner;
    BER::newSequenceEncoder(inner);
    BER::addToConstructed(inner, Utf8(serverURL));
    BER::addToConstructed(inner, Utf8(friendlyName));
    BER::addToConstructed(inner, Flat(certs));
    return CloseRecord(outer, principal, inner);
}

// Reads five strings and two octet strings by position. Encode walks the same members in the same
// order, so a change to one list needs the same change in the other.
TqrvSamlInfo::TqrvSamlInfo(const HxUtil::CMemBlob& der) {
    BER::CDecoder d(OpenRecord(der, principal));
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    for (HxUtil::CText* t : {&assertionSource, &assertionExpiration, &nameValue, &nameFormat, &nameQualifier})
        *t = d.readString();
    encryptedAssertion = d.readOctetString();
    assertionIV = d.readOctetString();
}

BER::CEncoderRef TqrvSamlInfo::Encode(BER::CSequenceEncoder& outer) const {
    BER::CSequenceEncoder inner;
    BER::newSequenceEncoder(inner);
    for (const HxUtil::CText* t : {&assertionSource, &assertionExpiration, &nameValue, &nameFormat, &nameQualifier})
        BER::addToConstructed(inner, Utf8(*t));
    BER::addToConstructed(inner, BER::newOctetStringEncoder(encryptedAssertion));
    BER::addToConstructed(inner, BER::newOctetStringEncoder(assertionIV));
    return CloseRecord(outer, principal, inner);
}

// Returns the first account with this principal, or nullptr. The list keeps ownership, and the
// pointer ends with the removal of that account.
TqrvAccount* TqrvAccountList::FindAccount(const Principal& p) const {
    for (const auto& a : accountRecords)
        if (a->principal == p) return a.get();
    return nullptr;
}

void TqrvAccountList::EnumeratePrincipals(HxUtil::IOutputIterator<Principal>& out) const {
    for (const auto& a : accountRecords)
        out.Put(a->principal);
}

// Combines the account with the SAML records of the same principal. The result is built in a local
// record and assigned last, so a return of false from the search or from an exception while
// building leaves out alone.
bool TqrvAccountList::GetAccountRecord(const Principal& p, const HxUtil::IConstText& userName,
                                       Record& out) const {
    try {
        const TqrvAccount* a = FindAccount(p);
        if (!a) return false;
        Record r;
        r.serverURL = a->serverURL;
        r.friendlyName = a->friendlyName;
        r.SetSASL(HxUtil::CText(kMechanism), userName);
        for (const auto& s : samlRecords) {
            if (s->principal != p) continue;
            // If several records share the principal, the last one decides the name identifier.
            r.nameID = {s->nameValue, s->nameFormat, s->nameQualifier};
            HxUtil::CTime expiration;
            // The assertion is set when it has a source and a readable expiration; otherwise the
            // record goes out without this one.
            if (!HxUtil::IsEmpty(s->assertionSource) && !HxUtil::IsEmpty(s->assertionExpiration) &&
                TimeFromGeneralized(s->assertionExpiration, expiration))
                r.SetAssertion(s->assertionSource, expiration);
        }
        out = r;
        return true;
    } catch (...) {
        return false;
    }
}

// Fills in the name identifier and, if present, the assertion. It does not set the encrypted
// assertion or its IV, which callers must carry over themselves.
TqrvSamlInfo TqrvAccountList::SamlFrom(const Principal& p, const Record& r) {
    TqrvSamlInfo s(p);
    s.nameValue = r.nameID.value;
    s.nameFormat = r.nameID.format;
    s.nameQualifier = r.nameID.qualifier;
    if (r.assertion) {
        s.assertionSource = r.assertion->source;
        s.assertionExpiration = GeneralizedText(r.assertion->expiration);
    }
    return s;
}

// Changes the friendly name and the SAML data of a known account; server URL and certificates keep
// their values. An unknown principal gives false.
bool TqrvAccountList::UpdateFromRecord(const Principal& p, const Record& r) {
    try {
        TqrvAccount* a = FindAccount(p);
        if (!a) return false;
        a->friendlyName = r.friendlyName;
        const TqrvSamlInfo s = SamlFrom(p, r);
        bool found = false;
        for (auto& own : samlRecords) {
            if (own->principal != p) continue;
            found = true;
            // Saved first because s comes without these two values, and the assignment below would
            // replace them with its own.
            HxUtil::CMemBlob encrypted = own->encryptedAssertion, iv = own->assertionIV;
            *own = s;
            own->encryptedAssertion = encrypted;
            own->assertionIV = iv;
        }
        // An account may have no SAML record yet; the update then creates it.
        if (!found) samlRecords.push_back(std::make_unique<TqrvSamlInfo>(s));
        return true;
    } catch (...) {
        return false;
    }
}

// Adds an account and its SAML record as a pair. Existing principals are not looked for, so a
// second call with the same one adds a second pair, and FindAccount goes on returning the first.
// The new account has no certificates, so EncodeAccounts leaves it out until AddCertificate
// supplies one.
void TqrvAccountList::AddFromRecord(const Principal& p, const Record& r) {
    try {
        auto a = std::make_unique<TqrvAccount>();
        a->principal = p;
        a->serverURL = r.serverURL;
        a->friendlyName = r.friendlyName;
        // Built before either list is touched, since writing the expiration as text may throw.
        auto s = std::make_unique<TqrvSamlInfo>(SamlFrom(p, r));
        accountRecords.push_back(std::move(a));
        samlRecords.push_back(std::move(s));
    } catch (const HxUtil::ChainedException&) {
        // A record whose times cannot be written adds nothing; the list stays as it was.
    } catch (const std::exception&) {
        // Nor does one without the memory for it.
    }
}

// Takes the first match out of each list and returns true if at least one list had it. Further
// records of the same principal remain.
bool TqrvAccountList::RemoveAccount(const Principal& p) {
    bool removed = false;
    // A generic lambda, because the two lists hold different record types with a principal in
    // common.
    auto drop = [&](auto& list) {
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r->principal == p; });
        if (it == list.end()) return;
        list.erase(it);
        removed = true;
    };
    drop(accountRecords);
    drop(samlRecords);
    return removed;
}

// Delivers from every account with this principal, not just the one FindAccount would return.
void TqrvAccountList::GetCertificates(const Principal& p, HxUtil::IOutputIterator<HxCrypt::CCert>& out) const {
    for (const auto& a : accountRecords)
        if (a->principal == p)
            for (const auto& c : a->certificates)
                out.Put(*c);
}

// Returns false for an unknown principal, for a certificate already present and for an exception.
bool TqrvAccountList::AddCertificate(const Principal& p, const HxCrypt::CCert& cert) {
    try {
        TqrvAccount* a = FindAccount(p);
        if (!a) return false;
        const HxUtil::CMemBlob der = cert.getEncoded();
        // Certificates count as the same when their encodings agree octet for octet.
        for (const auto& c : a->certificates)
            if (SameBytes(c->getEncoded(), der)) return false;
        a->certificates.push_back(std::make_unique<HxCrypt::CCert>(cert));
        return true;
    } catch (...) {
        return false;
    }
}

// Searches the accounts of the principal in turn and removes one matching certificate. If it was
// the last one, the account stays in the list but is no longer encoded.
bool TqrvAccountList::RemoveCertificate(const Principal& p, const HxCrypt::CCert& cert) {
    const HxUtil::CMemBlob der = cert.getEncoded();
    for (auto& a : accountRecords) {
        if (a->principal != p) continue;
        auto& certs = a->certificates;
        auto it = std::find_if(certs.begin(), certs.end(),
                               [&](const auto& c) { return SameBytes(c->getEncoded(), der); });
        // Another account of the same principal may still hold the certificate.
        if (it == certs.end()) continue;
        certs.erase(it);
        return true;
    }
    return false;
}

bool TqrvAccountList::GetSAMLBlobs(const Principal& p, HxUtil::CMemBlob& encrypted, HxUtil::CMemBlob& iv) const {
    for (const auto& s : samlRecords) {
        // A record lacking either value is passed over, so the two outputs come from the same
        // record and neither is empty.
        if (s->principal != p || !s->encryptedAssertion.Size() || !s->assertionIV.Size()) continue;
        encrypted = s->encryptedAssertion;
        iv = s->assertionIV;
        return true;
    }
    return false;
}

// Replaces both values in the first record of the principal. It creates no record: without one it
// returns false. Storing an empty value makes GetSAMLBlobs pass the record over.
bool TqrvAccountList::SetSAMLBlobs(const Principal& p, const HxUtil::IConstMem& encrypted,
                                   const HxUtil::IConstMem& iv) {
    for (auto& s : samlRecords) {
        if (s->principal != p) continue;
        s->encryptedAssertion = HxUtil::CMemBlob(encrypted);
        s->assertionIV = HxUtil::CMemBlob(iv);
        return true;
    }
    return false;
}

// Both sides lose one trailing slash, so host/app/ finds host/app. The rest is compared byte by
// byte, which makes upper and lower case differ.
TqrvAccount* TqrvAccountList::FindByServerURL(const HxUtil::IConstText& url) {
    const HxUtil::STLBasicString wanted = WithoutTrailingSlash(Bytes(url));
    for (const auto& a : accountRecords)
        if (WithoutTrailingSlash(Bytes(a->serverURL)) == wanted) return a.get();
    return nullptr;
}

// Accounts without certificates are left out because the decoding constructor throws on them, and
// one such record would stop DecodeAccounts.
HxUtil::CMemBlob TqrvAccountList::EncodeAccounts() const {
    return EncodeList(accountRecords, [](const TqrvAccount& a) { return !a.certificates.empty(); });
}

// Includes the SAML record of an account that EncodeAccounts left out.
HxUtil::CMemBlob TqrvAccountList::EncodeSAMLRecords() const {
    return EncodeList(samlRecords, [](const TqrvSamlInfo&) { return true; });
}

// Appends to the accounts already held. An exception from a bad record reaches the caller, and the
// accounts read before it stay in the list.
void TqrvAccountList::DecodeAccounts(const HxUtil::CMemBlob& der) {
    DecodeList(der, [&](const HxUtil::CMemBlob& one) {
        accountRecords.push_back(std::make_unique<TqrvAccount>(one));
    });
}

// Appends as DecodeAccounts does, but ends quietly at a bad record.
void TqrvAccountList::DecodeSAMLRecords(const HxUtil::CMemBlob& der) {
    try {
        DecodeList(der, [&](const HxUtil::CMemBlob& one) {
            samlRecords.push_back(std::make_unique<TqrvSamlInfo>(one));
        });
    } catch (const HxUtil::ChainedException&) {
        // A damaged list keeps the records read before the damage; the accounts stand without
        // the rest.
    } catch (const std::exception&) {
        // Likewise when the memory runs out.
    }
}

} // namespace ArcotCrypto
