// Preference contexts: every PKI preference is read by section and key through an
// IPrefContext.  The bottom layer is the user's PKI preferences in the host store
// (DefaultPrefContext); callers lay cabinets of overrides over it (CabPrefContext), and while
// a chain is walked the certificates pushed so far add their own layers: preferences the user
// attached to a certificate ("CustomCertPrefs", CertStackPrefContext) and the validity model
// a certificate declares (ValidityModelCertificatePrefContext).  PrefContextComposition
// stacks them.
//
// Keys may be compound: "Verify:ReqRevCheck" is the entry "ReqRevCheck" of the nested cabinet
// "Verify" of the section.  Lookups never fail for a missing preference or for a value of
// another type: the default, an empty text or an empty cabinet comes back.
#pragma once
#include <HxUtil/Allocator.h>
#include <HxUtil/Base.h>
#include <HxUtil/Cab.h>
#include <HxUtil/VirtualDestructor.h>

#include <cstdint>

namespace HxCrypt {
class IBaseCert;
}

namespace HxPKI {

class IPrefContext : public HxUtil::VirtualDestructor {
public:
    virtual bool HasPref(const char* section, const char* key) const = 0;
    virtual bool GetBool(const char* section, const char* key, bool def) const = 0;
    virtual int32_t GetInt(const char* section, const char* key, int32_t def) const = 0;
    virtual HxUtil::STLBasicString GetText(const char* section, const char* key) const = 0;
    virtual HxUtil::CCab GetCab(const char* section, const char* key) const = 0;
    // Forgets the certificates pushed so far.
    virtual void ResetCertificates() = 0;
    // Lets the next certificate of a chain take part.
    virtual void PushCertificate(const HxCrypt::IBaseCert& cert) = 0;
    // A new context of the same class with the same content, owned by the caller.
    virtual IPrefContext* Clone() const = 0;
    // A text for logs.
    virtual HxUtil::STLBasicString ToText() const;
};

// A value wrapper around a clone of another context, or around none: then it answers
// nothing, and ToText is empty.
class CPrefContext : public HxUtil::CBase, public IPrefContext {
public:
    CPrefContext() = default;
    explicit CPrefContext(const IPrefContext& context);
    CPrefContext(const CPrefContext& other);
    CPrefContext& operator=(const CPrefContext& other);
    ~CPrefContext() override;

    bool HasPref(const char* section, const char* key) const override;
    bool GetBool(const char* section, const char* key, bool def) const override;
    int32_t GetInt(const char* section, const char* key, int32_t def) const override;
    HxUtil::STLBasicString GetText(const char* section, const char* key) const override;
    HxUtil::CCab GetCab(const char* section, const char* key) const override;
    void ResetCertificates() override;
    void PushCertificate(const HxCrypt::IBaseCert& cert) override;
    CPrefContext* Clone() const override;
    HxUtil::STLBasicString ToText() const override;

    bool IsEmpty() const { return held_ == nullptr; }
    IPrefContext* Held() const { return held_; }
    void Swap(CPrefContext& other) noexcept;

private:
    IPrefContext* held_ = nullptr;
};

// The PKI preferences of the host store ("Security", "HxPKI").
class DefaultPrefContext : public HxUtil::CBase, public IPrefContext {
public:
    bool HasPref(const char* section, const char* key) const override;
    bool GetBool(const char* section, const char* key, bool def) const override;
    int32_t GetInt(const char* section, const char* key, int32_t def) const override;
    HxUtil::STLBasicString GetText(const char* section, const char* key) const override;
    HxUtil::CCab GetCab(const char* section, const char* key) const override;
    void ResetCertificates() override {}
    void PushCertificate(const HxCrypt::IBaseCert&) override {}
    DefaultPrefContext* Clone() const override { return new DefaultPrefContext(); }

    // The text of the whole preference cabinet, and a copy of it.
    virtual HxUtil::STLBasicString DumpDefaults() const;
    virtual HxUtil::CCab GetDefaultsCab() const;
};

// Preferences from a cabinet of section cabinets (a copy of the one given).
class CabPrefContext : public HxUtil::CBase, public IPrefContext {
public:
    explicit CabPrefContext(const HxUtil::CCab& cab) : cab_(cab) {}

    bool HasPref(const char* section, const char* key) const override;
    bool GetBool(const char* section, const char* key, bool def) const override;
    int32_t GetInt(const char* section, const char* key, int32_t def) const override;
    HxUtil::STLBasicString GetText(const char* section, const char* key) const override;
    HxUtil::CCab GetCab(const char* section, const char* key) const override;
    void ResetCertificates() override {}
    void PushCertificate(const HxCrypt::IBaseCert&) override {}
    CabPrefContext* Clone() const override { return new CabPrefContext(cab_); }
    HxUtil::STLBasicString ToText() const override;

    const HxUtil::CCab& Cab() const { return cab_; }

private:
    HxUtil::CCab cab_;
};

// "Orvane_Validation"/"ValidityModel" from the validity-model extension of the last pushed
// certificate that has one: 1 for the chain model, 0 for any other model.
class ValidityModelCertificatePrefContext : public HxUtil::CBase, public IPrefContext {
public:
    bool HasPref(const char* section, const char* key) const override;
    bool GetBool(const char*, const char*, bool def) const override { return def; }
    int32_t GetInt(const char* section, const char* key, int32_t def) const override;
    HxUtil::STLBasicString GetText(const char*, const char*) const override { return {}; }
    HxUtil::CCab GetCab(const char*, const char*) const override { return HxUtil::CCab(); }
    void ResetCertificates() override;
    void PushCertificate(const HxCrypt::IBaseCert& cert) override;
    ValidityModelCertificatePrefContext* Clone() const override {
        return new ValidityModelCertificatePrefContext(*this);
    }

private:
    bool known_ = false;
    int32_t model_ = 0;
};

// Preferences the user attached to the certificates of a chain.  Each pushed certificate
// adds, in front, the entries that "CustomCertPrefs" (section "HxPKI") holds for it; each
// push makes every entry one older, and an entry is visible once it is "Start" pushes old and
// gone when it is older than "End".  A key's part before its first colon selects the entry
// list; the rest, when there is one, must be a key of the entry.  The value is the entry's
// "Value".
class CertStackPrefContext : public HxUtil::CBase, public IPrefContext {
public:
    struct Entry {
        uint32_t age = 0;
        HxUtil::CCab cab;
    };
    using Key = std::pair<HxUtil::STLBasicString, HxUtil::STLBasicString>;
    using Map = HxUtil::STLMap<Key, HxUtil::STLList<Entry>>;

    bool HasPref(const char* section, const char* key) const override;
    bool GetBool(const char* section, const char* key, bool def) const override;
    int32_t GetInt(const char* section, const char* key, int32_t def) const override;
    HxUtil::STLBasicString GetText(const char* section, const char* key) const override;
    HxUtil::CCab GetCab(const char* section, const char* key) const override;
    void ResetCertificates() override { map_.clear(); }
    void PushCertificate(const HxCrypt::IBaseCert& cert) override;
    CertStackPrefContext* Clone() const override { return new CertStackPrefContext(*this); }
    // Does not age the entries.
    HxUtil::STLBasicString ToText() const override;

    // The key of a certificate in "CustomCertPrefs": the first of its key identifier, its
    // policy identifiers and its statement identifiers that prefs holds; empty for none.
    static HxUtil::STLBasicString CertKey(const HxCrypt::IBaseCert& cert,
                                          const HxUtil::CCab& prefs);
    // The key of an object identifier: its dotted IA5 bytes and two zero bytes, in hex.
    static HxUtil::STLBasicString OIDKey(const HxUtil::IConstText& dotted);

private:
    const Entry* Match(const char* section, const char* key) const;

    Map map_;
};

// The first listed context that has a preference answers, then the certificate stack, then
// the default context.  Certificates go to the listed contexts and the certificate stack.
class PrefContextComposition : public HxUtil::CBase, public IPrefContext {
public:
    PrefContextComposition();
    PrefContextComposition(const PrefContextComposition& other);
    PrefContextComposition& operator=(const PrefContextComposition&) = delete;
    ~PrefContextComposition() override;

    bool HasPref(const char* section, const char* key) const override;
    bool GetBool(const char* section, const char* key, bool def) const override;
    int32_t GetInt(const char* section, const char* key, int32_t def) const override;
    HxUtil::STLBasicString GetText(const char* section, const char* key) const override;
    HxUtil::CCab GetCab(const char* section, const char* key) const override;
    void ResetCertificates() override;
    void PushCertificate(const HxCrypt::IBaseCert& cert) override;
    PrefContextComposition* Clone() const override { return new PrefContextComposition(*this); }
    HxUtil::STLBasicString ToText() const override;

    // Clones of the context go in front of or behind those listed.
    void PushFront(const IPrefContext& context);
    void PushBack(const IPrefContext& context);
    // The composition owns what it is given (either may be null).
    void SetCertStack(CertStackPrefContext* stack);
    void SetDefaults(DefaultPrefContext* defaults);
    CertStackPrefContext* CertStack() const { return certStack_; }

private:
    const IPrefContext* Answering(const char* section, const char* key) const;
    void Insert(bool front, const IPrefContext& context);
    void Clear() noexcept;

    HxUtil::STLList<IPrefContext*> list_;
    CertStackPrefContext* certStack_ = nullptr;
    DefaultPrefContext* defaults_ = nullptr;
};

// A clone of context that overrides everything listed before.
void AddCertPrefs(PrefContextComposition& composition, const IPrefContext& context);
// A clone of context below everything listed.
void AppendPrefContext(PrefContextComposition& composition, const IPrefContext& context);

class PrefContext {
public:
    // The preferences of an operation: the default context, an empty certificate stack and
    // a validity-model context; owned by the caller.
    static PrefContextComposition* Create();
};

// Overrides for verifying a time-stamp token's signature: "HxPKI" "Verify:ReqRevCheck" from
// the time-stamp provider's "ReqRevCheck" (default 1), "Verify:ReqSigPropVerification" false.
HxUtil::CCab MakeTimeStampVerifyPrefs(const IPrefContext& prefs);

} // namespace HxPKI
