// The signing workflow's answers from the field's seed values and the document, the dialogs
// reached through their doubles, the seed-value reasons, the shared data channels and the
// handlers' directories.
#include "SigTestSupport.h"

#include "RizOre/State/CDataSync.h"
#include "RizOre/State/CDirectoryManager.h"
#include "RizOre/Callbacks/SigLayerCallbacks.h"
#include "RizOre/Fields/SigSeedValues.h"
#include "RizOre/SigDict/SigningWorkflow.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "HostTestViewer.h"

namespace {

using namespace sigtest;

// The dialogs as a scripted user answers them.
struct Dialogs : ISigningDialogs {
    // The defaults confirm both dialogs and choose level 3, so a test that changes nothing has a
    // user who agrees. levelOffered and lockOptions start at values the tests never expect, which
    // keeps a dialog that did not run apart from one that was given 0.
    int32_t signingAnswer = 1, mdpAnswer = 1, mdpLevel = 3;
    int signingRuns = 0, mdpRuns = 0;
    int32_t levelOffered = -9;
    int32_t lockOptions = -1;
    int32_t RunSigningWorkflow(SigningWorkflow& w) override {
        ++signingRuns;
        // Asked while BeginSign is showing the dialog, so the answer is that of the workflow
        // BeginSign built and not of one the test made.
        lockOptions = w.GetLockDocumentOptions();
        return signingAnswer;
    }
    int32_t RunMDPSetting(TarvQelObj, int32_t& level) override {
        ++mdpRuns;
        // The level comes in as the offer and goes out as the choice through one reference, so the
        // offer has to be kept before it is overwritten.
        levelOffered = level;
        level = mdpLevel;
        return mdpAnswer;
    }
};

// Opens a copy of form.pdf for each test and installs the scripted dialogs. A test changes the
// field dictionaries of the open document, usually through Seeded, then asks a workflow about
// them; since the changes stay in the document, later steps of the same test build on earlier
// ones.
class SigWorkflow : public SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        SetSigningDialogs(&dialogs);
        path = Copy("form.pdf", "doc.pdf");
        doc = Open(path);
        qel = CQelDoc(doc.GetQelDoc());
    }
    void TearDown() override {
        // The installed pointer names a member of this fixture, so it has to go before the fixture
        // does; a later signing would otherwise call a destroyed object.
        SetSigningDialogs(nullptr);
        SigTest::TearDown();
    }
    // Sig1 with a seed-value dictionary of the entries given.
    CQelObj Seeded(std::initializer_list<std::pair<const char*, CQelObj>> entries) {
        CQelObj field = Field(doc, "Sig1");
        CQelObj sv = qel.NewDict(4, false);
        for (auto& [k, v] : entries)
            sv.DictPut(QelAtom(k), v);
        // Replaces the /SV of an earlier call, so a loop over cases sees just the entries of its
        // latest case. The field is always Sig1.
        field.DictPut(QelAtom("SV"), sv);
        return field;
    }
    SigningWorkflow Workflow(CQelObj field, uint16_t certify = 0) {
        // The workflow is handed the addresses of these two members, so they must outlive it. Each
        // call refills them, which also changes the record an earlier workflow of the same test
        // was given.
        fieldRec = SignFieldRecord{field.Value(), field.Value(), certify, {}, -1};
        request = SigningRequest{};
        request.signedObject = 1;
        return SigningWorkflow(
            {doc.Doc(), &handler->rec, handler->rec.engine, &request, &fieldRec, 1});
    }
    CQelObj Name(const char* n) { return qel.NewName(QelAtom(n), false); }
    CQelObj Int(int32_t v) { return qel.NewInteger(v, false); }

    Dialogs dialogs;
    std::string path;
    CPDDoc doc;
    CQelDoc qel;
    SignFieldRecord fieldRec{};
    SigningRequest request{};
};

TEST_F(SigWorkflow, SeedValuesAreReadOrRefused) {
    CQelObj plain = Field(doc, "Name");
    CHxCab empty(SigningWorkflow::ReadSeedValues(plain));
    EXPECT_EQ(empty.NumKeys(), 0);
    CQelObj typed = Seeded({{"Type", Name("SV")}, {"Ff", Int(1)}});
    CHxCab seed(SigningWorkflow::ReadSeedValues(typed));
    EXPECT_EQ(seed.GetInt("Ff", 0), 1);
    for (auto [type, code] : {std::pair{"Other", 0x20010012u}}) {
        CQelObj bad = Seeded({{"Type", Name(type)}});
        try {
            SigningWorkflow::ReadSeedValues(bad);
            // Reached only when nothing was raised; without it a dictionary that is wrongly
            // accepted would pass the test unnoticed.
            ADD_FAILURE() << "read";
        } catch (const asraise_error& e) {
            EXPECT_EQ(e.Code(), code);
        }
    }
    // An /SV that is no dictionary is refused with a code of its own, 0x2001000E, against
    // 0x20010012 for a dictionary with the wrong /Type.
    Field(doc, "Sig1").DictPut(QelAtom("SV"), Int(5));
    try {
        SigningWorkflow::ReadSeedValues(Field(doc, "Sig1"));
        ADD_FAILURE() << "read";
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), 0x2001000Eu);
    }
}

TEST_F(SigWorkflow, LockOptionsFollowTheSeedValuesAndTheOtherFields) {
    struct Case {
        const char* lock;
        int32_t ff;
        int32_t expected;
    };
    // A true /LockDocument adds 2 and the 128 in /Ff adds 4. The 1 is there except when false
    // meets 128, where no choice is left: true with 128 gives 1 + 2 + 4 = 7, false with 128 gives
    // 4. Sig1 and Sig2 are both unsigned here, so the seed value decides before the unsigned
    // fields are counted.
    for (const Case& c :
         {Case{"true", 128, 7}, Case{"false", 128, 4}, Case{"false", 0, 1}, Case{"true", 0, 3}}) {
        SCOPED_TRACE(std::string(c.lock) + " " + std::to_string(c.ff));
        CQelObj field = Seeded({{"LockDocument", Name(c.lock)}, {"Ff", Int(c.ff)}});
        EXPECT_EQ(Workflow(field).GetLockDocumentOptions(), c.expected);
    }
    // Without a seed: offered only while at most one signature field is unsigned.
    CQelObj sig1 = Field(doc, "Sig1");
    // The last case left its seed value in the document, and it would answer in place of the field
    // count.
    sig1.DictRemove(QelAtom("SV"));
    EXPECT_EQ(Workflow(sig1).GetLockDocumentOptions(), 0); // Sig1 and Sig2 are unsigned
    // A /V entry is enough to count as signed, even an empty dictionary. That leaves Sig1 as the
    // one unsigned field, and the lock is offered.
    Field(doc, "Sig2").DictPut(QelAtom("V"), qel.NewDict(1, true));
    EXPECT_EQ(Workflow(sig1).GetLockDocumentOptions(), 1);
    // A form template (an /XFA form the XFA table confirms): never.
    CQelObj form = qel.GetRoot().DictGet(QelAtom("AcroForm"));
    form.DictPut(QelAtom("XFA"), qel.NewDict(1, false));
    EXPECT_EQ(Workflow(sig1).GetLockDocumentOptions(), 1) << "the XFA table says no";
    tarv::host::sig::SetXFAPresent(1);
    EXPECT_EQ(Workflow(sig1).GetLockDocumentOptions(), 0);
    // The table still says yes here, so the 1 that follows shows that its answer counts only
    // together with the /XFA entry.
    form.DictRemove(QelAtom("XFA"));
    EXPECT_EQ(Workflow(sig1).GetLockDocumentOptions(), 1) << "no /XFA in the form";
    tarv::host::sig::SetXFAPresent(0);
    // A hidden signature field, a lock action or a certification: never.
    Field(doc, "Sig2").DictPut(QelAtom("F"), Int(2));
    EXPECT_EQ(Workflow(sig1).GetLockDocumentOptions(), 0);
    // Takes the hidden flag, 2, away again, so that the 0 of the next check can come only from the
    // certification.
    Field(doc, "Sig2").DictPut(QelAtom("F"), Int(4));
    EXPECT_EQ(Workflow(sig1, 1).GetLockDocumentOptions(), 0);
    CQelObj lock = qel.NewDict(1, false);
    lock.DictPut(QelAtom("Action"), Name("All"));
    // This workflow does not certify and no field is hidden any more, which leaves the lock action
    // as the reason for the 0.
    sig1.DictPut(QelAtom("Lock"), lock);
    EXPECT_TRUE(Workflow(sig1).FieldHasLockAction());
    EXPECT_EQ(Workflow(sig1).GetLockDocumentOptions(), 0);
}

TEST_F(SigWorkflow, CertificationLevelsAndAppearanceFilters) {
    CQelObj mdp = qel.NewDict(1, false);
    mdp.DictPut(QelAtom("P"), Int(4));
    // The 256 in /Ff is what makes the appearance filter required; the /AppearanceFilter entry by
    // itself only names it.
    CQelObj field = Seeded({{"MDP", mdp},
                            {"AppearanceFilter", qel.NewString("Plain", false, false)},
                            {"Ff", Int(256)}});
    SigningWorkflow w = Workflow(field, 1);
    EXPECT_TRUE(w.HasNoMDPSeed());
    EXPECT_EQ(w.GetCertificationLevel(), 2); // P 4 reads as none
    EXPECT_TRUE(w.HasAppearanceFilter());
    EXPECT_TRUE(w.IsAppearanceFilterRequired());
    EXPECT_EQ(Utf8(w.GetAppearanceFilter()), "Plain");
    // The field's seed value refers to this same dictionary, so the change needs no new Seeded
    // call. A new workflow is asked so that the check does not depend on what the first one may
    // have kept.
    mdp.DictPut(QelAtom("P"), Int(3));
    SigningWorkflow three = Workflow(field, 1);
    EXPECT_EQ(three.GetCertificationLevel(), 3);
    // A document the security-settings export wrote: level 2 whatever the seed says.
    NoteSecuritySettingsDocument(doc.Doc());
    // The seed value still says 3, so the 2 can come only from the note about the document.
    SigningWorkflow settings = Workflow(field, 1);
    EXPECT_EQ(settings.GetCertificationLevel(), 2);
    // A closing document is forgotten: the next one may get its handle.
    SigLayer_WillClose(doc.Doc(), nullptr);
    EXPECT_FALSE(IsSecuritySettingsDocument(doc.Doc()));
    EXPECT_EQ(Workflow(field, 1).GetCertificationLevel(), 3);
}

TEST_F(SigWorkflow, TheDialogsRunWhenTheHandlerAsksAndTheUserMayBeAsked) {
    CQelObj field = Field(doc, "Sig1");
    // The 1 asks for a certification and the -1 leaves its level open. BeginSign then offers 2 in
    // the level dialog and stores the user's 3 in this record.
    SignFieldRecord rec{field.Value(), field.Value(), 1, {}, -1};
    SignTargetRecord target{sizeof(SignTargetRecord), 1, doc.Doc(), qel.Doc(), field.Value()};
    CSigDict sd;
    sd.document = doc.Doc();
    sd.qelDoc = qel;
    sd.uiAllowed = 1;
    CHxCab options;
    EXPECT_TRUE(
        sd.BeginSign(&handler->rec, handler->rec.engine, 1, &target, 0, nullptr, options, &rec));
    EXPECT_EQ(dialogs.signingRuns, 1);
    EXPECT_EQ(dialogs.mdpRuns, 1);
    EXPECT_EQ(dialogs.levelOffered, 2);
    EXPECT_EQ(rec.certLevel, 3);
    EXPECT_EQ(dialogs.lockOptions, 0); // a certification is not locked
    // The user cancels the signing dialog: false, quietly.
    dialogs.signingAnswer = 0;
    // Clears the 3 the first run stored, so the level is open again and only the cancelled signing
    // dialog can keep the level dialog from running.
    rec.certLevel = -1;
    CSigDict again;
    again.uiAllowed = 1;
    EXPECT_FALSE(
        again.BeginSign(&handler->rec, handler->rec.engine, 1, &target, 0, nullptr, options, &rec));
    // Still the one run from before: cancelling the signing dialog ends BeginSign before a level
    // is asked for.
    EXPECT_EQ(dialogs.mdpRuns, 1);
    // No dialogs installed: a signer still to be confirmed is not.
    SetSigningDialogs(nullptr);
    CSigDict none;
    none.uiAllowed = 1;
    EXPECT_FALSE(none.BeginSign(&handler->rec, handler->rec.engine, 1, &target, 0, nullptr, options,
                                nullptr));
}

TEST_F(SigWorkflow, SeedValueReasons) {
    SigSeedValues v;
    ReadSigSeedValues(v, Field(doc, "Name"));
    EXPECT_TRUE(v.reasons.IsNull());
    EXPECT_EQ(v.reasonsEditable, 1);
    CQelObj reasons = qel.NewArray(1, false);
    reasons.ArrayPut(0, qel.NewString("Approved", false, false));
    struct Case {
        // A function and not a finished field, because Seeded writes each case into the same Sig1;
        // fields built in advance would all show the last case.
        std::function<CQelObj()> field;
        bool hasReasons;
        uint16_t editable;
    };
    const Case cases[] = {
        {[&] {
             return Seeded({{"Ff", Int(8)}});
         },
         false, 1},
        {[&] {
             // 9 is 8 + 1 and holds the 8 that makes the reasons binding, so they cannot be
             // edited. The 7 of the next case is 4 + 2 + 1, lacks the 8 and leaves them editable.
             return Seeded({{"Reasons", reasons}, {"Ff", Int(9)}});
         },
         true, 0},
        {[&] {
             return Seeded({{"Reasons", reasons}, {"Ff", Int(7)}});
         },
         true, 1},
        {[&] {
             // Reasons that are not an array count as none, and with none to choose from the 8
             // does not stop the user from typing one.
             return Seeded({{"Reasons", qel.NewString("x", false, false)}, {"Ff", Int(8)}});
         },
         false, 1},
    };
    for (const Case& c : cases) {
        // One structure is filled again for each case, so a read must also reset what the one
        // before it set: reasons go from present to absent between the last two cases.
        ReadSigSeedValues(v, c.field());
        EXPECT_EQ(!v.reasons.IsNull(), c.hasReasons);
        EXPECT_EQ(v.reasonsEditable, c.editable);
    }
}

TEST_F(SigWorkflow, SharedDataAnnouncesToEveryHolderAndCountsUses) {
    int dropsA = 0, dropsB = 0;
    CABDataSync a([&] { ++dropsA; }), b([&] { ++dropsB; });
    a.Attach(1);
    b.Attach(2);
    EXPECT_EQ(a.UseCount(), 0);
    // The announcement reaches the announcer too, which is why dropsA rises along with dropsB.
    a.Announce(CHxText("changed", TextEncoding::Viewer8Bit), true);
    EXPECT_EQ(dropsA, 1);
    EXPECT_EQ(dropsB, 1);
    CAPIconDataSync icons;
    icons.Attach(3);
    a.Announce(CHxText("", TextEncoding::Viewer8Bit), false);
    EXPECT_FALSE(icons.stale); // another name
    ASSERT_TRUE(a.Acquire());
    ASSERT_TRUE(b.Acquire());
    // The count belongs to the shared name and not to the object: one use taken through each makes
    // 2 when asked through a, and releasing through b leaves 1 for both.
    EXPECT_EQ(a.UseCount(), 2);
    EXPECT_EQ(b.Release(), 1);
    EXPECT_EQ(tarv::host::sig::CounterUses("CDataSync_AddressBook"), 1);
    // The channels attached above are still registered, so the checks compare with this number and
    // not with zero. Attaching adds one observer and the end of the block removes it.
    size_t observers = tarv::host::sig::Observers();
    {
        CPrefsCabSync prefs;
        prefs.Attach(4);
        EXPECT_EQ(tarv::host::sig::Observers(), observers + 1);
    }
    EXPECT_EQ(tarv::host::sig::Observers(), observers);
}

// A handler with directories "0", "1" and "3", one of them without a name.
extern "C" int32_t ListDirectories(void*, TarvCab out) {
    CHxCab list = CHxCab::Borrow(out);
    auto dir = [&](int32_t key, const char* id, const char* name) {
        CHxCab d;
        d.PutAtom("dirStdEntryID", HostAtom(id));
        d.PutAtom("dirStdEntryDirType", HostAtom("LDAP"));
        if (name) d.PutText("dirStdEntryName", CHxText(name, TextEncoding::Viewer8Bit).Text());
        list.PutCab(key, d.Handover());
    };
    dir(0, "dir.a", "A");
    dir(1, "dir.b", nullptr);
    // Key 2 is missing on purpose: a walk over rising keys stops at the gap and does not get to
    // this entry.
    dir(3, "dir.d", "D");
    return 1;
}
extern "C" int32_t OpenDirectory(void*, TarvAtom id, uint32_t, uint32_t, void** connection) {
    // Its address serves as a connection that is not null and stays valid after the return.
    static int made;
    *connection = &made;
    return id == HostAtom("dir.a") ? 1 : 0;
}

TEST_F(SigWorkflow, DirectoriesComeFromTheHandlersThatOfferThem) {
    // The 1 only makes the slot non-null and cannot be called, so the test also relies on loading
    // and opening leaving this slot alone.
    handler->rec.directory[0] = reinterpret_cast<TarvCallback>(1);
    handler->rec.directory[1] = HostCallback(reinterpret_cast<TarvProc>(&ListDirectories));
    handler->rec.directory[4] = HostCallback(reinterpret_cast<TarvProc>(&OpenDirectory));
    TestHandler without;
    CDirectoryManager m;
    // The handler without directory callbacks comes first, so the manager has to pass over it and
    // go on to the next.
    m.LoadDirectories({&without.rec, &handler->rec});
    ASSERT_EQ(m.Entries().size(), 1u); // "1" has no name, "3" is never reached
    EXPECT_EQ(Utf8(m.Entries()[0].name), "A");
    m.LoadDirectories({&handler->rec});
    EXPECT_EQ(m.Entries().size(), 1u); // loaded once
    void* connection = nullptr;
    EXPECT_EQ(m.OpenDirectory(m.Entries()[0], connection), 1);
    EXPECT_NE(connection, nullptr);
}

} // namespace
