// The object keeper on real host documents: shared nodes, copies into the scratch document
// when a PD document closes or for objects of no PD document, the scratch document closed on
// idle, and the keeper's registrations going with its last object.
#include "AggTestSupport.h"
#include "CObjectKeeper.h"

#include "HostTestViewer.h"

#include <TarvFileHFT.h>

#include <string>
#include <vector>

using namespace CAgg;

namespace {

class Keeper : public aggtest::AggTest {
protected:
    static TarvPDDoc NewPDDoc() {
        return HX_HOST_CALL("test", HostEntry<TarvPDModel::NewDocProc>(gPDModelHFT, TarvPDModel::kNewDoc)());
    }
    static void ClosePDDoc(TarvPDDoc d) {
        HX_HOST_CALL("test", HostEntry<TarvPDModel::CloseProc>(gPDModelHFT, TarvPDModel::kClose)(d));
    }
    static TarvQelDoc QelOf(TarvPDDoc d) {
        return HX_HOST_CALL("test",
                            HostEntry<TarvPDModel::GetQelDocProc>(gPDModelHFT, TarvPDModel::kGetQelDoc)(d));
    }
    static TarvPath PathOf(const std::string& p) {
        return HX_HOST_CALL(
            "test", HostEntry<TarvFiles::MakePathProc>(gTarvSupportHFT, TarvFiles::kMakePath)(
                        nullptr, HostAtom("Cstring"), p.c_str(), nullptr));
    }
    static void ReleasePath(TarvPath path) {
        HX_HOST_CALL("test", (HostEntry<TarvFiles::ReleasePathProc>(
                                  gTarvSupportHFT, TarvFiles::kReleasePath)(nullptr, path),
                              0));
    }
    // A one-page document written to p and opened again from there, so that it has a file.
    static TarvPDDoc OpenSaved(const std::string& p) {
        TarvPDDoc made = NewPDDoc();
        TarvPath path = PathOf(p);
        HX_HOST_CALL("test",
                     (HostEntry<TarvPDSave::SaveProc>(gCoreToolHFT, TarvPDSave::kSave)(
                          made, kTarvPDSaveFull | kTarvPDSaveCopy, path, nullptr, nullptr, nullptr),
                      0));
        ClosePDDoc(made);
        TarvPDDoc pd = HX_HOST_CALL(
            "test", HostEntry<TarvPDModel::OpenDocProc>(gPDModelHFT, TarvPDModel::kOpenDoc)(
                        path, nullptr, nullptr, 0));
        ReleasePath(path);
        return pd;
    }
    static unsigned Registrations() {
        return tarv::host::notify::Handlers(59) + tarv::host::notify::Handlers(56) +
               tarv::host::notify::IdleProcs();
    }
};

TEST_F(Keeper, ObjectsOfAnOpenDocumentMoveWhenItCloses) {
    TarvPDDoc pd = NewPDDoc();
    TarvQelObj dict = NewDict(QelOf(pd));
    Put(dict, "N", Int(QelOf(pd), 5));
    {
        CValue one, two;
        one.SetKeptObject(dict);
        two.SetKeptObject(dict);
        ASSERT_NE(CObjectKeeper::Current(), nullptr);
        EXPECT_EQ(Registrations(), 3u);
        // Held unchanged while its document is open; both values share one node.
        EXPECT_EQ(DocOf(one.KeptObject()), QelOf(pd));
        EXPECT_EQ(CObjectKeeper::Current()->ScratchDocument(), nullptr);
        two.Clear();
        EXPECT_EQ(DocOf(one.KeptObject()), QelOf(pd));

        ClosePDDoc(pd);
        CObjectKeeper* keeper = CObjectKeeper::Current();
        ASSERT_NE(keeper, nullptr);
        TarvQelObj moved = one.KeptObject();
        ASSERT_NE(keeper->ScratchDocument(), nullptr);
        EXPECT_EQ(DocOf(moved), keeper->ScratchDocument());
        EXPECT_EQ(IntOf(Get(moved, "N")), 5);
        EXPECT_EQ(keeper->CopyCount(), 1);
        tarv::host::notify::RunIdle(); // a copy is left: the scratch document stays
        EXPECT_NE(keeper->ScratchDocument(), nullptr);
    }
    // The last kept object gone: the keeper unregisters everything and goes away.
    EXPECT_EQ(CObjectKeeper::Current(), nullptr);
    EXPECT_EQ(Registrations(), 0u);
}

// While the closing document's objects move, its file carries the mode bit 0x1000; afterwards
// it has its own bits again.
TEST_F(Keeper, TheClosingDocumentsFileIsMarkedWhileItsObjectsMove) {
    TarvPDDoc pd = OpenSaved((profile_->Path() / "kept.pdf").string());
    TarvFile file = HX_HOST_CALL(
        "test", HostEntry<TarvPDModel::GetFileProc>(gPDModelHFT, TarvPDModel::kGetFile)(pd));
    ASSERT_NE(file, nullptr);
    auto setMode = HostEntry<TarvFiles::SetModeProc>(gTarvSupportHFT, TarvFiles::kSetMode);
    HX_HOST_CALL("test", setMode(file, 0x0001, 0x0001)); // a bit of the file's own
    TarvQelObj dict = NewDict(QelOf(pd));
    Put(dict, "N", Int(QelOf(pd), 7));
    CValue kept;
    kept.SetKeptObject(dict);
    tarv::host::Host::Get().ClearLogs();
    ClosePDDoc(pd);
    EXPECT_EQ(IntOf(Get(kept.KeptObject(), "N")), 7);
    std::vector<std::string> order;
    for (const auto& call : tarv::host::Host::Get().Calls())
        if ((call.table == "TarvSupport" && call.entry == TarvFiles::kSetMode) ||
            (call.table == "Qel" && call.entry == TarvQel::kCopy))
            order.push_back(call.table + " " + call.args);
    EXPECT_EQ(order,
              (std::vector<std::string>{"TarvSupport (ptr, 0x1000, 0x1000)", "Qel (?, ptr, 0x1)",
                                        "TarvSupport (ptr, 0x1, 0x1000)"}));
}

TEST_F(Keeper, ObjectsOfNoPDDocumentAreCopiedAtOnce) {
    TarvQelDoc loose = NewQelDoc();
    TarvQelObj dict = NewDict(loose);
    Put(dict, "K", Int(loose, 9));
    CValue kept, nullKept, other;
    kept.SetKeptObject(dict);
    CObjectKeeper* keeper = CObjectKeeper::Current();
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(DocOf(kept.KeptObject()), keeper->ScratchDocument());
    EXPECT_EQ(IntOf(Get(kept.KeptObject(), "K")), 9);
    CloseQelDoc(loose);
    EXPECT_EQ(IntOf(Get(kept.KeptObject(), "K")), 9);

    // The null object is kept uncopied.
    nullKept.SetKeptObject(TarvQelObj{0, 0});
    EXPECT_EQ(Kind(nullKept.KeptObject()), 0);
    EXPECT_EQ(keeper->CopyCount(), 1);

    // The last copy released: the next idle call closes the scratch document, while the
    // keeper stays for the null object.
    kept.Clear();
    EXPECT_EQ(keeper->CopyCount(), 0);
    EXPECT_NE(keeper->ScratchDocument(), nullptr);
    tarv::host::notify::RunIdle();
    EXPECT_EQ(keeper->ScratchDocument(), nullptr);
    EXPECT_EQ(CObjectKeeper::Current(), keeper);
    nullKept.Clear();
    EXPECT_EQ(CObjectKeeper::Current(), nullptr);
}

TEST_F(Keeper, KeptObjectsBecomeObjectsOfTheValuesDocument) {
    TarvPDDoc pd = NewPDDoc();
    TarvQelDoc target = NewQelDoc();
    TarvQelObj dict = NewDict(QelOf(pd));
    CValue v;
    v.SetKeptObject(dict);
    v.ConvertTo(kKeptObject); // no document: left as it is
    EXPECT_EQ(v.GetType(), kKeptObject);
    v.document = target;
    v.ConvertTo(kObject); // re-homed by a copy into the value's document
    ASSERT_EQ(v.GetType(), kObject);
    EXPECT_EQ(DocOf(v.AsObject()), target);
    EXPECT_EQ(CObjectKeeper::Current(), nullptr); // its reference was dropped
    ClosePDDoc(pd);
    CloseQelDoc(target);
}

} // namespace
