// Signature information: defaults and reading rules, the operations that set known states,
// the derived modification, icon and appearance states, and the status and value texts built
// from the string resources (or the handler's own).
#include "SigTestSupport.h"

#include "RizOre/SigDict/CSigBase.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/SigDict/SigInfo.h"

#include "HostTestCore.h"

#include <TarvCabHFT.h>

namespace {

using namespace sigtest;

class SigInfoStates : public SigTest {
protected:
    std::string Res(const char* id) { return Utf8(CHxText(static_cast<uint16_t>(SigIds(id)))); }
};

TEST_F(SigInfoStates, AFreshCabinetReadsItsDefaultsAndOutOfRangeValuesReadAsDefaults) {
    SigInfo info;
    EXPECT_EQ(info.Id(), 1);
    EXPECT_EQ(info.SigIconState(), 1);
    EXPECT_EQ(info.Digest(), 0);
    EXPECT_EQ(info.Doc(), 0);
    EXPECT_EQ(info.Obj(), 0);
    EXPECT_TRUE(SigInfo_IsUnvalidated(info));
    info.SetId(7);
    info.SetDoc(9);
    EXPECT_EQ(info.Id(), 1);
    EXPECT_EQ(info.Doc(), 0);
    EXPECT_STREQ(SigValidityName(9), "kDSSigValUnknown");
    EXPECT_STREQ(SigValidityName(7), "kDSSigValTrue");
    // A digest status counts as a validation; one that cannot be read does not.
    info.SetDigest(9);
    EXPECT_TRUE(SigInfo_IsUnvalidated(info));
    info.SetDigest(1);
    EXPECT_FALSE(SigInfo_IsUnvalidated(info));
    tarv::host::Host::Get().FailEntry("HxExtra", TarvCabEntry::kGetInt, 0x40000001);
    EXPECT_TRUE(SigInfo_IsUnvalidated(info));
}

// The host's two modification answers as validation records them ("mod", "docModsInvalSig"),
// with the object validity the references left, make the modification state and the validity
// shown: no change, only the security store, allowed and forbidden changes, for an approval and
// for a certification.
TEST_F(SigInfoStates, TheModificationAnswersMakeTheStateAndTheValidity) {
    struct Case {
        const char* name;
        bool auth;
        int32_t obj; // what the references left: 4 none, 7 verified, 6 refused
        bool mod;
        int32_t kind; // docModsInvalSig
        int32_t modState, ds;
    } const cases[] = {
        {"approval, unchanged", false, 4, false, 0, 9, 4},
        {"approval, only the security store", false, 4, false, 1, 9, 4},
        {"approval, allowed changes", false, 4, true, 0, 11, 4},
        {"approval, forbidden changes", false, 4, true, 2, 5, 2},
        {"approval, a refused lock", false, 6, true, 2, 6, 2},
        {"certification, unchanged", true, 7, false, 0, 10, 4},
        {"certification, only the security store", true, 7, false, 1, 10, 4},
        {"certification, allowed changes", true, 7, true, 0, 18, 4},
        {"certification, a refused reference", true, 6, true, 2, 6, 2},
        // No reference caught it (none there): the host's forbidden answer still holds.
        {"certification without references, forbidden changes", true, 4, true, 2, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SigInfo info;
        SigInfo_SetUnbound(info);
        info.SetId(4);
        info.SetTrustFlags(0xFFFF);
        info.SetAuth(c.auth);
        info.SetDigest(7);
        info.SetDoc(4);
        info.SetObj(c.obj);
        info.SetMod(c.mod);
        info.SetDocModsInvalSig(c.kind);
        SigInfo_BuildStatusText(info);
        EXPECT_EQ(info.ModState(), c.modState);
        EXPECT_EQ(info.Ds(), c.ds);
    }
}

TEST_F(SigInfoStates, KnownStatesAndTheStatesDerivedFromThem) {
    SigInfo info;
    SigInfo_SetJustSigned(info);
    SigInfo_BuildStatusText(info);
    EXPECT_EQ(info.ModState(), 7);
    EXPECT_EQ(info.SigIconState(), 5);
    EXPECT_EQ(info.Ds(), 4);
    SigInfo_SetJustSigned(info);
    info.SetAuth(true);
    SigInfo_BuildStatusText(info);
    EXPECT_EQ(info.ModState(), 8);
    EXPECT_EQ(info.SigIconState(), 12);
    EXPECT_EQ(info.Ds(), 4);

    SigInfo_SetUnbound(info);
    info.SetDigest(7);
    info.SetDoc(4);
    info.SetMod(true);
    info.SetDocModsInvalSig(0);
    SigInfo_BuildStatusText(info);
    EXPECT_EQ(info.Obj(), 7);
    EXPECT_EQ(info.ModState(), 11);
    EXPECT_EQ(info.SigIconState(), 4); // id 1, warning for changes
    info.SetId(4);
    SigInfo_BuildStatusText(info);
    EXPECT_EQ(info.SigIconState(), 6);
    EXPECT_EQ(Utf8(CHxText(info.cab.GetTextRef("ORVQ:modPropTextState"))),
              "The revision covered by this signature has not been altered, but later changes "
              "were made.");

    // "doc" 6 is never overwritten by the digest state.
    SigInfo_SetUnbound(info);
    info.SetDigest(7);
    info.SetDoc(6);
    SigInfo_BuildStatusText(info);
    EXPECT_EQ(info.Int("doc", 0), 6);
    EXPECT_EQ(info.ModState(), 5);

    SigInfo_SetUnbound(info);
    info.SetDoc(2);
    SigInfo_SetTrouble(info);
    EXPECT_EQ(info.Doc(), 2);
    EXPECT_EQ(info.Digest(), 1);
    EXPECT_EQ(info.Obj(), 1);
    SigInfo_SetBytesNotReady(info);
    EXPECT_EQ(info.Digest(), 2);

    // Invalid trouble: the reason in brackets, removed when there is none.
    SigInfo_SetInvalidTrouble(info, 0, "broken range");
    EXPECT_EQ(Utf8(info.InvalidTroubleReason()), "(broken range)");
    EXPECT_EQ(info.Digest(), 3);
    SigInfo_SetInvalidTrouble(info, SigIds("IDS_SigValInvalidTroubleByteRange"), nullptr);
    EXPECT_EQ(Utf8(info.InvalidTroubleReason()), "(The signed byte range is not valid.)");
    SigInfo_SetInvalidTrouble(info, 0, "");
    EXPECT_FALSE(info.cab.HasKey("ORVQ:invalidTroubleReason"));
    SigInfo_SetByErrorKind(info, 4, 0, nullptr); // changes nothing
    EXPECT_EQ(info.Digest(), 3);
    SigInfo_SetByErrorKind(info, 0, 0, nullptr);
    EXPECT_EQ(info.Digest(), 0);
}

TEST_F(SigInfoStates, IconStatesFollowTheModificationStateIdentityAndTrust) {
    struct Row {
        int32_t m, id, trust;
        bool auth, warn;
        int32_t sig, mod;
    };
    const Row rows[] = {
        {1, 1, 0, false, true, 1, 1},   {1, 1, 0, true, true, 8, 8},
        {5, 4, 0, false, true, 2, 2},   {9, 2, 0, true, true, 9, 5},
        {10, 4, 2, true, true, 12, 12}, {10, 4, 0, true, true, 10, 12},
        {9, 4, 0, false, true, 5, 5},   {9, 3, 0, false, true, 3, 5},
        {11, 3, 0, false, false, 3, 5}, {12, 3, 0, false, false, 4, 7},
        {11, 4, 0, false, false, 5, 5}, {12, 4, 0, false, false, 6, 7},
        {13, 4, 0, false, true, 6, 6},  {16, 1, 0, false, false, 3, 3},
        {17, 1, 0, true, true, 8, 8},   {18, 4, 2, true, true, 12, 12},
        {18, 3, 0, true, true, 10, 12}, {21, 4, 0, false, true, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.m);
        EXPECT_EQ(SigInfo_SigIconState(r.m, r.id, r.trust, r.auth, r.warn), r.sig);
        EXPECT_EQ(SigInfo_ModIconState(r.m, r.auth, r.warn), r.mod);
    }
    for (auto [s, ds] : {std::pair{0, 0}, {1, 1}, {9, 2}, {11, 3}, {13, 4}})
        EXPECT_EQ(SigInfo_DsOfIconState(s), ds);
}

TEST_F(SigInfoStates, StatusTextsComeFromTheTablesOrFromTheHandler) {
    SigInfo info;
    info.SetDigest(7);
    info.SetDoc(4);
    info.SetMod(true);
    info.SetId(3);
    // Kind 2 lines: line 1 and line 2 of row 11, then the identity text, then nothing.
    EXPECT_EQ(Utf8(SigInfo_GetStatusText(info, nullptr, 2, 0)),
              Res("IDS_SigValModDSAV1SigRevChanges"));
    EXPECT_EQ(Utf8(SigInfo_GetStatusText(info, nullptr, 2, 1)),
              "Later revisions have changed the document.");
    EXPECT_EQ(Utf8(SigInfo_GetStatusText(info, nullptr, 2, 2)),
              Res("IDS_SigValIdDSAVDefaultValid"));
    EXPECT_EQ(Utf8(SigInfo_GetStatusText(info, nullptr, 2, 3)), "");
    EXPECT_EQ(SigInfo_GetStatusText(info, nullptr, 9, 0).Text(), nullptr);
    EXPECT_EQ(Utf8(SigInfo_GetStatusText(info, nullptr, 8, 1)), "");
    // The status text: title, property text and the identity sentence, names replaced, one
    // blank between the sentences.
    std::string status = Utf8(SigInfo_GetStatusText(info, nullptr, 4, 0));
    EXPECT_EQ(status.find("%s"), std::string::npos) << status;
    EXPECT_EQ(status, Res("IDS_SigValIconPropTitleUnknown")
                              .replace(Res("IDS_SigValIconPropTitleUnknown").find("%sNAME%"), 7,
                                       "Unknown") +
                          " The revision covered by this signature has not been altered, but "
                          "later changes were made." +
                          " Signature is valid.");

    // With icon state 5 the tooltip is the template alone.
    SigInfo valid;
    SigInfo_SetJustSigned(valid);
    SigInfo_BuildStatusText(valid);
    EXPECT_EQ(Utf8(SigInfo_GetStatusText(valid, nullptr, 3, 0)),
              Res("IDS_SigValIconDSTooltipValid"));
    // An empty signer name reads as the text of IDS_UNKNOWN.
    valid.SetSignerName(CHxText("", TextEncoding::Viewer8Bit).Text());
    std::string withName = Utf8(SigInfo_GetStatusText(valid, nullptr, 6, 0));
    EXPECT_EQ(withName.find("%sNAME%"), std::string::npos);
}

TEST_F(SigInfoStates, ValueTextsAreStoredWhenNotEmpty) {
    CSigBase base;
    SigInfo_SetJustSigned(base.sigInfo);
    base.results.PutText("SigValTextTop", CHxText("stale", TextEncoding::Viewer8Bit).Text());
    base.BuildValueTexts(nullptr);
    EXPECT_EQ(Utf8(CHxText(base.results.GetTextRef("SigValTextTop"))),
              Res("IDS_SigValIconDSAVTopValid"));
    EXPECT_EQ(base.results.GetType("SigValTextDetails"), kTarvCabCab);
    CHxCab details = base.results.GetCab("SigValTextDetails");
    EXPECT_TRUE(details.HasKey("0"));

    CHxCab out;
    out.EnsureCab();
    base.results.PutText("M", CHxText("D:20240101", TextEncoding::Viewer8Bit).Text());
    base.BuildSigInfo(out, nullptr);
    EXPECT_EQ(out.GetInt("status", -1), 4);
    EXPECT_EQ(Utf8(CHxText(out.GetTextRef("docValidity"))), "kDSSigValJustSigned");
    EXPECT_EQ(out.GetInt("idValidity", 0), 4);
    EXPECT_EQ(Utf8(CHxText(out.GetTextRef("date"))), "D:20240101");
    EXPECT_FALSE(out.HasKey("name"));
}

} // namespace
