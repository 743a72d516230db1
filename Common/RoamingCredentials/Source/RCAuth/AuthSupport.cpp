// The login's extra information in a cabinet, and the empty registry of authentication methods.
#include "RC/AuthExtraInfo.h"
#include "RC/AuthFactory.h"

#include <HxUtil/Exception.h>

#include <map>

namespace RC {

void PutAuthExtraInfo(HxUtil::CCab& cab, const char* key, AuthExtraInfo* record) {
    cab.PutCustom(key, new HxUtil::CCab::CustomCabEntry<AuthExtraInfo>(record));
}

const AuthExtraInfo* GetAuthExtraInfo(const HxUtil::CCab& cab, const char* key) {
    if (!cab.KnownKey(key) || cab.GetType(key) != HxUtil::CCab::kCustom) return nullptr;
    HxUtil::ICustomCabEntry* entry = cab.GetCustom(key);
    auto* typed = dynamic_cast<HxUtil::CCab::CustomCabEntry<AuthExtraInfo>*>(entry);
    return typed ? typed->Object() : nullptr;
}

namespace {

struct ByBytes {
    bool operator()(const RCString& a, const RCString& b) const { return a.Str() < b.Str(); }
};
using Registry = std::map<RCString, AuthFactory::Creator, ByBytes>;

Registry& Creators() {
    static Registry* registry = new Registry(); // lives until the process ends
    return *registry;
}

// The names of the registry, in key order.
class NameIter : public HxUtil::IIterator<const RCString> {
public:
    explicit NameIter(Registry::const_iterator at) : at_(at) {}
    HxUtil::IIterator<const RCString>* Clone() const override { return new NameIter(at_); }
    const RCString& Get() const override { return at_->first; }
    bool Equals(const HxUtil::IIterator<const RCString>* other) const override {
        auto* same = dynamic_cast<const NameIter*>(other);
        return same && same->at_ == at_;
    }
    void Next() override { ++at_; }

private:
    Registry::const_iterator at_;
};

} // namespace

AuthFactory::NameIterator AuthFactory::MechanismsBegin() {
    return NameIterator(new NameIter(Creators().cbegin()));
}

AuthFactory::NameIterator AuthFactory::MechanismsEnd() {
    return NameIterator(new NameIter(Creators().cend()));
}

bool AuthFactory::IsRegistered(const RCString& name) {
    return Creators().count(name) != 0;
}

std::unique_ptr<IAuth> AuthFactory::CreateAuth(const RCString& name, const HxPKI::URL& server) {
    auto found = Creators().find(name);
    if (found == Creators().end()) throw HxUtil::SimpleException(0x22000036, "AuthFactory", 116);
    return found->second(name, server);
}

} // namespace RC
