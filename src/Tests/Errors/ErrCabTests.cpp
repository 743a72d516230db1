// Error cabinets and their texts: every kind of link the describer knows, as a three-link
// chain, its cabinet and its one-line and multi-line texts; the message tables.
#include "ErrorCab.h"
#include "ErrorCabTables.h"
#include "ErrorsSecPolicy.h"
#include "ResTestSupport.h"
#include "StringTable.h"

#include <climits>
#include <functional>

using tarv::host::Host;

namespace {

// Checks exception chains as cabinets and as text, then the name and message lookups beneath them.
// The main test gives every first link the same two causes and derives both expected texts from a
// list of entries, so a row states only what its own class contributes. Smaller tests cover an
// empty value, a cause that cannot be copied, and a failing host call. The tests of SourceBaseName
// and of the message tables use plain TEST, as they need no fixture.
class ErrCab : public restest::ResHost {
protected:
    // Copies the characters first and then destroys the text, so t is used up by the call. Null
    // becomes "<null>" and fails the comparison instead of being dereferenced.
    std::string TextOf(TarvText t) {
        std::string s = t ? Utf8(t) : "<null>";
        if (t) tarv::host::text::DestroyText(t);
        return s;
    }
    // The chain's texts (one line, several lines).
    std::pair<std::string, std::string> Texts(const HxUtil::ChainedException& e) {
        return {TextOf(FormatExceptionText(e, true)), TextOf(FormatExceptionText(e, false))};
    }
};

// SetCause copies its argument through Clone, so this throw makes the copying fail. It throws an
// int, which a handler for std::exception would not catch.
struct Thrower : HxUtil::CErr {
    Thrower() : HxUtil::CErr("Thrower.cpp", 1) {}
    HxUtil::ChainedException* Clone() const override { throw 1; }
};

TarvText HandlerText(void*, const char*, int32_t) {
    return tarv::host::text::NewText(u"handler words");
}

// Each row becomes the top of a chain of three: the row's exception, then middle, then the CErr
// below middle. Both text forms and the shape of the cabinet are checked.
TEST_F(ErrCab, EveryKindAsAThreeLinkChain) {
    // The two causes below every first link.
    HxUtil::SimpleException middle(0x10000002, "CMem.cpp", 3);
    // Has to be set before the loop, since each row's SetCause(middle) takes this second cause
    // along with middle. The expected text reduces the path to its base name and adds the line:
    // CSigDict-2250.
    middle.SetCause(HxUtil::CErr("C:\\work\\src\\CSigDict.cpp", 2250));
    // Codes are printed in decimal: 0x10000002 is 268435458.
    const std::string below1 = "There is not enough memory.; Error code: 268435458";
    const std::string below2 = "An unknown error occurred.; Support information: CSigDict-2250";
    const std::string below1Lines = "There is not enough memory.\rError code: 268435458";
    const std::string below2Lines =
        "An unknown error occurred.\rSupport information: CSigDict-2250";

    // Its address is handed to the handler as an opaque pointer that HandlerText ignores. The
    // lambda captures it by reference, so it has to live as long as the rows are used.
    int engine = 0;
    // The cast drops the signature, so the compiler cannot tell when HandlerText no longer fits
    // the type it is called through.
    TarvCallback handler = HostCallback(reinterpret_cast<TarvProc>(&HandlerText));
    TarvAtom forms = HostAtom("Tarvform");
    // Error codes appear as signed decimals: 0x21000003 gives 553648131, but 0x80000001 gives
    // -2147483647. A code without a message still gets its number, after "An unknown error
    // occurred."
    struct Case {
        const char* what;
        std::function<std::unique_ptr<HxUtil::CErr>()> make;
        std::vector<std::string> entries; // of the first link
    } cases[] = {
        {"plain CErr",
         [] { return std::make_unique<HxUtil::CErr>("/a/b/CTop.cpp", 7); },
         {"An unknown error occurred.", "Support information: CTop-7"}},
        {"plain CErr without file",
         [] { return std::make_unique<HxUtil::CErr>(nullptr, 0); },
         {"An unknown error occurred."}},
        {"SimpleException, context code",
         [] { return std::make_unique<HxUtil::SimpleException>(0x21000003, "x", 1); },
         {"A structure could not be decoded.", "Error code: 553648131"}},
        {"SimpleException, FIPS",
         [] { return std::make_unique<HxUtil::SimpleException>(0x22000060, "x", 1); },
         {"Cannot use a non-FIPS compliant encryption algorithm", "Error code: 570425440"}},
        {"SimpleException, unknown code",
         [] { return std::make_unique<HxUtil::SimpleException>(0x7FFFFFFF, "x", 1); },
         {"An unknown error occurred.", "Error code: 2147483647"}},
        {"SimpleException, negative code",
         [] { return std::make_unique<HxUtil::SimpleException>(0x80000001u, "x", 1); },
         {"An unknown error occurred.", "Error code: -2147483647"}},
        {"general_error by id",
         [] { return std::make_unique<general_error>(1990u, "CSub", 1); },
         {"The security component could not be started."}},
        {"general_error by text",
         [] {
             // The blanks around the text are there to show that the description trims them.
             return std::make_unique<general_error>(
                 CHxText("  Signing failed  ", TextEncoding::PDFText), "CSub", 1);
         },
         {"Signing failed"}},
        {"sec_policy_error: its message and its kind as the error code",
         [] { return std::make_unique<sec_policy_error>(1, 1990u, "SecPolicyStore", 1); },
         {"The security component could not be started.", "Error code: 1"}},
        {"asraise_error with a host text",
         [] { return std::make_unique<asraise_error>(0x00340002, "CHxCab", 5); },
         {"The viewer reported an error.", "The resource map or handle is not known.",
          "Viewer error code: 3407874"}},
        {"asraise_error without a host text",
         [] { return std::make_unique<asraise_error>(0x12345678, "CHxCab", 5); },
         {"The viewer reported an error.", "Viewer error code: 305419896"}},
        {"file_error",
         [] {
             return std::make_unique<file_error>(CHxPathName("/tmp/x.pdf", true), 2036u, nullptr,
                                                 0);
         },
         {"The file could not be saved.", "File: /tmp/x.pdf"}},
        {"asfileraise_error",
         [] {
             // Unlike asraise_error, this link opens with the viewer's code and has no sentence
             // before it.
             return std::make_unique<asfileraise_error>(CHxPathName("/tmp/x.pdf", true), 8u,
                                                        "CHxFile", 3);
         },
         {"Viewer error code: 8", "File: /tmp/x.pdf"}},
        {"rizore_error without a handler",
         [] { return std::make_unique<rizore_error>(nullptr, nullptr, 3, "x", 1); },
         {"The security handler reported an error.", "Message"}},
        {"rizore_error with the handler's text",
         [&] { return std::make_unique<rizore_error>(handler, &engine, 3, "x", 1); },
         {"The security handler reported an error.", "Message: handler words"}},
        {"validation_error",
         [] {
             // Id 2046 gives the message and 2047 the details, while the last text becomes the
             // support information. In the next row 0 and nullptr drop those two entries.
             return std::make_unique<validation_error>(ErrorDocument{}, 2046u, 3, 2047u,
                                                       "SigDict /Contents missing");
         },
         {"The signature data is not valid.", "Details: The signing date is not valid.",
          "Support information: SigDict /Contents missing"}},
        {"validation_error, ids only",
         [] { return std::make_unique<validation_error>(ErrorDocument{}, 2046u, 3, 0u, nullptr); },
         {"The signature data is not valid."}},
        {"revision_error",
         [&] {
             // The atom is shown by its name, "Tarvform". The value 0x70000 leaves no trace in the
             // text.
             return std::make_unique<revision_error>(ErrorDocument{}, 2050u,
                                                     CHxText("Update forms", TextEncoding::PDFText),
                                                     forms, 0x70000u, "CRev", 1);
         },
         {"The signature was made by a newer version.", "Update forms", "Plugin: Tarvform"}},
        {"rights management, server text",
         [] {
             // Text from the server replaces both the general sentence and the code. The same code
             // 770 without text, two rows down, falls back to those two entries.
             return std::make_unique<Rmx::RmxException>(
                 RmxClientException(770, "R", 1, "Server says no"));
         },
         {"Server says no"}},
        {"rights management, code",
         [] { return std::make_unique<Rmx::RmxException>(RmxClientException(1296, "R", 1)); },
         {"The policy server reported an error.", "Error code: 1296"}},
        {"rights management, 770 without text",
         [] { return std::make_unique<Rmx::RmxException>(PDRLException(770, "P", 1)); },
         {"The policy server reported an error.", "Error code: 770"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<HxUtil::CErr> top = c.make();
        top->SetCause(middle);
        std::string first, firstLines;
        // The separator goes before every entry but the first, so A and B become "A; B" on one
        // line and "A\rB" on several.
        for (size_t i = 0; i < c.entries.size(); ++i) {
            first += (i ? "; " : "") + c.entries[i];
            firstLines += (i ? "\r" : "") + c.entries[i];
        }
        auto [line, lines] = Texts(*top);
        EXPECT_EQ(line, "[ " + first + " ] -> [ " + below1 + " ] -> [ " + below2 + " ]");
        // In the multi-line form two blanks and two carriage returns divide the links, and the
        // last link has nothing after it.
        EXPECT_EQ(lines, firstLines + "  \r\r" + below1Lines + "  \r\r" + below2Lines);

        CHxCab cab = CHxCab::Adopt(DescribeException(*top));
        EXPECT_EQ(cab.NumKeys(), 3);
        // Key 0 is the outermost link, the one the row made. It holds one key per entry, so its
        // count must match the row's list.
        CHxCab link = cab.GetCab(0);
        EXPECT_EQ(link.NumKeys(), static_cast<int32_t>(c.entries.size()));
    }
}

TEST_F(ErrCab, TheCabinetHoldsNamesAndOnlyNonEmptyValues) {
    // Without a handler there is no message text, which leaves the second entry with a name and no
    // value.
    rizore_error e(nullptr, nullptr, 3, "x", 1);
    CHxCab cab = CHxCab::Adopt(DescribeException(e));
    // ASSERT rather than EXPECT, because the following lines index into what is counted here.
    ASSERT_EQ(cab.NumKeys(), 1);
    CHxCab link = cab.GetCab(0);
    ASSERT_EQ(link.NumKeys(), 2);
    CHxCab entry = link.GetCab(1);
    EXPECT_TRUE(entry.HasKey("name"));
    EXPECT_FALSE(entry.HasKey("value")); // the empty message
    EXPECT_EQ(Utf8(entry.GetTextRef("name")), "Message");
}

// A failed copy must not escape from SetCause. It leaves a shared marker as the cause, and the
// describer skips that marker, so the chain counts one link and not two.
TEST_F(ErrCab, ALinkThatCouldNotBeCopiedIsLeftOut) {
    general_error top(1990u, "CSub", 1);
    top.SetCause(Thrower());
    // Compares addresses: the marker is a single instance, not a copy.
    ASSERT_EQ(top.Cause(), &HxUtil::ChainingFailure::Instance());
    CHxCab cab = CHxCab::Adopt(DescribeException(top));
    EXPECT_EQ(cab.NumKeys(), 1);
    EXPECT_EQ(Texts(top).first, "[ The security component could not be started. ]");
}

TEST_F(ErrCab, ThePartsOneLineExample) {
    general_error top(CHxText("M", TextEncoding::PDFText), "CSign", 1);
    top.SetCause(HxUtil::CErr("/build/src/CSigDict.cpp", 2250));
    EXPECT_EQ(Texts(top).first,
              "[ M ] -> [ An unknown error occurred.; Support information: CSigDict-2250 ]");
}

TEST_F(ErrCab, FailuresGiveNoText) {
    // Built before the failure is switched on, so that only the formatting can run into it.
    general_error e(1990u, "CSub", 1);
    Host::Get().FailEntry("HxExtra", TarvHxText::kNew, 0x00300001);
    EXPECT_EQ(FormatExceptionText(e, true), nullptr);
    // Depth 0 shows that the failing path left no host frame open.
    EXPECT_EQ(Host::Get().FrameDepth(), 0u);
}

// The directory part goes first, up to the last slash, backslash or colon, and then the last dot
// with all that follows. In that order "dir.v2/CSigDict" keeps its name although the directory has
// a dot, and "y.z.cpp" loses only ".cpp". ".hidden" starts with its last dot, so nothing remains.
// Null counts as empty.
TEST(ErrCabNames, SourceBaseNames) {
    struct Case {
        const char* file;
        const char* base;
    } cases[] = {
        {"/a/b/CSigDict.cpp", "CSigDict"},
        {"CSigDict", "CSigDict"},
        {"C:\\x\\y.z.cpp", "y.z"},
        {"dir.v2/CSigDict", "CSigDict"},
        {"vol:CFDFObserver", "CFDFObserver"},
        {".hidden", ""},
        {"trailing/", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(SourceBaseName(c.file), c.base) << (c.file ? c.file : "null");
}

TEST(ErrCabTables, EveryNameIsAStringOfThePlugin) {
    // The exact number of rows; adding or removing one means changing it here too.
    ASSERT_EQ(SimpleExceptionMessageRows(), 202u);
    for (size_t i = 0; i < SimpleExceptionMessageRows(); ++i) {
        uint32_t code = 0;
        const char* name = SimpleExceptionMessageRow(i, &code);
        EXPECT_GE(StringTableNumber(name), 0) << name;
        // Looking the code up again must give this row's own name. Two rows with one code and
        // different names would fail here, as the lookup can return only one of them.
        EXPECT_STREQ(SimpleExceptionMessageName(code), name);
    }
    // Null means the code has no row. That differs from 0x00000987, which has a row whose name
    // happens to be IDS_UNKNOWN.
    struct Case {
        uint32_t code;
        const char* name;
    } t1[] = {
        {0x10000002, "IDS_ErrMemory"},
        {0x1000000A, "IDS_ErrIncorrectType"},
        {0x2100001D, "IDS_HXPKIERR_ASN1PARSINGCTX"},
        {0x21000020, "IDS_HXPKIERR_TSPREQGENERATIONCTX"},
        {0x00000987, "IDS_UNKNOWN"},
        {0x22000059, "IDS_HXPKIERR_OCSPRESPONSESTATUS_UNAUTHORIZED"},
        {0x2200002A, "IDS_HXPKIERR_CORRUPTPFXERR"},
        {0x30000409, "IDS_HXPKIERR_PREFCTX"},
        {0x40000106, "IDS_QVKLINEERR_CANCELLED"},
        {0x40000121, "IDS_ErrSigInvalidSignDate"},
        {0x7FFFFFFF, nullptr},
        {0x10000003, nullptr},
    };
    for (auto& c : t1) {
        const char* got = SimpleExceptionMessageName(c.code);
        if (c.name)
            EXPECT_STREQ(got, c.name) << std::hex << c.code;
        else
            EXPECT_EQ(got, nullptr) << std::hex << c.code;
    }
    // 25 still has a name and 26 has none, which pins the upper end of this table.
    EXPECT_STREQ(RCServerMessageName(25), "IDS_RC_INTERNAL_ERR");
    EXPECT_EQ(RCServerMessageName(26), nullptr);
    EXPECT_STREQ(SoapMessageName(6), "IDS_HXPKIERR_BADVERSIONNUMBERERR");
    EXPECT_EQ(CapabilityMismatchMessageName(5), nullptr);
    EXPECT_STREQ(AuthMessageName(0x30000005), "IDS_UNKNOWN");
    EXPECT_EQ(AuthMessageName(4), nullptr);
    EXPECT_STREQ(ArcotCryptoMessageName(0x15000009), "IDS_ARCOTEX_INCORRECT_PWD_ERR");
    EXPECT_STREQ(ArcotCryptoMessageName(0x15000001), "IDS_ARCOTEX_ARCOTID_IMPORT_ERR");
    EXPECT_EQ(ArcotCryptoMessageName(0x15000010), nullptr);
}

TEST(ErrCabTables, NetworkFailuresIncludingKindsBeyondTheTable) {
    // INT32_MIN matters because its negation does not fit in int32_t, so the kind's range has to
    // be checked before it is turned into an index. The status is consulted for kind 0 only: kind
    // 3 with 404 stays unspecified, and so do statuses 200, 300 and 500 with kind 0.
    struct Case {
        int32_t kind, status;
        const char* name;
    } cases[] = {
        {-1, 0, "IDS_EFS_ERROR_ABORTED"},
        {-6, 0, "IDS_EFS_ERROR_SERVER_NOT_FOUND"},
        {-12, 0, "IDS_EFS_ERROR_TO_MANY_REDIRECTS"},
        {-13, 0, "IDS_EFS_ERROR_UNSPECIFIED"},
        {-1000, 404, "IDS_EFS_ERROR_UNSPECIFIED"},
        {INT32_MIN, 0, "IDS_EFS_ERROR_UNSPECIFIED"},
        {0, 404, "IDS_EFS_ERROR_SERVER_NOT_FOUND"},
        {0, 401, "IDS_EFS_ERROR_AUTHORIZATION_FAILURE"},
        {0, 500, "IDS_EFS_ERROR_UNSPECIFIED"},
        {0, 300, "IDS_EFS_ERROR_UNSPECIFIED"},
        {0, 200, "IDS_EFS_ERROR_UNSPECIFIED"},
        {3, 404, "IDS_EFS_ERROR_UNSPECIFIED"},
    };
    for (auto& c : cases)
        EXPECT_STREQ(EfsFailureMessageName(c.kind, c.status), c.name) << c.kind << "/" << c.status;
}

} // namespace
