// The plug-in's error classes: how each visits, clones, copies and matches, and the texts
// they own.
#include "Errors.h"
#include "ErrorsRmx.h"
#include "HostTestCore.h"
#include "ResTestSupport.h"

#include <optional>
#include <typeinfo>

using tarv::host::Host;
using tarv::host::text::LiveTexts;

namespace {

// Which type a visitor was called for, and how.
struct Seen {
    const std::type_info* type = nullptr;
    bool isConst = false;
    int unhandled = 0;
};
// T comes in plain and const form, and for const T the override takes a const reference. typeid
// ignores const, so the type recorded is the same for both forms and isConst has to tell them
// apart.
template <class T> struct Sees : HxUtil::Visitor<T> {
    Seen* seen = nullptr;
    void Visit(T&) override {
        seen->type = &typeid(T);
        seen->isConst = std::is_const_v<T>;
    }
};
// Each Sees base has its own seen pointer, and the constructor aims them all at the one Seen
// below, so a test reads a single record whichever overload ran. The pointers refer to this very
// object, so a visitor is used where it is built.
template <class... T> struct Visits : HxUtil::BaseVisitor, Sees<T>..., Sees<const T>... {
    Seen seen;
    Visits() {
        ((Sees<T>::seen = &seen), ...);
        ((Sees<const T>::seen = &seen), ...);
    }
    // Counting instead of ignoring the call lets a test tell "Accept found no matching overload"
    // from "Accept was not run".
    void Unhandled() override { ++seen.unhandled; }
};
using AllVisits = Visits<HxUtil::CErr, general_error, rizore_error, validation_error,
                         revision_error, Rmx::RmxException>;

class Err : public restest::ResHost {
protected:
    CHxText Text(const char* s) { return CHxText(s, TextEncoding::PDFText); }
    std::string Utf8(const CHxText& t) {
        return t.Text() ? restest::ResHost::Utf8(t.Text()) : "<none>";
    }
};

// One of each class, built the way their throw sites build them.
std::vector<std::unique_ptr<HxUtil::CErr>> OneOfEach() {
    // The order must match kTypes below, because the tests pair the two by index.
    std::vector<std::unique_ptr<HxUtil::CErr>> v;
    v.push_back(std::make_unique<general_error>(2008u, "CSigDict", 10));
    v.push_back(std::make_unique<rizore_error>(nullptr, nullptr, 7, "CSign", 20));
    v.push_back(std::make_unique<validation_error>(ErrorDocument{}, 2046u, 3, 0u,
                                                   "SigDict /Contents missing"));
    v.push_back(std::make_unique<revision_error>(ErrorDocument{}, 2051u,
                                                 CHxText("need update", TextEncoding::PDFText),
                                                 kTarvNullAtom, 0xFFFFFFFFu, "CRev", 30));
    // The client exception is a temporary that ends with this statement, so the wrapper has to
    // hold whatever the tests read from it later.
    v.push_back(
        std::make_unique<Rmx::RmxException>(RmxClientException(1296, "RmxClient", 40, "t")));
    return v;
}
// Entry i is the dynamic type of element i of OneOfEach. The loops run to the vector's size, so a
// class added there needs its entry here at the same position.
const std::type_info* kTypes[] = {&typeid(general_error), &typeid(rizore_error),
                                  &typeid(validation_error), &typeid(revision_error),
                                  &typeid(Rmx::RmxException)};

TEST_F(Err, EachClassVisitsAsItselfOnly) {
    auto errors = OneOfEach();
    for (size_t i = 0; i < errors.size(); ++i) {
        SCOPED_TRACE(kTypes[i]->name());
        // A fresh visitor for each Accept, so that a record left by one call can't satisfy the
        // checks of the next.
        AllVisits v;
        errors[i]->Accept(v);
        EXPECT_EQ(v.seen.type, kTypes[i]);
        EXPECT_FALSE(v.seen.isConst);
        AllVisits c;
        // The cast picks the const Accept; through the unique_ptr the object is not const, and the
        // non-const overload would run again.
        static_cast<const HxUtil::CErr&>(*errors[i]).Accept(c);
        EXPECT_EQ(c.seen.type, kTypes[i]);
        EXPECT_TRUE(c.seen.isConst);
        // No fallback to a base class: a visitor of CErr alone sees nothing.
        Visits<HxUtil::CErr> base;
        errors[i]->Accept(base);
        EXPECT_EQ(base.seen.type, nullptr);
        EXPECT_EQ(base.seen.unhandled, 1);
    }
}

TEST_F(Err, ClonesKeepTheirTypeExceptTheRightsManagementWrapper) {
    auto errors = OneOfEach();
    for (size_t i = 0; i < errors.size(); ++i) {
        SCOPED_TRACE(kTypes[i]->name());
        // Clone returns a raw pointer that the caller owns, hence the unique_ptr around it.
        std::unique_ptr<HxUtil::ChainedException> clone(errors[i]->Clone());
        const bool wrapper = kTypes[i] == &typeid(Rmx::RmxException);
        // typeid of the dereferenced pointer gives the dynamic type. The wrapper's clone is a
        // plain CErr: it keeps file and line, but its code and text can no longer be reached, so
        // they must be read from the original.
        EXPECT_EQ(typeid(*clone), wrapper ? typeid(HxUtil::CErr) : *kTypes[i]);
        auto& c = dynamic_cast<HxUtil::CErr&>(*clone);
        EXPECT_EQ(c.File(), errors[i]->File());
        EXPECT_EQ(c.Line(), errors[i]->Line());
    }
}

TEST_F(Err, MatchingAsTheChainCollapsesIt) {
    // Errors built from a text have id 0, and for them the text decides. File names and lines
    // differ between the objects that should match, which shows that the position plays no part.
    general_error id5a(5u, "a", 1), id6(6u, "a", 1), text0x(Text("x"), "a", 1),
        text0y(Text("y"), "b", 2);
    general_error id5b(ErrorDocument{}, 5u, "b", 2), text0xAgain(Text("x"), "c", 3);
    HxUtil::SimpleException simple(5, "a", 1);
    rizore_error riz(nullptr, nullptr, 1, "a", 1);
    validation_error val(ErrorDocument{}, 2046u, 3, 0u, nullptr);
    revision_error rev(ErrorDocument{}, 2051u, Text("r"), kTarvNullAtom, 1u, "a", 1);
    Rmx::RmxException rmx(PDRLException(9, "a", 1));
    // These copies have the same content as their originals, so the "false" rows below show that
    // these classes don't match even an equal object.
    rizore_error rizCopy(riz);
    validation_error valCopy(val);
    revision_error revCopy(rev);
    Rmx::RmxException rmxCopy(rmx);
    struct Case {
        const char* what;
        const HxUtil::ChainedException& a;
        // A pointer, unlike a, because Matches also takes null and answers false for it.
        const HxUtil::ChainedException* b;
        bool matches;
    } cases[] = {
        {"same id, other texts", id5a, &id5b, true},
        {"other ids", id5a, &id6, false},
        {"id 0, same text", text0x, &text0xAgain, true},
        {"id 0, other text", text0x, &text0y, false},
        {"id 0 against an id", text0x, &id5a, false},
        {"not a general_error", id5a, &simple, false},
        {"nothing", id5a, nullptr, false},
        {"rizore_error", riz, &rizCopy, false},
        {"validation_error", val, &valCopy, false},
        {"revision_error", rev, &revCopy, false},
        {"rights management", rmx, &rmxCopy, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.a.Matches(c.b), c.matches) << c.what;

    // A caught chain A(5), simple, A(5) under a new A(5): both copies of A go.
    general_error caught(5u, "inner", 1), top(5u, "outer", 2);
    HxUtil::SimpleException middle(0x10000002, "m", 3);
    middle.SetCause(general_error(5u, "deep", 4));
    caught.SetCause(middle);
    top.SetCause(caught);
    std::vector<const std::type_info*> chain;
    // Iterating an error walks from the error itself down through its causes. The reference
    // matters, because typeid must see the dynamic type of each link.
    for (auto& link : top)
        chain.push_back(&typeid(link));
    EXPECT_EQ(chain, (std::vector<const std::type_info*>{&typeid(general_error),
                                                         &typeid(HxUtil::SimpleException)}));
}

TEST_F(Err, MessagesComeFromIdsAndCopiesOwnTheirTexts) {
    general_error byId(2008u, "CSigDict", 10);
    EXPECT_EQ(Utf8(byId.Message()), "A parameter is not valid.");
    EXPECT_EQ(byId.MessageId(), 2008u);
    general_error byText(Text("own words"), "CSigDict", 11);
    EXPECT_EQ(byText.MessageId(), 0u);
    EXPECT_EQ(Utf8(byText.Message()), "own words");
    general_error none(0u, "CSigDict", 12);
    EXPECT_EQ(none.Message().Text(), nullptr); // id 0 names no message

    // The baseline already includes the texts of the errors above, so the differences below count
    // just what the copy and the clone add: one text each, both gone when the block ends.
    size_t before = LiveTexts();
    {
        general_error copy(byText);
        EXPECT_EQ(LiveTexts(), before + 1);
        // The handles must differ although the words are equal: one handle in both errors would
        // give a single text two owners.
        EXPECT_NE(copy.Message().Text(), byText.Message().Text());
        EXPECT_EQ(Utf8(copy.Message()), "own words");
        std::unique_ptr<HxUtil::ChainedException> clone(byText.Clone());
        EXPECT_EQ(LiveTexts(), before + 2);
    }
    EXPECT_EQ(LiveTexts(), before);

    revision_error rev(ErrorDocument{}, 2051u, Text("update me"), 0x12, 0x00090000u, "CRev", 5);
    revision_error revCopy(rev);
    EXPECT_EQ(Utf8(revCopy.Message()), "update me");
    EXPECT_EQ(revCopy.Component(), 0x12);
    EXPECT_EQ(revCopy.Version(), 0x00090000u);
}

// The last call the handler received, plus a running count, so a test can check both the arguments
// and that there was no second call.
struct HandlerCall {
    void* engine = nullptr;
    std::string name;
    int32_t argument = 0;
    int calls = 0;
};
HandlerCall gHandler;
TarvText HandlerTextProperty(void* engine, const char* name, int32_t argument) {
    // The old count is read while the new value is being built, before the assignment replaces the
    // record, so the count survives from call to call.
    gHandler = {engine, name, argument, gHandler.calls + 1};
    // The new text passes to the caller. The test below checks through LiveTexts that the error
    // releases it.
    return tarv::host::text::NewText(u"the handler's words");
}

TEST_F(Err, RizoreErrorAsksTheHandlerForItsText) {
    // The record is a global shared by the whole process, so it is cleared before the count is
    // relied on.
    gHandler = {};
    // Only the address counts: it stands for an engine and must arrive at the handler unchanged.
    int engine = 0;
    TarvCallback cb = HostCallback(reinterpret_cast<TarvProc>(&HandlerTextProperty));
    size_t before = LiveTexts();
    {
        rizore_error e(cb, &engine, -42, "CSign", 99);
        EXPECT_EQ(e.Code(), -42);
        EXPECT_EQ(Utf8(e.Message()), "the handler's words");
        EXPECT_EQ(gHandler.calls, 1);
        EXPECT_EQ(gHandler.engine, &engine);
        EXPECT_EQ(gHandler.name, "exception");
        EXPECT_EQ(gHandler.argument, -42);
    }
    EXPECT_EQ(LiveTexts(), before); // the handler's text belonged to the error

    // Either null is enough to leave the handler uncalled: the count stays at 1 from the block
    // above and both messages are empty.
    rizore_error noRecord(nullptr, &engine, 1, "CSign", 1);
    rizore_error noEngine(cb, nullptr, 1, "CSign", 1);
    EXPECT_EQ(gHandler.calls, 1);
    EXPECT_TRUE(noRecord.Message().IsEmpty());
    EXPECT_TRUE(noEngine.Message().IsEmpty());
}

TEST_F(Err, ValidationErrorCarriesNoSourcePosition) {
    // The constructor takes no file or line, so File() is null and Line() is 0. Code that prints a
    // position has to allow for the null.
    validation_error e(ErrorDocument{}, 2046u, 3, 0u, "SigDict invalid");
    EXPECT_EQ(e.File(), nullptr);
    EXPECT_EQ(e.Line(), 0);
    EXPECT_EQ(e.Status(), 3);
    EXPECT_EQ(e.MessageId(), 2046u);
    EXPECT_EQ(e.DetailsId(), 0u);
    EXPECT_STREQ(e.SupportText(), "SigDict invalid");
}

TEST_F(Err, RightsManagementWrapperOutlivesTheHandlerThatMadeIt) {
    // Empty at first, because the wrapper can be built only inside the handler, while the client
    // exception exists.
    std::optional<Rmx::RmxException> kept;
    try {
        // A text this long doesn't fit the small buffer inside a typical std::string, so a wrapper
        // that merely pointed at it would be left with freed memory after the handler.
        throw RmxClientException(1296, "RmxClient.cpp", 77,
                                 std::string(300, 'x') + " from the server");
    } catch (const RmxClientException& e) {
        kept.emplace(e);
    }
    // The client exception is gone; the wrapper, its copies and a rethrow still hold its data.
    try {
        // Throws a copy of the wrapper. Unlike Clone, this keeps the full type, so the
        // dynamic_cast from the CErr reference succeeds.
        throw *kept;
    } catch (const HxUtil::CErr& e) {
        auto& r = dynamic_cast<const Rmx::RmxException&>(e);
        EXPECT_EQ(r.GetCode(), 1296);
        EXPECT_EQ(r.GetText(), std::string(300, 'x') + " from the server");
        EXPECT_STREQ(r.File(), "RmxClient.cpp");
        EXPECT_EQ(r.Line(), 77);
        EXPECT_TRUE(r.FromClient());
    }
    // A policy library error brings a code but no text: GetText is empty rather than missing, and
    // FromClient tells the two sources apart.
    Rmx::RmxException policy(PDRLException(-3, "PDRL.cpp", 5));
    EXPECT_EQ(policy.GetCode(), -3);
    EXPECT_EQ(policy.GetText(), "");
    EXPECT_FALSE(policy.FromClient());
}

TEST_F(Err, GeneralErrorForADocumentCarriesItsCause) {
    try {
        // The call leaves by exception, so FAIL is reached only if it returns. The null document
        // is accepted and stays null in the error.
        ThrowGeneralErrorForDocument(nullptr, 1990u, "CSub", 12,
                                     HxUtil::SimpleException(0x10000002, "x", 1));
        FAIL() << "no exception";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), 1990u);
        EXPECT_EQ(e.Document().pdDoc, nullptr);
        EXPECT_STREQ(e.File(), "CSub");
        ASSERT_NE(e.Cause(), nullptr);
        EXPECT_EQ(typeid(*e.Cause()), typeid(HxUtil::SimpleException));
    }
    // Depth 0 shows that no host error frame was left open when the exception passed through.
    EXPECT_EQ(Host::Get().FrameDepth(), 0u);
}

TEST_F(Err, AFailedDocumentLookupLeavesTheViewerDocumentNull) {
    if (!tarv::host::testing::EntryIsDefined("TarvView", 358))
        GTEST_SKIP() << "no viewer documents";
    // Makes the host entry raise. FromPDDoc absorbs the raise and still returns an ErrorDocument
    // with the document it was given; just the viewer's document is lost.
    Host::Get().FailEntry("TarvView", 358, 0x40000001);
    int doc = 0;
    ErrorDocument d = ErrorDocument::FromPDDoc(reinterpret_cast<TarvPDDoc>(&doc));
    EXPECT_EQ(d.pdDoc, reinterpret_cast<TarvPDDoc>(&doc));
    EXPECT_EQ(d.wyDoc, nullptr);
    EXPECT_EQ(Host::Get().FrameDepth(), 0u);
    EXPECT_EQ(ErrorDocument::FromPDDoc(nullptr).wyDoc, nullptr);
    EXPECT_EQ(ErrorDocument::FromWyDoc(nullptr).pdDoc, nullptr);
}

} // namespace
