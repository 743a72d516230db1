// The handler global's preferences: the default validation settings written once, the
// provider order of a context and the recent signing-server addresses.
#include "CHxCab.h"
#include "PrefsTestSupport.h"
#include "QvkHandlerGlobalPrefs.h"

#include <string>

namespace {

class HandlerGlobalPrefs : public prefstest::ProfileTest {};

// The text entries of an index-keyed list.
std::vector<std::string> Texts(const CHxCab& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; list.HasKey(i); ++i) {
        CHxText t(list.GetTextRef(i));
        int32_t n = 0;
        const char* b = t.GetBytesRef(&n, TextEncoding::Viewer8Bit);
        out.emplace_back(b ? b : "", b ? static_cast<size_t>(n) : 0u);
    }
    return out;
}

TEST_F(HandlerGlobalPrefs, PolicyKeysAreTheDottedTextInHexAndFourZeros) {
    EXPECT_EQ(QvkHandler_PolicyKey("1.3"), "312E330000");
    EXPECT_EQ(QvkHandler_PolicyKey("1.3.36.8.1.1").substr(0, 4), "312E");
}

TEST_F(HandlerGlobalPrefs, DefaultValidationSettingsAreWrittenOnce) {
    CQvkHandlerPrefs prefs;
    // An unrelated key and a stale entry under the copied policy stay or go as written.
    {
        CHxCab tree, other, stale;
        other.PutInt("Kept", 1);
        stale.PutInt("Stale", 1);
        tree.PutCab("Other", other.Handover());
        tree.PutCab(QvkHandler_PolicyKey("1.2.840.114021.1").c_str(), stale.Handover());
        TarvCab given = tree.Handover();
        prefs.PutCab("HxPKI:CustomCertPrefs", given);
    }
    QvkHandler_WriteDefaultValidationPrefs(prefs);
    EXPECT_TRUE(prefs.GetBool("QvkHandler:CustomPrefsCreated", false));
    CHxCab tree = CHxCab::Adopt(prefs.GetCab("HxPKI:CustomCertPrefs"));
    ASSERT_FALSE(tree.IsEmpty());
    EXPECT_TRUE(tree.HasKey("Other"));
    CHxCab ebt = tree.GetCab(QvkHandler_PolicyKey("1.2.840.114021.1.1.1").c_str());
    CHxCab ocsp = ebt.GetCab("Orvane_OCSPRevChecker");
    CHxCab url = ocsp.GetCab("URLToConsult");
    CHxCab url0 = url.GetCab("0");
    EXPECT_EQ(url0.GetInt("Value", -1), 3);
    CHxCab builder = ebt.GetCab("Orvane_ChainBuilder");
    CHxCab oids = builder.GetCab("AcceptablePolicyOIDs");
    CHxCab second = oids.GetCab("1");
    CHxCab secondList = second.GetCab("Value");
    EXPECT_EQ(Texts(secondList).size(), 12u);
    EXPECT_EQ(second.GetInt("Start", 0), 2);
    CHxCab copied = tree.GetCab(QvkHandler_PolicyKey("1.2.840.114021.1").c_str());
    EXPECT_FALSE(copied.HasKey("Stale")) << "replaced whole by the copy";
    EXPECT_TRUE(copied.HasKey("Orvane_ChainBuilder"));
    CHxCab sig = tree.GetCab(QvkHandler_PolicyKey("1.3.36.8.1.1").c_str());
    EXPECT_TRUE(sig.HasKey("Orvane_Validation"));

    // Once created, nothing changes, even an emptied tree.
    CHxCab empty;
    TarvCab given = empty.Handover();
    prefs.PutCab("HxPKI:CustomCertPrefs", given);
    QvkHandler_WriteDefaultValidationPrefs(prefs);
    CHxCab after = CHxCab::Adopt(prefs.GetCab("HxPKI:CustomCertPrefs"));
    EXPECT_EQ(after.NumKeys(), 0);
}

TEST_F(HandlerGlobalPrefs, ProviderOrder) {
    CQvkHandlerPrefs prefs;
    CHxCab none = CHxCab::Adopt(QvkHandler_GetSPIPrefs(prefs));
    EXPECT_EQ(none.NumKeys(), 1);
    CHxCab rev = none.GetCab("RevocationChecker");
    EXPECT_EQ(Texts(rev),
              (std::vector<std::string>{"Orvane_OCSPRevChecker", "Orvane_CRLRevChecker"}));

    CHxCab spis, order;
    order.PutText(0, CHxText("Orvane_CRLRevChecker", TextEncoding::PDFText).Text());
    spis.PutCab("RevocationChecker", order.Handover());
    spis.PutInt("CredProvider", 2);
    TarvCab given = spis.Handover();
    prefs.PutCab("HxPKI:SPIs", given);
    CHxCab set = CHxCab::Adopt(QvkHandler_GetSPIPrefs(prefs));
    CHxCab setRev = set.GetCab("RevocationChecker");
    EXPECT_EQ(Texts(setRev), (std::vector<std::string>{"Orvane_CRLRevChecker"}));
    EXPECT_EQ(set.GetInt("CredProvider", 0), 2);
}

TEST_F(HandlerGlobalPrefs, RecentServerURLsHoldEachOnceMostRecentFirst) {
    CQvkHandlerPrefs prefs;
    EXPECT_TRUE(QvkHandler_GetRecentServerURLs(prefs).empty());
    for (const char* url : {"https://a.example/", "https://b.example/", "https://a.example/"})
        QvkHandler_AddRecentServerURL(prefs, url);
    EXPECT_EQ(QvkHandler_GetRecentServerURLs(prefs),
              (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
}

} // namespace
