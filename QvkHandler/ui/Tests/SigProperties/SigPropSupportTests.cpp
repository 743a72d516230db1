// The support functions and the Date/Time tab of the signature properties dialog: dates as the
// host writes them (the separators replaced from 12 bytes on), the name and date functions
// over seams that throw, the searches for a signer that rests on one self-signed certificate
// over graphs of openssl-made certificates, and the time stamp a verification session carries
// ("NoTime", the policy, the errors, the signing time).
#include "PromptTestSupport.h"

#include "SigPropTabs.h"

#include "CQelDoc.h"
#include "ErrorCab.h"
#include "HostAccess.h"
#include "HostMemory.h"
#include "HostTestCore.h"
#include "StringTable.h"

#include <HxCrypt/Algorithms/OID.h>
#include <HxPKI/CertGraphImpl.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/SPIUtils.h>
#include <RizOreDialogs/SigTexts.h>
#include <TarvCabHFT.h>
#include <TarvDateHFT.h>
#include <TarvTextHFT.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

using namespace prompttest;

namespace {

// Looks a dialog string up by name and gives it as UTF-8. Expected values built this way come from
// the string table itself, so a reworded string does not break the tests.
std::string Str(const char* name) {
    return SigDialogUtf8(SigDialogString(name));
}

// Read by CannedFormat each time it is called, so a test sets it before it asks for a date text.
// Only the pointer is kept: the string has to outlive the call.
const char* gDateText = "";
// Stands in for the host's date format and ignores the date and the format number, so a test
// chooses the exact bytes and their length.
char* CannedFormat(TarvDate, int32_t) {
    const size_t n = std::strlen(gDateText) + 1;
    // The answer is a fresh block from the host's allocator, terminating zero included, and not
    // the literal itself. Nothing here frees it: it passes to the caller.
    auto* out = static_cast<char*>(MemAllocOrThrow(static_cast<uint32_t>(n)));
    std::memcpy(out, gDateText, n);
    return out;
}

// Seams that raise a plain C++ exception, no host error: the date format always; the
// cabinet's test for "Name" and the text made of the bytes "Dict Signer", the host's own
// entries otherwise.
char* ThrowingFormat(TarvDate, int32_t) {
    throw std::bad_alloc();
}
// The host's own entry, which KnownKeyThrowing calls for keys other than "Name". It is null until
// a test fills it, so it must be set before the replacement is installed.
TarvCabEntry::KnownKeyProc gKnownKey = nullptr;
TarvBool32 KnownKeyThrowing(TarvCab cab, const char* key) {
    // A null key skips the comparison, since strcmp may not be given one, and goes on to the
    // host's entry like other keys.
    if (key && std::strcmp(key, "Name") == 0) throw std::runtime_error("the cabinet is gone");
    return gKnownKey(cab, key);
}
// The host's own entry for NewTextThrowing, under the same rule as gKnownKey: saved first,
// replaced afterwards.
TarvHxText::NewFromPDFTextLenProc gNewText = nullptr;
TarvText NewTextThrowing(const void* bytes, int32_t count) {
    // 11 is the length of "Dict Signer" without its terminator. The count is compared first, so
    // memcmp does not read past a shorter text, and a longer text that merely starts with these
    // bytes still reaches the host.
    if (count == 11 && std::memcmp(bytes, "Dict Signer", 11) == 0) throw std::bad_alloc();
    return gNewText(bytes, count);
}
// A session whose signer certificate cannot be had.
class NoMemorySession : public HxPKI::CDocVerSession {
public:
    NoMemorySession() : HxPKI::CDocVerSession("signer", nullptr) {}
    // Throws in place of answering an empty blob, so the caller has to cope with an exception and
    // not just with a missing certificate.
    HxUtil::CMemBlob GetSignerCert() const override { throw std::bad_alloc(); }
};

class SigPropSupport : public PromptTest {
protected:
    // Converts a PEM file in the test's folder to DER with openssl and reads it back. The file
    // <stem>.pem must exist already. A failed conversion is only an EXPECT, because a fatal
    // assertion cannot be used in a function that returns a value; the test then goes on with
    // whatever was read.
    HxUtil::CMemBlob Der(const std::string& stem) {
        tarv::testing::RunResult r = tarv::testing::Shell(
            "openssl x509 -in '" + Path(stem + ".pem") + "' -outform DER -out '" +
            Path(stem + ".der") + "' 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        std::string bytes = sigtest::ReadFile(Path(stem + ".der"));
        return HxUtil::CMemBlob(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    // DER bytes of three certificates: ss is self-signed and stands alone, root is self-signed,
    // and leaf is signed by root and therefore not self-signed.
    struct Certificates {
        HxUtil::CMemBlob ss, root, leaf;
    };
    // Makes new keys and certificates on each call, in the test's own folder, so nothing depends
    // on stored certificates that could expire.
    Certificates MakeCertificates() {
        // The commands are joined by &&, so the first one to fail ends the run and gives the
        // status checked below. Their order matters: signing the leaf needs root.pem and root.key.
        // The -nodes option leaves the keys unencrypted, so openssl does not stop to ask for a
        // passphrase.
        tarv::testing::RunResult r = tarv::testing::Shell(
            "cd '" + Path("") + "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ss.key"
            " -subj '/CN=Self Issued' -days 30 -out ss.pem 2>&1 && openssl req -x509 -newkey"
            " rsa:2048 -nodes -keyout root.key -subj '/CN=Graph Root' -days 30 -out root.pem 2>&1"
            " && openssl req -newkey rsa:2048 -nodes -keyout leaf.key -subj '/CN=Graph Leaf'"
            " -out leaf.csr 2>&1 && openssl x509 -req -in leaf.csr -CA root.pem -CAkey root.key"
            " -CAcreateserial -days 30 -out leaf.pem 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        return {Der("ss"), Der("root"), Der("leaf")};
    }
    // A chain of the certificates (anchor end first); trusted marks its first link.
    static void AddChain(HxPKI::CertGraphImpl& g, std::vector<HxUtil::CMemBlob> certs,
                         bool trusted) {
        HxPKI::ChainIterator chain = g.AddChain();
        // Walks backwards because each link is put in front of those already there: for {root,
        // leaf} the leaf goes in first and the root before it, which leaves root, leaf.
        for (auto it = certs.rbegin(); it != certs.rend(); ++it)
            chain->PrependCertLink(*it);
        // An empty chain has no first link to dereference, so trusted has no effect on it.
        if (trusted && !certs.empty()) HxPKI::SPIUtils::SetTrustFlags(*chain->LinksBegin(), 2);
    }
};

TEST_F(SigPropSupport, DatesLongerThanElevenBytesGetSlashes) {
    // Replaces the host's format entry, so the CHxDate values below do not matter; only gDateText
    // decides what is formatted.
    tarv::host::Host::Get().Define<&CannedFormat>("HxExtra", TarvHxDate::kFormat);
    // The first two rows sit on either side of the limit: "2025-01-02 " has 11 bytes and keeps its
    // hyphens, and one more character makes 12 and turns both into slashes. The third row shows
    // that the colons, the plus sign and the apostrophes of a full date stay as they are.
    const std::pair<const char*, std::string> cases[] = {
        {"2025-01-02 ", "2025-01-02 "},
        {"2025-01-02 X", "2025/01/02 X"},
        {"2025-01-02 10:11:12 +01'00'", "2025/01/02 10:11:12 +01'00'"},
    };
    for (auto& [host, shown] : cases) {
        gDateText = host;
        CHxDate date;
        CHxText out;
        EXPECT_EQ(SigDialogUtf8(SigProp_DateText(out, &date)), shown) << host;
    }
    // A null date gives the "not available" text, not an empty one and not the canned date still
    // in gDateText.
    CHxText none;
    EXPECT_EQ(SigDialogUtf8(SigProp_DateText(none, nullptr)), Str("IDS_NOT_AVAILABLE"));
}

// Whatever the name and date functions meet, they answer the text they hold: "not available".
TEST_F(SigPropSupport, TheNameAndDateFunctionsLetNoExceptionOut) {
    // Each step below breaks a different source: the session's certificate, the date format, the
    // cabinet lookup and the making of a text. The replaced host entries stay in place for the
    // steps after them, which is why they throw only for chosen input where a later step still
    // needs the entry.
    const std::string na = Str("IDS_NOT_AVAILABLE");
    NoMemorySession session;
    CHxText fromSession;
    EXPECT_EQ(SigDialogUtf8(SigProp_SessionSignerName(fromSession, &session)), na);

    tarv::host::Host::Get().Define<&ThrowingFormat>("HxExtra", TarvHxDate::kFormat);
    CHxDate date;
    CHxText dateText;
    EXPECT_EQ(SigDialogUtf8(SigProp_DateText(dateText, &date)), na);

    CHxCab results;
    // The name really is in the cabinet, so "not available" below can only come from the lookup
    // that throws, not from a missing key.
    results.PutText("Name", CHxText("Cab Signer", TextEncoding::PDFText).Text());
    // Taken before Define puts the throwing version in place; the wrapper needs the host's own
    // entry to pass other keys on.
    gKnownKey = HostEntry<TarvCabEntry::KnownKeyProc>(gHxExtraHFT, TarvCabEntry::kKnownKey);
    tarv::host::Host::Get().Define<&KnownKeyThrowing>("HxExtra", TarvCabEntry::kKnownKey);
    CHxText fromCab;
    EXPECT_EQ(SigDialogUtf8(SigProp_CabSignerName(fromCab, &results)), na);

    // The dictionary's /Name, the last fallback, cannot be made into a text.
    CPDDoc doc = Open(Copy((sigtest::DataDir() / "form.pdf").string(), "doc.pdf"));
    CQelDoc qel(doc.GetQelDoc());
    CQelObj dict = qel.NewDict(1, false);
    // The string is put in the dictionary while the host's text functions still work; the failure
    // is meant for the reading of it.
    dict.DictPut(QelAtom("Name"), qel.NewString("Dict Signer", false, false));
    CHxCab state;
    state.PutInt("ORVQ:sigIconState", 5);
    // With no session and with the cabinets after state left empty, the dictionary's /Name is the
    // only signer name this dialog can find.
    SigPropDialogImpl d(StringTableNumber("IDS_SIGPROPDIALOG_DEFAULT"), nullptr, CQelObj(), dict,
                        state, CHxCab(), CHxCab(), CHxCab(), nullptr, 0, 1, 0x3F);
    // Replaced only now, after the dialog has been built, so the exception arises inside
    // SigProp_GetSignerName and not in the constructor.
    gNewText = HostEntry<TarvHxText::NewFromPDFTextLenProc>(gHxExtraHFT,
                                                            TarvHxText::kNewFromPDFTextLen);
    tarv::host::Host::Get().Define<&NewTextThrowing>("HxExtra", TarvHxText::kNewFromPDFTextLen);
    CHxText fromDialog;
    EXPECT_EQ(SigDialogUtf8(SigProp_GetSignerName(fromDialog, d)), na);
}

// Runs two searches over the same graphs: one for a chain made of a single self-signed
// certificate, the other for such a chain that is trusted as well.
TEST_F(SigPropSupport, OneSelfSignedCertificateIsFoundInTheGraphOrAmongItsTrustedChains) {
    const Certificates made = MakeCertificates();
    const HxUtil::CMemBlob &ss = made.ss, &root = made.root, &leaf = made.leaf;
    struct Chain {
        std::vector<HxUtil::CMemBlob> certs;
        bool trusted;
    };
    // In "after a longer chain" the first chain is trusted but has two links, and the second is
    // the lone self-signed certificate without trust. The plain search must go on to the second
    // chain and answer true; the trusted search must not combine the trust of one chain with the
    // shape of the other, and answers false.
    struct Case {
        const char* what;
        std::vector<Chain> chains; // in graph order
        bool single, singleTrusted;
    } cases[] = {
        {"self-issued, trusted", {{{ss}, true}}, true, true},
        {"self-issued, not trusted", {{{ss}, false}}, true, false},
        {"one link, issued by another", {{{leaf}, true}}, false, false},
        {"two links", {{{root, leaf}, true}}, false, false},
        {"after a longer chain", {{{root, leaf}, true}, {{ss}, false}}, true, false},
        {"after an empty chain", {{{}, false}, {{ss}, true}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new graph for each case, so chains and trust flags do not carry over to the next.
        HxPKI::CertGraphImpl graph;
        // AddChain puts a chain first: add them from the last.
        for (auto it = c.chains.rbegin(); it != c.chains.rend(); ++it)
            AddChain(graph, it->certs, it->trusted);
        EXPECT_EQ(HasSelfSignedSingleChain(graph), c.single);
        EXPECT_EQ(HasSelfSignedSingleTrustedChain(graph), c.singleTrusted);
    }
}

// Trust at the signer's own certificate is direct, whatever lies beyond it in the chain.
TEST_F(SigPropSupport, AChainTrustedAtItsEndCertificateIsDirectlyTrusted) {
    const Certificates made = MakeCertificates();
    // Positions count from the anchor end, so in {root, leaf} 0 is the root and 1 the leaf. The
    // answer follows the last link alone: {0} gives false, {1} and {0, 1} give true. In a chain of
    // one link position 0 is also the last, hence true.
    const struct {
        const char* what;
        std::vector<HxUtil::CMemBlob> certs; // anchor end first
        std::vector<size_t> trusted;          // the positions with trust flags
        bool direct;
    } cases[] = {
        {"the leaf trusted below its root", {made.root, made.leaf}, {1}, true},
        {"the root trusted", {made.root, made.leaf}, {0}, false},
        {"both trusted", {made.root, made.leaf}, {0, 1}, true},
        {"one trusted link", {made.leaf}, {0}, true},
        {"nothing trusted", {made.root, made.leaf}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HxPKI::CertGraphImpl graph;
        // Added without trust, since AddChain could mark only the first link; the loop below sets
        // the flags at the positions of the case.
        AddChain(graph, c.certs, false);
        size_t i = 0;
        // The index moves together with the link iterator, so i is the link's position from the
        // anchor end.
        for (auto l = graph.ChainsBegin()->LinksBegin(); !(l == graph.ChainsBegin()->LinksEnd()); ++l, ++i)
            if (std::find(c.trusted.begin(), c.trusted.end(), i) != c.trusted.end())
                HxPKI::SPIUtils::SetTrustFlags(*l, 2);
        EXPECT_EQ(HasDirectlyTrustedChain(graph.ChainsBegin(), graph.ChainsEnd()), c.direct);
    }
}

// Builds the session and the dialog that a CTimeTab reads from, without opening the signature
// properties dialog itself.
class TimeTab : public PromptTest {
protected:
    // A session whose time-stamp attribute has a "TSP" result with these entries.
    std::unique_ptr<HxPKI::CDocVerSession> Session(const std::function<void(HxUtil::CCab&)>& fill,
                                                   const char* provider = "TSP") {
        auto session = std::make_unique<HxPKI::CDocVerSession>("signer", nullptr);
        HxPKI::CPropAttributes attr;
        HxPKI::CPropAttributes::SetID(
            attr.GetCab(), HxUtil::CText("1.2.840.113549.1.9.16.2.14"));
        // The test's entries go into the attribute's own cabinet, beside its identifier. A fill
        // that does nothing leaves a time stamp with neither "NoTime" nor errors nor a policy.
        fill(attr.GetCab());
        attr.AddVerSession(new HxPKI::CSigPropVerSession(provider, "1.2.840.113549.1.9.16.2.14",
                                                         nullptr));
        // Added last, when the identifier, the entries and the provider's result are all in the
        // attribute.
        session->AddUnsignedPropResult(attr);
        return session;
    }
    // The session is passed as a bare pointer and may be null. The caller keeps it alive: the
    // tests declare it before the dialog, so the dialog is destroyed first.
    std::unique_ptr<SigPropDialogImpl> Dialog(HxPKI::IDocVerSession* session, CHxCab properties,
                                              CQelObj sigDict = CQelObj()) {
        CHxCab state;
        state.PutInt("ORVQ:sigIconState", 5);
        return std::make_unique<SigPropDialogImpl>(StringTableNumber("IDS_SIGPROPDIALOG_DEFAULT"),
                                                   nullptr, CQelObj(), sigDict, state, CHxCab(),
                                                   properties, CHxCab(), session, 0, 1, 0x3F);
    }
};

// The one-line text of the error object the time-stamp provider would store.
std::string ErrorObjectText() {
    // The text is adopted by a CHxText, which releases it. A null result becomes an empty string
    // and fails the expectation below; otherwise a test could pass by comparing two empty texts.
    TarvText t = FormatExceptionText(HxUtil::CErr("TSPTest", 7), true);
    const std::string text = t ? SigDialogUtf8(CHxText::Adopt(t)) : "";
    EXPECT_FALSE(text.empty());
    return text;
}

TEST_F(TimeTab, NoTimeFalseOrAbsentIsATimeStampAndTheErrorsStopAtTheFirstGap) {
    // A time stamp counts as present when the provider is "TSP" and "NoTime" is not true; an
    // absent key and a stored false are the same. Errors do not change that: the rows with errors
    // still have a stamp.
    struct Case {
        const char* what;
        std::function<void(HxUtil::CCab&)> fill;
        const char* provider;
        bool stamp;
        std::vector<std::string> errors;
    } cases[] = {
        {"no NoTime", [](HxUtil::CCab&) {}, "TSP", true, {}},
        {"NoTime false", [](HxUtil::CCab& c) { c.PutBool("NoTime", false); }, "TSP", true, {}},
        {"NoTime true", [](HxUtil::CCab& c) { c.PutBool("NoTime", true); }, "TSP", false, {}},
        {"another provider", [](HxUtil::CCab&) {}, "OCSP", false, {}},
        {"errors 0, 1 and 3",
         [](HxUtil::CCab& c) {
             // The errors are keyed "0", "1", "2" and so on. With "2" left out, reading ends after
             // "second", and "fourth" under "3" is not listed.
             HxUtil::CCab errors;
             errors.PutString("0", "first");
             errors.PutString("1", "second");
             errors.PutString("3", "fourth");
             c.PutCab("Errors", errors);
         },
         "TSP", true, {"first", "second"}},
        {"an error object, as the provider stores it",
         [](HxUtil::CCab& c) { HxPKI::CPropAttributes::AddError(c, HxUtil::CErr("TSPTest", 7)); },
         "TSP", true, {ErrorObjectText()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<HxPKI::CDocVerSession> session;
        // Building the session can throw an HxUtil::CErr or a plain int. They are caught here so
        // that the failure tells the error's line or number; FAIL then leaves the whole test, not
        // just this case.
        try {
            session = Session(c.fill, c.provider);
        } catch (const HxUtil::CErr& e) {
            FAIL() << "session: " << e.Line();
        } catch (int e) {
            FAIL() << "session: int " << e;
        }
        auto d = Dialog(session.get(), CHxCab());
        CTimeTab tab(d.get(), 0);
        EXPECT_EQ(tab.HasTimeStamp(), c.stamp);
        std::vector<std::string> errors;
        for (const CHxText& t : tab.ErrorTexts())
            errors.push_back(SigDialogUtf8(t));
        EXPECT_EQ(errors, c.errors);
    }
}

// The errors button opens the error dialog: the first error is its message and the Details
// tabs list every error in key order.
TEST_F(TimeTab, TheErrorsButtonShowsTheErrorsInTheErrorDialog) {
    auto session = Session([](HxUtil::CCab& c) {
        HxUtil::CCab errors;
        errors.PutString("0", "first stamp error");
        errors.PutString("1", "second stamp error");
        c.PutCab("Errors", errors);
    });
    auto d = Dialog(session.get(), CHxCab());
    CTimeTab tab(d.get(), 0);
    // The script is set before the button's handler is called, because the dialog is opened and
    // answered inside that call. The first snapshot is taken as the dialog opens, the second after
    // Details and the "Text" tab have been chosen.
    ui::SetScript(ui::Script()
                      .Dialog("Error")
                      .Snapshot()
                      .Press(ui::ItemRef::Code("dtls"))
                      .Tab(ui::ItemRef::Code("Tabs"), "Text")
                      .Snapshot()
                      .Press(ui::ItemRef::Id(1)));
    tab.OnShowErrors();
    EXPECT_EQ(Failures(), "");
    EXPECT_TRUE(ui::Alerts().empty());
    // Fatal, because both snapshots are indexed below.
    ASSERT_EQ(ui::Snapshots().size(), 2u);
    const std::string& opened = ui::Snapshots()[0].svg;
    EXPECT_NE(opened.find("first stamp error"), std::string::npos) << opened;
    const std::string& details = ui::Snapshots()[1].svg;
    EXPECT_NE(details.find("second stamp error"), std::string::npos) << details;
}

TEST_F(TimeTab, ThePolicyIsShownDottedAndAnUndecodableOneAsNotAvailable) {
    const HxUtil::CMemBlob encoded = HxCrypt::COID::fromDotted("1.2.3.4.5").getEncoded();
    // Built with an explicit length, since encoded bytes are not text and a zero among them would
    // cut a plain C string short.
    const std::string oid(reinterpret_cast<const char*>(encoded.Data()), encoded.Size());
    // The flag present tells a missing "PolicyID" from one that is there but cannot be decoded, as
    // both show the same text.
    struct Case {
        const char* what;
        std::string bytes;
        bool present;
        std::string shown;
    } cases[] = {
        {"a policy", oid, true, "1.2.3.4.5"},
        {"no policy", "", false, Str("IDS_NOT_AVAILABLE")},
        {"undecodable", std::string("\x80\x80\x80", 3), true, Str("IDS_NOT_AVAILABLE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = Session([&](HxUtil::CCab& cab) {
            if (c.present)
                cab.PutBinary("PolicyID", HxUtil::CMemBlob(c.bytes.data(),
                                                           static_cast<uint32_t>(c.bytes.size())));
        });
        auto d = Dialog(session.get(), CHxCab());
        CTimeTab tab(d.get(), 0);
        // HasPolicyID answers for the presence of the entry, not for its content: it is true for
        // the undecodable bytes although GetPolicyText then gives "not available".
        EXPECT_EQ(tab.HasPolicyID(), c.present);
        EXPECT_EQ(SigDialogUtf8(tab.GetPolicyText()), c.shown);
    }
}

// Neither dialog has a session, so the time can only come from an "M" entry. The two entries lie
// years apart, 2024 in the properties and 2020 in the dictionary, so the text shows which was
// used.
TEST_F(TimeTab, WithoutAStampThePropertiesTimeWinsOverTheDictionarys) {
    CPDDoc doc = Open(Copy((sigtest::DataDir() / "form.pdf").string(), "doc.pdf"));
    CQelDoc qel(doc.GetQelDoc());
    CQelObj dict = qel.NewDict(1, false);
    dict.DictPut(QelAtom("M"), qel.NewString("D:20200101000000Z", false, false));
    CHxCab props;
    CHxText m("D:20240607080910Z", TextEncoding::PDFText);
    props.PutText("M", m.Text());
    // The first dialog gets both sources and must prefer the properties; the second has an empty
    // properties cabinet and falls back to the dictionary.
    auto withProps = Dialog(nullptr, props, dict);
    auto withDict = Dialog(nullptr, CHxCab(), dict);
    CTimeTab a(withProps.get(), 0), b(withDict.get(), 0);
    const std::string fromProps = SigDialogUtf8(a.GetTimeText());
    const std::string fromDict = SigDialogUtf8(b.GetTimeText());
    // Only the first digit of the day is compared: "2024/06/0" fits the 6th as well as the 7th, so
    // a shift of some hours by the time zone does not matter.
    EXPECT_NE(fromProps.find("2024/06/0"), std::string::npos) << fromProps;
    EXPECT_NE(fromDict.find("2020/01/01"), std::string::npos) << fromDict;
    // Reading the time leaves the properties' text where it was.
    EXPECT_EQ(SigDialogUtf8(a.GetTimeText()), fromProps);
    EXPECT_EQ(SigDialogUtf8(CHxText(withProps->properties.GetTextRef("M"))), "D:20240607080910Z");
    // With no session, properties or dictionary there is no time at all, and the text falls back
    // to "not available".
    auto neither = Dialog(nullptr, CHxCab());
    CTimeTab c(neither.get(), 0);
    EXPECT_EQ(SigDialogUtf8(c.GetTimeText()), Str("IDS_NOT_AVAILABLE"));
}

} // namespace
