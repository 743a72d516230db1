#include "KsNames.h"

#include "CaughtFailure.h"
#include "KsMembers.h"

#include "HxCrypt/Algorithms/OID.h"

#include <cstring>

namespace {

const char* const kNameData = "CertName";
const char* const kPolicyData = "SecurityPolicy";

struct Attribute {
    const char* property;
    const char* oid;
};
const Attribute kAttributes[] = {
    {"c", "2.5.4.6"},
    {"cn", "2.5.4.3"},
    {"o", "2.5.4.10"},
    {"ou", "2.5.4.11"},
    {"e", "1.2.840.113549.1.9.1"},
    {"name", "2.5.4.41"},
    {"sn", "2.5.4.4"},
    {"givenName", "2.5.4.42"},
    {"initials", "2.5.4.43"},
    {"generationQualifier", "2.5.4.44"},
    {"dnQualifier", "2.5.4.46"},
    {"l", "2.5.4.7"},
    {"st", "2.5.4.8"},
    {"title", "2.5.4.12"},
    {"serialNumber", "2.5.4.5"},
    {"dc", "0.9.2342.19200300.100.1.25"},
    {"pseudonym", "2.5.4.65"},
    {"businessCategory", "2.5.4.15"},
    {"street", "2.5.4.9"},
    {"postalCode", "2.5.4.17"},
    {"postalAddress", "2.5.4.16"},
    {"dateOfBirth", "1.3.6.1.5.5.7.9.1"},
    {"placeOfBirth", "1.3.6.1.5.5.7.9.2"},
    {"gender", "1.3.6.1.5.5.7.9.3"},
    {"countryOfCitizenship", "1.3.6.1.5.5.7.9.4"},
    {"countryOfResidence", "1.3.6.1.5.5.7.9.5"},
    {"nameAtBirth", "1.3.36.8.3.14"},
};

const HxCrypt::CCertName* NameOf(TarvKsObject object) {
    return static_cast<const HxCrypt::CCertName*>(CKs::ObjectRef(object).GetPrivate(kNameData));
}

extern "C" TarvKsBool16 RDNGetter(TarvKsObject object, const char* name, TarvKsVal result) {
    return KsGetter(object, name, false, [&] {
        const HxCrypt::CCertName* n = NameOf(object);
        if (!n) return RaiseKsError(object, name, nullptr, kTarvKsScriptUnavailable);
        std::string text;
        for (const Attribute& a : kAttributes)
            if (std::strcmp(a.property, name) == 0)
                text = KsUtf8(KsHostText(n->getAttributeText(HxCrypt::COID::fromDotted(a.oid))));
        KsSet(result, text);
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 RDNToString(TarvKsObject object, const char* name, TarvKsObject args,
                                    TarvKsVal result) {
    return KsMember(object, name, args, [&] {
        const HxCrypt::CCertName* n = NameOf(object);
        RequireKsValue(n, kTarvKsScriptGeneral);
        KsSet(result, "[object RDN " + KsUtf8(KsHostText(n->toString())) + "]");
        return KsSuccess;
    });
}

template <class T> void FinalizePrivate(TarvKsObject object, const char* key) {
    try {
        CKs::ObjectRef o(object);
        delete static_cast<T*>(o.GetPrivate(key));
        o.SetPrivate(key, nullptr);
    } catch (...) {
        LogCaughtFailure("Ks", __LINE__, "freeing the object's data");
    }
}

extern "C" void RDNFinalize(TarvKsObject object) {
    FinalizePrivate<HxCrypt::CCertName>(object, kNameData);
}

extern "C" void PolicyFinalize(TarvKsObject object) { FinalizePrivate<CHxCab>(object, kPolicyData); }

std::string Text(const CHxCab& cab, const char* key) {
    CHxText t(cab.GetTextRef(key));
    return KsUtf8(t);
}

std::string PolicyValue(const CHxCab& p, const std::string& name) {
    if (name == "policyId") {
        const char* id = p.GetString("SP_Id");
        return id ? id : Text(p, "SP_Id");
    }
    if (name == "name") return Text(p, "SP_Name");
    if (name == "description") return Text(p, "SP_Comments");
    if (name == "handler") return KsPolicyHandlerName(p.GetAtom("SP_Handler", kTarvNullAtom));
    if (name == "target") {
        int32_t target = p.GetInt("SP_Target", 0);
        return target == 0 ? "document" : target == 1 ? "attachments" : "";
    }
    return {};
}

extern "C" TarvKsBool16 PolicyGetter(TarvKsObject object, const char* name, TarvKsVal result) {
    return KsGetter(object, name, false, [&] {
        const CHxCab* p = KsSecurityPolicyOf(object);
        RequireKsValue(p, kTarvKsScriptGeneral);
        KsSet(result, PolicyValue(*p, name));
        return KsSuccess;
    });
}

const char* const kPolicyProperties[] = {"policyId", "name", "description", "handler", "target"};

extern "C" TarvKsBool16 PolicyToString(TarvKsObject object, const char* name, TarvKsObject args,
                                       TarvKsVal result) {
    return KsMember(object, name, args, [&] {
        const CHxCab* p = KsSecurityPolicyOf(object);
        RequireKsValue(p, kTarvKsScriptGeneral);
        std::string text = "[object SecurityPolicy ";
        for (const char* key : kPolicyProperties) text += std::string(key) + ": " + PolicyValue(*p, key) + " ";
        KsSet(result, text + "]");
        return KsSuccess;
    });
}

} // namespace

CKs::Object MakeKsRDNObject(const CKs::Context& ctx, const HxCrypt::CCertName& name) {
    CKs::Object o(ctx, "RDN");
    o.SetPrivate(kNameData, new HxCrypt::CCertName(name));
    for (const Attribute& a : kAttributes) o.DefineGetter(a.property, &RDNGetter);
    o.DefineMethod("toString", &RDNToString);
    o.DefineMethod("valueOf", &RDNToString);
    o.SetFinalizer(&RDNFinalize);
    o.SetClassName("RDN");
    return o;
}

CKs::Object MakeKsSecurityPolicyObject(const CKs::Context& ctx, const CHxCab& policy) {
    CKs::Object o(ctx, "SecurityPolicy");
    o.SetPrivate(kPolicyData, new CHxCab(policy));
    for (const char* p : kPolicyProperties) o.DefineGetter(p, &PolicyGetter);
    o.DefineMethod("toString", &PolicyToString);
    o.DefineMethod("valueOf", &PolicyToString);
    o.SetFinalizer(&PolicyFinalize);
    o.SetClassName("SecurityPolicy");
    return o;
}

const CHxCab* KsSecurityPolicyOf(TarvKsObject object) {
    if (!object) return nullptr;
    return static_cast<const CHxCab*>(CKs::ObjectRef(object).GetPrivate(kPolicyData));
}

std::string KsPolicyHandlerName(TarvAtom handler) {
    if (handler == kTarvNullAtom) return {};
    if (handler == HostAtom("Orvane.RizOre")) return "Orvane.Qvkline";
    if (handler == HostAtom("Standard")) return "Orvane.Standard";
    if (handler == HostAtom("Orvane.Kvt")) return "Orvane.Kvt";
    return {};
}
