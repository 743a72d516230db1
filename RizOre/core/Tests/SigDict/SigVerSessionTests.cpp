// The queries on a field's last verification session, over a stand-in of the default
// handler's session answers: time-stamp time, status, icon and chain; the revocation check's
// checker, dates and signer; the date formatters; and the neutral answers when the state, the
// session or the time stamp is missing.
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/State/SigLayerState.h"
#include "RizOre/SigDict/SigVerSessionQueries.h"
#include "RizOre/Settings/SettingsText.h"

#include "SigTestSupport.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "SecurityHandler.h"

#include "HostTestViewer.h"

#include <TarvCabHFT.h>

#include <optional>

namespace {

using namespace sigtest;
namespace hs = tarv::host::sig;

struct Session : IVerSessionQueries {
    TimeStampView ts;
    RevocationView rev;
    int32_t alt = 0, shortest = 0, shown = 0;
    TimeStampView TimeStamp(void*) override { return ts; }
    RevocationView Revocation(void*) override { return rev; }
    int32_t AltTrustedChains(void*) override { return alt; }
    int32_t ShortestTrustedChain(void*) override { return shortest; }
    void ShowSignerChain(void*) override { ++shown; }
};

std::string Text(const char* id) {
    return Utf8(CHxText(static_cast<uint16_t>(SigIds(id))));
}

TarvDateRec Date(int16_t y, int16_t mo, int16_t d) {
    TarvDateRec r{};
    r.year = y;
    r.month = mo;
    r.day = d;
    r.hour = 12;
    return r;
}

class SigVerSession : public SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        holder_.emplace();
        old_ = SetSigFieldStates(&DefaultSigFieldStates());
        SetVerSessionQueries(&S());
        doc_ = Open(Copy("openssl-kind2.pdf", "doc.pdf"));
        field_ = hs::FieldByName(doc_.Doc(), "Sig1", &widget_);
    }
    void TearDown() override {
        SetVerSessionQueries(nullptr);
        DefaultSigFieldStates().Forget(nullptr);
        SetSigFieldStates(old_);
        holder_.reset();
        SigTest::TearDown();
    }
    SigFieldState* State(bool withSession) {
        SigFieldState* s =
            DefaultSigFieldStates().Get(doc_.Doc(), CQelObj(field_), CQelObj(widget_),
                                        &handler->rec, handler->rec.engine, true);
        s->results.EnsureCab();
        if (withSession)
            HX_HOST_CALL(
                "test",
                HostEntry<TarvCabEntry::PutPointerProc>(gHxExtraHFT, TarvCabEntry::kPutPointer)(
                    s->results.Cab(), kVerSessionKey, kVerSessionType, &S(), nullptr));
        return s;
    }
    void TimeStamped() {
        S().ts.hasInfo = true;
        S().ts.providerId = "TSP";
        S().ts.hasObject = true;
        TarvDateRec t = Date(2026, 12, 27);
        S().ts.properties.PutBinary("Time", &t, sizeof t);
    }
    ISigFieldStates* old_ = nullptr;
    std::optional<Session> holder_;
    Session& S() { return *holder_; }
    CPDDoc doc_;
    TarvQelObj field_{}, widget_{};
};

TEST_F(SigVerSession, TimeStampAnswersAlongTheWay) {
    std::string time = "untouched", status = "untouched";
    // No state: nothing set.
    EXPECT_EQ(CSign_GetTimeStampInfo(doc_.Doc(), field_, widget_, &time, &status, nullptr), 0);
    EXPECT_EQ(time, "untouched");
    // A state without a session: the two texts, answer 0.
    State(false);
    EXPECT_EQ(CSign_GetTimeStampInfo(doc_.Doc(), field_, widget_, &time, &status, nullptr), 0);
    EXPECT_EQ(time, Text("IDS_NOT_AVAILABLE"));
    EXPECT_EQ(status, Text("IDS_TABBEDSIGPROP_TIMESTAMP_NOTIMESTAMP"));
    // A session without a time stamp, and one whose provider is not the time-stamp one.
    State(true);
    EXPECT_EQ(CSign_GetTimeStampInfo(doc_.Doc(), field_, widget_, &time, &status, nullptr), 0);
    TimeStamped();
    S().ts.providerId = "OCSP";
    EXPECT_EQ(CSign_GetTimeStampInfo(doc_.Doc(), field_, widget_, &time, &status, nullptr), 0);
    // A valid time stamp with a time and a trusted chain.
    S().ts.providerId = "TSP";
    S().ts.anyGoodChain = true;
    S().ts.firstTrustedChain = {HxUtil::CMemBlob(HxUtil::CConstMem("ta", 2)),
                                HxUtil::CMemBlob(HxUtil::CConstMem("root", 4))};
    std::vector<HxUtil::CMemBlob> chain;
    EXPECT_EQ(CSign_GetTimeStampInfo(doc_.Doc(), field_, widget_, &time, &status, &chain), 1);
    EXPECT_EQ(time, CSign_FormatTimeValue(S().ts.properties));
    EXPECT_NE(time.find("20261227"), std::string::npos) << time;
    EXPECT_EQ(status, Text("IDS_TABBEDSIGPROP_TIMESTAMP_VALID"));
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[1].Size(), 4u);
    // "NoTime": answer 0, the status from the object, the time text as set first.
    S().ts.properties.PutBool("NoTime", true);
    S().ts.objectStatus = 1;
    EXPECT_EQ(CSign_GetTimeStampInfo(doc_.Doc(), field_, widget_, &time, &status, nullptr), 0);
    EXPECT_EQ(time, Text("IDS_NOT_AVAILABLE"));
    EXPECT_EQ(status, Text("IDS_TABBEDSIGPROP_TIMESTAMP_INVALID"));
}

TEST_F(SigVerSession, TimeStampStatusTextAndIcon) {
    TimeStampView v;
    EXPECT_EQ(CSign_GetTimeStampStatus(nullptr), -1);
    EXPECT_EQ(CSign_GetTimeStampStatus(&v), -1);
    v.hasObject = true;
    EXPECT_EQ(CSign_GetTimeStampStatus(&v), 0);
    v.bestChain = true; // a valid token whose authority is not trusted, a best chain exists
    EXPECT_EQ(CSign_GetTimeStampStatus(&v), 4);
    EXPECT_EQ(CSign_GetTimeStampStatusTextId(4), "IDS_TABBEDSIGPROP_TIMESTAMP_EXPIRED");
    v.anyGoodChain = true;
    EXPECT_EQ(CSign_GetTimeStampStatus(&v), 0);
    v.objectStatus = 3;
    EXPECT_EQ(CSign_GetTimeStampStatus(&v), 3);
    const struct {
        int32_t status;
        const char* text;
        const char* icon;
    } rows[] = {{0, "IDS_TABBEDSIGPROP_TIMESTAMP_VALID", "C_Timeout_Md_N.png"},
                {1, "IDS_TABBEDSIGPROP_TIMESTAMP_INVALID", "A_SecurityBad_Sm_N.png"},
                {2, "IDS_TABBEDSIGPROP_TIMESTAMP_UNKNOWN", "A_SecurityCheckProgress_Sm_N.png"},
                {3, "IDS_TABBEDSIGPROP_TIMESTAMP_UNKNOWN", "A_SecurityProblem_Sm_N.png"},
                {4, "IDS_TABBEDSIGPROP_TIMESTAMP_EXPIRED", "C_Timeout_Md_N.png"},
                {-1, "", ""},
                {5, "", ""}};
    for (auto& r : rows) {
        EXPECT_EQ(CSign_GetTimeStampStatusTextId(r.status), r.text);
        EXPECT_EQ(CSign_GetTimeStampIcon(r.status), r.icon);
    }
}

TEST_F(SigVerSession, RevocationInformation) {
    int32_t kind = 9, status = 9;
    int16_t src = 9, errs = 9;
    std::string from, to, signer;
    EXPECT_EQ(CSign_GetRevocationInfo(doc_.Doc(), field_, widget_, &kind, &status, &src, &errs,
                                      &from, &to, &signer),
              0);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(from, Text("IDS_NOT_AVAILABLE"));
    State(true);
    // No result: 1 with the outputs as set first.
    EXPECT_EQ(CSign_GetRevocationInfo(doc_.Doc(), field_, widget_, &kind, &status, &src, &errs,
                                      &from, &to, &signer),
              1);
    EXPECT_EQ(kind, -1);
    // A checker other than OCSP or CRL: 0 after kind -1.
    S().rev.hasResult = true;
    S().rev.checker = "Other_RevChecker";
    S().rev.status = 2;
    EXPECT_EQ(CSign_GetRevocationInfo(doc_.Doc(), field_, widget_, &kind, &status, &src, &errs,
                                      &from, &to, &signer),
              0);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(status, 2);
    S().rev.checker = "Orvane_OCSPRevChecker";
    S().rev.source = 1;
    S().rev.hasErrors = true;
    S().rev.validFrom = Date(2026, 1, 2);
    // A result whose certificates name no signer keeps the signer "not available".
    signer.clear();
    EXPECT_EQ(CSign_GetRevocationInfo(doc_.Doc(), field_, widget_, &kind, &status, &src, &errs,
                                      &from, &to, &signer),
              1);
    EXPECT_EQ(signer, Text("IDS_NOT_AVAILABLE"));
    S().rev.signerName = "Test OCSP Responder";
    EXPECT_EQ(CSign_GetRevocationInfo(doc_.Doc(), field_, widget_, &kind, &status, &src, &errs,
                                      &from, &to, &signer),
              1);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(src, 1);
    EXPECT_EQ(errs, 1);
    EXPECT_EQ(from, CSign_FormatDate(&*S().rev.validFrom));
    EXPECT_EQ(to, Text("IDS_NOT_AVAILABLE"));
    EXPECT_EQ(signer, "Test OCSP Responder");
    EXPECT_EQ(CSign_RevCheckerKind("Orvane_CRLRevChecker"), 1);
}

TEST_F(SigVerSession, DatesAndTheAlternativeTrustQuestion) {
    EXPECT_EQ(CSign_FormatDate(nullptr), Text("IDS_UNKNOWN"));
    TarvDateRec d = Date(2026, 3, 4);
    std::string text = CSign_FormatDate(&d);
    ASSERT_GT(text.size(), 11u) << text;
    EXPECT_EQ(text[4], '/');
    EXPECT_EQ(text[7], '/');
    EXPECT_EQ(CSign_FormatTimeValue(CHxCab()), "");

    // Without the global state, and for a PKCS#1 signature whatever its chains: 0.
    SigFieldState* s = State(true);
    s->sigInfo.PutInt("idPriv", 10);
    S().alt = 2;
    EXPECT_EQ(CSign_HasAltTrustOnly(doc_.Doc(), field_, widget_), 0);
    struct Prefs : ISigLayerPrefs {
        bool GetInt(const char*, int32_t*) override { return false; }
        bool GetBool(const char*, bool*) override { return false; }
        bool GetAtom(const char*, TarvAtom*) override { return false; }
    } prefs;
    SetSigLayerPrefs(&prefs);
    EXPECT_EQ(CSign_HasAltTrustOnly(doc_.Doc(), field_, widget_), 1); // no trusted chain at all
    S().shortest = 1;
    EXPECT_EQ(CSign_HasAltTrustOnly(doc_.Doc(), field_, widget_), 0);
    S().shortest = 3;
    EXPECT_EQ(CSign_HasAltTrustOnly(doc_.Doc(), field_, widget_), 1);
    CQelDoc qel(doc_.GetQelDoc());
    CQelObj(field_)
        .DictGet(QelAtom("V"))
        .DictPut(QelAtom("SubFilter"), qel.NewName(QelAtom("orvq.x509.rsa_sha1"), false));
    EXPECT_EQ(CSign_HasAltTrustOnly(doc_.Doc(), field_, widget_), 0);
    SetSigLayerPrefs(nullptr);
    CSign_ShowSignerChain(doc_.Doc(), field_, widget_);
    EXPECT_EQ(S().shown, 1);
}

} // namespace

namespace {

std::string Utf8(const CHxText& t) {
    return settings::TextUTF8(t);
}

// The table entries hand their arguments to the queries and write the texts into host texts.
TEST_F(SigVerSession, TheTableEntriesForwardToTheQueries) {
    CHxText time, status, from, to, signer;
    time.EnsureText();
    status.EnsureText();
    from.EnsureText();
    to.EnsureText();
    signer.EnsureText();
    EXPECT_EQ(PrivRizOreHFT_OpenVerSession(doc_.Doc(), field_, widget_, time.Text(), status.Text(),
                                           nullptr),
              0);
    EXPECT_EQ(Utf8(time), "") << "no state: the texts untouched";
    State(true);
    TimeStamped();
    S().ts.providerId = "TSP";
    S().ts.anyGoodChain = true;
    EXPECT_EQ(PrivRizOreHFT_OpenVerSession(doc_.Doc(), field_, widget_, time.Text(), status.Text(),
                                           nullptr),
              1);
    EXPECT_EQ(Utf8(time), CSign_FormatTimeValue(S().ts.properties));
    EXPECT_EQ(Utf8(status), Text("IDS_TABBEDSIGPROP_TIMESTAMP_VALID"));

    S().rev.hasResult = true;
    S().rev.checker = "Orvane_CRLRevChecker";
    S().rev.signerName = "Test CRL Signer";
    int32_t kind = 9, revStatus = 9;
    int16_t src = 9, errs = 9;
    EXPECT_EQ(PrivRizOreHFT_VerSessionQuery(doc_.Doc(), field_, widget_, &kind, &revStatus, &src,
                                            &errs, from.Text(), to.Text(), signer.Text()),
              1);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(Utf8(signer), "Test CRL Signer");
    EXPECT_EQ(Utf8(to), Text("IDS_NOT_AVAILABLE"));
    EXPECT_EQ(PrivRizOreHFT_GetVerificationTime(doc_.Doc(), field_, widget_),
              CSign_HasAltTrustOnly(doc_.Doc(), field_, widget_));
    EXPECT_EQ(PrivRizOreHFT_VerSessionOp(doc_.Doc(), field_, widget_), 0);
}

} // namespace
