#include "QvkHandlerGlobalPrefs.h"

#include "CaughtFailure.h"
#include "CHxCab.h"
#include "CHxText.h"

#include <initializer_list>

namespace {

// A one-element list: "0" -> { "Value": value }.
template <class Put> CHxCab Setting(Put put) {
    CHxCab value, list;
    value.EnsureCab();
    list.EnsureCab();
    put(value);
    list.PutCab("0", value.Handover());
    return list;
}

void Put(CHxCab& parent, const char* key, CHxCab& child) {
    parent.PutCab(key, child.Handover());
}

void PutBool(CHxCab& provider, const char* key, bool v) {
    CHxCab s = Setting([&](CHxCab& c) { c.PutBool("Value", v); });
    Put(provider, key, s);
}
void PutInt(CHxCab& provider, const char* key, int32_t v) {
    CHxCab s = Setting([&](CHxCab& c) { c.PutInt("Value", v); });
    Put(provider, key, s);
}
void PutText(CHxCab& provider, const char* key, const char* v) {
    CHxCab s =
        Setting([&](CHxCab& c) { c.PutText("Value", CHxText(v, TextEncoding::PDFText).Text()); });
    Put(provider, key, s);
}

CHxCab TextList(std::initializer_list<const char*> texts) {
    CHxCab list;
    list.EnsureCab();
    int32_t i = 0;
    for (const char* t : texts)
        list.PutText(i++, CHxText(t, TextEncoding::PDFText).Text());
    return list;
}

// The sub-cabinet under key, made when missing; the parent keeps it.
class Sub {
public:
    Sub(CHxCab& parent, const char* key) : cab_(Made(parent, key).GetCab(key)) {}
    Sub(const Sub&) = delete;
    Sub& operator=(const Sub&) = delete;
    operator CHxCab&() { return cab_; }
    CHxCab& cab() { return cab_; }

private:
    static CHxCab& Made(CHxCab& parent, const char* key) {
        if (parent.GetType(key) != kTarvCabCab) {
            CHxCab fresh;
            Put(parent, key, fresh);
        }
        return parent;
    }
    CHxCab cab_;
};

} // namespace

std::string QvkHandler_PolicyKey(const char* dotted) {
    static const char* kHex = "0123456789ABCDEF";
    std::string key;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(dotted); *p; ++p) {
        key.push_back(kHex[*p >> 4]);
        key.push_back(kHex[*p & 15]);
    }
    return key + "0000";
}

void QvkHandler_WriteDefaultValidationPrefs(CQvkHandlerPrefs& prefs) {
    if (prefs.GetBool("QvkHandler:CustomPrefsCreated", false)) return;
    CHxCab tree = CHxCab::Adopt(prefs.GetCab("HxPKI:CustomCertPrefs"));
    if (tree.IsEmpty()) tree.EnsureCab();

    const std::string ebt = QvkHandler_PolicyKey("1.2.840.114021.1.1.1");
    {
        Sub entry(tree, ebt.c_str());
        Sub ocsp(entry, "Orvane_OCSPRevChecker");
        PutInt(ocsp, "URLToConsult", 3);
        PutBool(ocsp, "SignRequest", true);
        PutBool(ocsp, "SendNonce", true);
        PutText(ocsp, "SignCertOID", "1.2.840.114021.1");
        PutBool(ocsp, "AuthorizedResponder", true);
        Sub builder(entry, "Orvane_ChainBuilder");
        CHxCab policies;
        CHxCab first, second;
        CHxCab firstList = TextList({"1.2.840.114021.1.6.1", "1.2.840.114021.1.2.1"});
        Put(first, "Value", firstList);
        first.PutInt("Start", 1);
        first.PutInt("End", 1);
        CHxCab secondList = TextList(
            {"1.2.840.114021.1.4.1", "1.2.840.114021.1.4.2", "1.2.840.114021.1.7.2",
             "1.2.840.114021.1.10.1", "1.2.840.114021.1.10.2", "1.2.840.114021.1.13.2",
             "1.2.840.114021.1.16.2", "1.2.840.114021.1.19.2", "1.2.840.114021.1.22.2",
             "1.2.840.114021.1.25.2", "1.2.840.114021.1.28.2", "1.2.840.114021.1.30.2"});
        Put(second, "Value", secondList);
        second.PutInt("Start", 2);
        second.PutInt("End", 2);
        Put(policies, "0", first);
        Put(policies, "1", second);
        Put(builder, "AcceptablePolicyOIDs", policies);
        // The entry of the policy above it is a copy of this one, whole.
        CHxCab copy(entry.cab().Cab());
        Put(tree, QvkHandler_PolicyKey("1.2.840.114021.1").c_str(), copy);
    }
    {
        Sub entry(tree, QvkHandler_PolicyKey("1.3.36.8.1.1").c_str());
        Sub crl(entry, "Orvane_CRLRevChecker");
        PutBool(crl, "RequireAKI", true);
        Sub validation(entry, "Orvane_Validation");
        PutInt(validation, "ValidityModel", 1);
        Sub builder(entry, "Orvane_ChainBuilder");
        PutBool(builder, "AllowCAToIssueAC", true);
        PutBool(builder, "CheckCABasicConstraints", false);
        Sub ocsp(entry, "Orvane_OCSPRevChecker");
        PutBool(ocsp, "RequireOCSPCertHash", false);
        PutBool(ocsp, "AllowOCSPNoCheck", false);
    }
    TarvCab given = tree.Handover();
    prefs.PutCab("HxPKI:CustomCertPrefs", given);
    prefs.PutBool("QvkHandler:CustomPrefsCreated", true);
}

TarvCab QvkHandler_GetSPIPrefs(const CQvkHandlerPrefs& prefs) {
    CHxCab out;
    out.EnsureCab();
    CHxCab spis = CHxCab::Adopt(prefs.GetCab("HxPKI:SPIs"));
    for (const char* kind :
         {"CertGraphBuilder", "RevocationChecker", "PublicKeyOperations", "CredProvider",
          "DirectoryProvider", "AuthPropProvider", "UnauthPropProvider", "AuthMechanisms",
          "Unknown"}) {
        if (spis.IsEmpty()) break;
        if (spis.GetType(kind) == kTarvCabCab) {
            CHxCab from = spis.GetCab(kind), list;
            list.EnsureCab();
            for (int32_t i = 0; from.HasKey(i); ++i)
                list.PutText(i, from.GetTextRef(i));
            Put(out, kind, list);
        } else if (spis.GetType(kind) == kTarvCabInt) {
            out.PutInt(kind, spis.GetInt(kind, 0));
        }
    }
    if (spis.IsEmpty() || !spis.HasKey("RevocationChecker")) {
        CHxCab order = TextList({"Orvane_OCSPRevChecker", "Orvane_CRLRevChecker"});
        Put(out, "RevocationChecker", order);
    }
    TarvCab answer = out.Handover();
    return answer;
}

std::vector<std::string> QvkHandler_GetRecentServerURLs(const CQvkHandlerPrefs& prefs) {
    std::vector<std::string> urls;
    CHxCab db = CHxCab::Adopt(prefs.GetCab("QvkHandler:RCV2"));
    if (db.IsEmpty() || db.GetType("RecentServerURLs") != kTarvCabCab) return urls;
    CHxCab list = db.GetCab("RecentServerURLs");
    for (int32_t i = 0; list.HasKey(i); ++i) {
        CHxText t = list.GetText(i);
        int32_t n = 0;
        const char* bytes = t.GetBytesRef(&n, TextEncoding::Viewer8Bit);
        urls.emplace_back(bytes ? bytes : "", bytes ? static_cast<size_t>(n) : 0u);
    }
    return urls;
}

void QvkHandler_AddRecentServerURL(CQvkHandlerPrefs& prefs, const std::string& url) {
    try {
        std::vector<std::string> urls = QvkHandler_GetRecentServerURLs(prefs);
        std::erase(urls, url);
        urls.insert(urls.begin(), url);
        CHxCab db = CHxCab::Adopt(prefs.GetCab("QvkHandler:RCV2"));
        db.EnsureCab();
        CHxCab list;
        list.EnsureCab();
        for (size_t i = 0; i < urls.size(); ++i)
            list.PutText(static_cast<int32_t>(i),
                         CHxText(urls[i].c_str(), TextEncoding::Viewer8Bit).Text());
        Put(db, "RecentServerURLs", list);
        TarvCab given = db.Handover();
        prefs.PutCab("QvkHandler:RCV2", given);
    } catch (...) {
        LogCaughtFailure("QvkHandlerGlobalPrefs", __LINE__, "storing the recent server addresses");
    }
}
