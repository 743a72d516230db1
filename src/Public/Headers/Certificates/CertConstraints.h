// Certificate constraints: does a certificate qualify for a purpose, and if not, why not.
// Every certificate predicate implements ICertConstraints; CCertConstraints holds one
// constraint or the conjunction of several and copies cheaply (copies share until one is
// changed).
//
// The family is written over the certificate type; the plug-in's own names, over
// HxCrypt::CCert, are at the end.
#pragma once
#include "CHxText.h"
#include "StringTable.h"

#include "HxUtil/Base.h"
#include "HxUtil/Functional.h"
#include "HxUtil/PImpl.h"

#include <HxCrypt/Certificates/Cert.h>

#include <cstdint>

template <class Item>
class IConstraints : public HxUtil::virtual_unary_function<const Item&, bool> {
public:
    bool operator()(const Item& item) const override { return test(item); }
    virtual bool test(const Item& item) const = 0;
    // On refusal, reason says why.
    virtual bool test(const Item& item, CHxText& reason) const = 0;
    // A yes/no question that predicates answer false; combinations pass it on.
    virtual bool query(uint32_t) const { return false; }
};

template <class Cert> class ICertConstraintsT : public IConstraints<Cert> {
public:
    // A new heap copy, owned by the caller.
    virtual ICertConstraintsT* clone() const = 0;
};

// For predicates that decide without explaining: a refusal gives the general reason.
template <class Cert> class ISimpleCertConstraintsT : public ICertConstraintsT<Cert> {
public:
    using ICertConstraintsT<Cert>::test;
    bool test(const Cert& cert, CHxText& reason) const override {
        if (this->test(cert)) return true;
        reason =
            CHxText(static_cast<uint16_t>(StringTableNumber("IDS_CertDoesNotMeetConstraints")));
        return false;
    }
};

// For predicates that explain a refusal.
template <class Cert> class IVerboseCertConstraintsT : public ICertConstraintsT<Cert> {
public:
    using ICertConstraintsT<Cert>::test;
    bool test(const Cert& cert) const override {
        CHxText discarded;
        return this->test(cert, discarded);
    }
};

template <class Cert> struct CCertConstraintsImplT {
    static constexpr int32_t kAlone = 3; // the first part alone (none: accept all)
    static constexpr int32_t kBoth = 0;  // the first part, then the second

    ICertConstraintsT<Cert>* first = nullptr;
    ICertConstraintsT<Cert>* second = nullptr;
    int32_t kind = kAlone;

    CCertConstraintsImplT() = default;
    // A private copy: the parts are cloned.
    CCertConstraintsImplT(const CCertConstraintsImplT& other) : kind(other.kind) {
        first = other.first ? other.first->clone() : nullptr;
        try {
            second = other.second ? other.second->clone() : nullptr;
        } catch (...) {
            delete first;
            throw;
        }
    }
    CCertConstraintsImplT& operator=(const CCertConstraintsImplT&) = delete;
    ~CCertConstraintsImplT() {
        delete second;
        delete first;
    }
};

template <class Cert>
class CCertConstraintsT : public ICertConstraintsT<Cert>,
                          public HxUtil::CBase,
                          public HxUtil::COWPImpl<CCertConstraintsImplT<Cert>> {
    using Impl = CCertConstraintsImplT<Cert>;
    using Base = HxUtil::COWPImpl<Impl>;
    using Constraint = ICertConstraintsT<Cert>;

public:
    // Accepts every certificate.
    CCertConstraintsT() : Base(HxUtil::HostNew<Impl>()) {}
    // A private clone of the constraint.
    explicit CCertConstraintsT(const Constraint& only) : CCertConstraintsT() {
        this->writable()->first = only.clone();
    }
    // Both must accept, first tried first.
    CCertConstraintsT(const Constraint& first, const Constraint& second) : CCertConstraintsT() {
        Impl* impl = this->writable();
        impl->kind = Impl::kBoth;
        impl->first = first.clone();
        impl->second = second.clone();
    }
    CCertConstraintsT(const CCertConstraintsT& other)
        : Constraint(), HxUtil::CBase(), Base(other) {}
    CCertConstraintsT& operator=(const CCertConstraintsT& other) {
        Base::operator=(other);
        return *this;
    }

    CCertConstraintsT& operator&=(const Constraint& next) {
        CCertConstraintsT both(*this, next);
        return *this = both;
    }

    using Constraint::test;
    bool test(const Cert& cert) const override {
        CHxText discarded(static_cast<TarvText>(nullptr));
        return test(cert, discarded);
    }
    bool test(const Cert& cert, CHxText& reason) const override {
        const Impl& impl = **this;
        if (impl.kind == Impl::kBoth)
            return impl.first->test(cert, reason) && impl.second->test(cert, reason);
        return !impl.first || impl.first->test(cert, reason);
    }
    bool query(uint32_t argument) const override {
        // The parts are asked through a private copy of the value.
        const Impl* impl = const_cast<CCertConstraintsT*>(this)->writable();
        if (impl->first && impl->first->query(argument)) return true;
        return impl->second ? impl->second->query(argument) : false;
    }
    Constraint* clone() const override { return new CCertConstraintsT(*this); }
};

// The conjunction of two constraints, a tried first.
template <class Cert>
CCertConstraintsT<Cert> operator&(const ICertConstraintsT<Cert>& a,
                                  const ICertConstraintsT<Cert>& b) {
    return CCertConstraintsT<Cert>(a, b);
}

using ICertConstraints = ICertConstraintsT<HxCrypt::CCert>;
using ISimpleCertConstraints = ISimpleCertConstraintsT<HxCrypt::CCert>;
using IVerboseCertConstraints = IVerboseCertConstraintsT<HxCrypt::CCert>;
using CCertConstraintsImpl = CCertConstraintsImplT<HxCrypt::CCert>;
using CCertConstraints = CCertConstraintsT<HxCrypt::CCert>;
