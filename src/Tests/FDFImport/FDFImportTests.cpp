// The FDF import's side of the bridge: the plug-in's data of a kind read from an opened FDF
// (counts, cabinets, the refusals of damaged data), and the dispatch to the registered import
// clients (the first that claims the FDF takes it whole; its dialog, which imports on OK), as
// the forms layer's callback runs it.
#include "CQelDoc.h"
#include "Errors.h"
#include "FDFImport.h"
#include "ResTestSupport.h"
#include "StringTable.h"
#include "SubPluginsRizOre.h"

#include "HostTestUser.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace ui = tarv::host::ui;

// An FDF whose catalogue is object 1; body holds the other objects, tail the catalogue's keys.
std::string FDF(const std::string& catalogue) {
    // The trailer names object 1 as the root, so the catalogue has to hold its whole content
    // inline. There is no cross-reference table, which the FDF format leaves optional.
    return "%FDF-1.2\n1 0 obj\n" + catalogue + "\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

// The sender's name is part of each FDF built here, so a test that looks for "Sender" relies on
// this line and not on its own entries.
std::string Qvk(const std::string& entries) {
    return FDF("<< /FDF << /Qvk << /Type /Qvk /Name (Sender) " + entries + " >> >> >>");
}

// An empty text and one without bytes in this encoding both give an empty string. The length comes
// from the call, not from a terminator.
std::string Plain(const CHxText& t) {
    if (t.IsEmpty()) return {};
    int32_t n = 0;
    const char* bytes = t.GetBytesRef(&n, TextEncoding::Viewer8Bit);
    return bytes ? std::string(bytes, static_cast<size_t>(n)) : std::string();
}

// Clients and the dialog write to this one list, so a comparison checks the order of calls across
// objects. It is global and has to be cleared before each test and each table row.
std::vector<std::string> gLog;

// A client that answers as it was told and logs who was asked, who read and who imported. Its
// Import returns false and logs a line that no expected list contains, so a dispatch that imported
// by itself, without the dialog, would show up.
class Client : public IFDFImportClient {
public:
    Client(std::string name, bool claims, bool allows = true)
        : name_(std::move(name)), claims_(claims), allows_(allows) {}
    bool CanImport(const CFDFData&) override {
        gLog.push_back(name_ + " asked");
        return claims_;
    }
    // This question leaves no line in the log. A refusal shows only by what is missing after
    // "asked": no reading and no dialog.
    bool IsImportAllowed(const CFDFData&) override { return allows_; }
    void ReadItems(const CFDFData& fdf) override {
        // The count comes from the FDF that was passed in, so "second reads 2" also proves that
        // the client got the right data.
        gLog.push_back(name_ + " reads " + std::to_string(fdf.CountOf("TimeStamp")));
    }
    bool HasItems() const override { return true; }
    CHxText GetContentsText() const override { return CHxText("contents", TextEncoding::PDFText); }
    CHxText GetListCaption() const override { return CHxText("caption", TextEncoding::PDFText); }
    const char* GetIconName() const override { return nullptr; }
    bool ShowsList() const override { return false; }
    void RemoveItem(size_t) override {}
    size_t ItemCount() const override { return 0; }
    // The item count is 0, so no index is valid, and a call that comes anyway fails the test by an
    // exception.
    const IFDFImportItem& Item(size_t) const override { throw HxUtil::CErr("test", __LINE__); }
    bool HasDetails() const override { return false; }
    bool CanShowDetails(size_t) const override { return false; }
    CHxText GetDetailsLabel() const override { return CHxText("", TextEncoding::PDFText); }
    void ShowDetails(size_t) override {}
    // The dialog asks for the import; the dialog here never does.
    bool Import(std::vector<CHxText>&) override {
        gLog.push_back(name_ + " imports");
        return false;
    }

private:
    std::string name_;
    bool claims_, allows_;
};

// The dialog's answer: whether the client imported on OK.
bool gDialogAnswer = true;
// Stands in for the real dialog and is registered as a plain function, which is why its answer is
// a global. It logs the sender's name from the FDF it receives, and its return value becomes the
// dispatch's "imported".
bool Dialog(IFDFImportClient&, const CFDFData& fdf) {
    gLog.push_back("dialog from " + Plain(fdf.QvkText("Name")));
    return gDialogAnswer;
}

class FDFImportTest : public restest::ResHost {
protected:
    void SetUp() override {
        ResHost::SetUp();
        dir = std::filesystem::path(::testing::TempDir()).lexically_normal();
        gLog.clear();
        gDialogAnswer = true;
        SetFDFImportDialogRunner(&Dialog);
        // The list of clients is shared by the whole program. It is emptied so that only the
        // clients a test adds are asked, and again at the end so that none of them reaches another
        // test.
        GetRizOreImportClients()->clear();
    }
    void TearDown() override {
        // The documents are closed while the host is still up; ResHost::TearDown comes last.
        for (CQelDoc& d : docs)
            d.Close();
        GetRizOreImportClients()->clear();
        SetFDFImportDialogRunner(nullptr);
        ResHost::TearDown();
    }
    // Writes the bytes to a file and opens it. The number of open documents gives the name,
    // t0.fdf, then t1.fdf, so a test can hold several at once. The documents stay in docs until
    // TearDown, which keeps the returned handles usable for the whole test.
    TarvQelDoc Open(const std::string& bytes) {
        const std::string path = dir + "/t" + std::to_string(docs.size()) + ".fdf";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before it is opened.
        std::ofstream(path, std::ios::binary) << bytes;
        docs.emplace_back().Open(CHxPathName(path.c_str(), false), "%FDF-", 1);
        return docs.back().Doc();
    }
    // The order of these calls is the order in which the clients are asked.
    Client& Add(const std::string& name, bool claims, bool allows = true) {
        auto* c = new Client(name, claims, allows);
        GetRizOreImportClients()->emplace_back(c);
        return *c;
    }
    // Returns the message number of a general_error, or 0 when nothing was thrown. Exceptions of
    // other types pass through and fail the test.
    static uint32_t DataErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const general_error& e) {
            return e.MessageId();
        }
        return 0;
    }

    std::string dir;
    std::vector<CQelDoc> docs;
};

const char kTwo[] = "/TimeStamp [ << /Name (One) /Attr << /URL (http://one/) >> >> "
                    "<< /Name (Two) /Attr << /URL (http://two/) /Userid (u) >> >> ]";

TEST_F(FDFImportTest, TheDataOfAKindIsItsArrayOfDictionariesAsCabinets) {
    CFDFData fdf(Open(Qvk(kTwo)));
    EXPECT_TRUE(fdf.IsQvkFDF());
    EXPECT_EQ(fdf.CountOf("TimeStamp"), 2);
    EXPECT_EQ(fdf.CountOf("Tqrv"), 0);
    EXPECT_EQ(Plain(fdf.QvkText("Name")), "Sender");
    // A missing entry gives an empty text and no error; likewise a kind that the FDF lacks counts
    // as 0.
    EXPECT_TRUE(fdf.QvkText("EMail").IsEmpty());
    CHxCab data = fdf.DataOf("TimeStamp");
    ASSERT_EQ(data.NumKeys(), 2);
    CHxCab second = data.GetCab(1);
    EXPECT_EQ(Plain(CHxText(second.GetTextRef("Name"))), "Two");
    CHxCab attr = second.GetCab("Attr");
    EXPECT_EQ(Plain(CHxText(attr.GetTextRef("Userid"))), "u");
    EXPECT_TRUE(fdf.DataOf("Tqrv").IsEmpty() || fdf.DataOf("Tqrv").NumKeys() == 0);
}

TEST_F(FDFImportTest, FDFsOfOthersHaveNoDataAndDamagedDataIsRefused) {
    // The number is looked up by its name at run time, so the test holds no copy of it that could
    // go stale.
    const uint32_t dataError = static_cast<uint32_t>(StringTableNumber("IDS_ErrFDFDataError"));
    struct Case {
        const char* what;
        std::string bytes;
        bool ours;
        uint32_t countError, dataError; // 0: none
    } cases[] = {
        {"no FDF dictionary", FDF("<< /Type /Catalog >>"), false, 0, 0},
        {"no Qvk dictionary", FDF("<< /FDF << /Fields [] >> >>"), false, 0, 0},
        {"a Qvk that is no dictionary", FDF("<< /FDF << /Qvk 7 >> >>"), false, 0, 0},
        {"no servers", Qvk(""), true, 0, 0},
        {"servers that are no array", Qvk("/TimeStamp << /Name (x) >>"), true, dataError,
         dataError},
        {"an element that is no dictionary", Qvk("/TimeStamp [ << /Name (x) >> (y) ]"), true, 0,
         dataError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFDFData fdf(Open(c.bytes));
        EXPECT_EQ(fdf.IsQvkFDF(), c.ours);
        EXPECT_EQ(DataErrorOf([&] { fdf.CountOf("TimeStamp"); }), c.countError);
        EXPECT_EQ(DataErrorOf([&] { fdf.DataOf("TimeStamp"); }), c.dataError);
    }
}

TEST_F(FDFImportTest, TheFirstClientThatClaimsTheFDFTakesItWhole) {
    const std::vector<std::string> shown{"first asked", "second asked", "second reads 2",
                                         "dialog from Sender"};
    struct Case {
        const char* what;
        bool secondAllows, dialogAnswer;
        std::vector<std::string> log;
    } cases[] = {
        {"imported", true, true, shown},
        {"dialog cancelled, or the import failed", true, false, shown},
        {"import not allowed", false, true, {"first asked", "second asked"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GetRizOreImportClients()->clear();
        gLog.clear();
        gDialogAnswer = c.dialogAnswer;
        Add("first", false);
        Add("second", true, c.secondAllows);
        // The third client would claim the FDF as well. That "third asked" is missing from each
        // expected log shows that the search ends at the first claim.
        Add("third", true);
        CFDFData fdf(Open(Qvk(kTwo)));
        // Starts as the opposite of the dialog's answer, so that in the first two rows a dispatch
        // that forgot to set it would be noticed: with an answer of true it starts as false and
        // must end as true.
        bool imported = !c.dialogAnswer;
        // True means that a client claimed the FDF, not that it was imported. It holds even where
        // the import is not allowed and no dialog appears.
        EXPECT_TRUE(DispatchFDF(fdf, &imported));
        EXPECT_EQ(gLog, c.log) << "the import is the dialog's";
        EXPECT_EQ(imported, c.secondAllows && c.dialogAnswer);
    }
    GetRizOreImportClients()->clear();
    gLog.clear();
    Add("only", false);
    // With no claim the answer is false. The second argument is optional for callers that do not
    // need to know about the import.
    EXPECT_FALSE(DispatchFDF(CFDFData(Open(Qvk(kTwo)))));
    EXPECT_EQ(gLog, std::vector<std::string>{"only asked"});
}

// The file goes only when the client imported; the dialog has told the user how the import
// went, so the callback tells nothing more.
TEST_F(FDFImportTest, TheFormsCallbackTakesOnlyThePluginsFDFsAndKeepsOneNotImported) {
    Add("client", true);
    TarvFormsFDFRecord theirs{sizeof(TarvFormsFDFRecord), Open(FDF("<< /FDF << >> >>")),
                              kTarvFormsFDFUnhandled};
    FormsFDFCallback(&theirs);
    EXPECT_EQ(theirs.result, kTarvFormsFDFUnhandled);
    // An FDF without a Qvk dictionary is left before any client is asked, although this client
    // would claim whatever it is given.
    EXPECT_TRUE(gLog.empty());

    gDialogAnswer = false;
    TarvFormsFDFRecord ours{sizeof(TarvFormsFDFRecord), Open(Qvk(kTwo)), kTarvFormsFDFUnhandled};
    FormsFDFCallback(&ours);
    EXPECT_EQ(ours.result, kTarvFormsFDFKeep) << "a failed or cancelled import keeps the file";
    EXPECT_EQ(gLog.back(), "dialog from Sender");
    EXPECT_TRUE(ui::Alerts().empty());
    EXPECT_TRUE(ui::Failures().empty());
    gDialogAnswer = true;
    TarvFormsFDFRecord imported{sizeof(TarvFormsFDFRecord), Open(Qvk(kTwo)),
                                kTarvFormsFDFUnhandled};
    FormsFDFCallback(&imported);
    EXPECT_EQ(imported.result, kTarvFormsFDFRemove) << "an imported file may go";
    EXPECT_TRUE(ui::Alerts().empty());

    // A record too small to hold the result is left alone.
    TarvFormsFDFRecord small{sizeof(TarvFormsFDFRecord) - 1, ours.fdf, 7};
    FormsFDFCallback(&small);
    EXPECT_EQ(small.result, 7);
    FormsFDFCallback(nullptr);
}

} // namespace
