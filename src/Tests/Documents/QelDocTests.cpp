// Object-layer documents and objects: standalone files with their own header, revisions, new
// objects, and cabinets stored as dictionaries, checked with qpdf and pikepdf.
#include "CCabQel.h"
#include "CHxCab.h"
#include "CPDDoc.h"
#include "CQelDoc.h"
#include "CQelObj.h"
#include "Errors.h"
#include "ErrorsFile.h"
#include "FileTestSupport.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "HostTestRecords.h"

#include <TarvPDModelHFT.h>

#include <string>

namespace {

using filetest::RunTool;
using tarv::host::Host;

// A handle is empty after a successful SaveAs, so these tests open the written file again, or hand
// it to an outside tool, to see what was saved.
class QelDoc : public filetest::FileTest {
protected:
    // qpdf's verdict on a file; a header of another kind is replaced by a PDF one of the same
    // length first, so that every offset stays where it is.
    void ExpectQpdfCheck(const std::string& name) {
        std::string bytes = ReadLocal(name);
        if (bytes.rfind("%PDF-", 0) != 0) {
            // The first line is overwritten in place with the same number of characters.
            // "%QVKLINE-2.1" has 12, so it becomes "%PDF-1.7" and four percent signs. The
            // assertion before the replacement matters because eol - 8 is unsigned and would wrap
            // around for a header shorter than eight characters.
            size_t eol = bytes.find_first_of("\r\n");
            ASSERT_GE(eol, 8u);
            bytes.replace(0, eol, "%PDF-1.7" + std::string(eol - 8, '%'));
        }
        // The changed bytes go to a copy, so the file under test keeps its own header and can
        // still be opened with it after the check.
        WriteLocal("checked.pdf", bytes);
        int status = 0;
        std::string out = RunTool("qpdf --check '" + Local("checked.pdf") + "'", &status);
        EXPECT_EQ(status, 0) << name << ":\n" << out;
    }
    static constexpr uint32_t kQPF = 0x51504620; // 'QPF '
};

TEST_F(QelDoc, AUserDataFileKeepsItsHeaderAndOpensAgain) {
    CQelDoc doc;
    doc.Create(0);
    // A handle that already holds a document refuses to make another, and the first one stays
    // usable: the next line still writes to its root.
    EXPECT_THROW(doc.Create(0), general_error);
    doc.GetRoot().DictPut(QelAtom("Count"), doc.NewInteger(7, false));
    doc.SaveAs(PathOf("user.dat"), "%QVKLINE-2.1", 6, kQPF);
    EXPECT_TRUE(doc.IsEmpty());
    std::string bytes = ReadLocal("user.dat");
    // Twelve header characters and the line end after them: without this check, reading bytes[12]
    // below could run past the data.
    ASSERT_GT(bytes.size(), 13u);
    EXPECT_EQ(bytes.substr(0, 12), "%QVKLINE-2.1");
    EXPECT_TRUE(bytes[12] == '\n' || bytes[12] == '\r');
    auto tc = tarv::host::fs::TypeAndCreator(Local("user.dat"));
    ASSERT_TRUE(tc.has_value());
    // The type is the value given to SaveAs. The creator on the next line is not among its
    // arguments, yet it is expected on the file.
    EXPECT_EQ(tc->first, kQPF);
    EXPECT_EQ(tc->second, 0x54565258u);
    ExpectQpdfCheck("user.dat");

    // Saved again over the file it was read from: through a temporary file.
    CQelDoc again;
    // The header is asked for without its version, so a file saved as "%QVKLINE-2.1" is accepted
    // by its beginning alone.
    again.Open(PathOf("user.dat"), "%QVKLINE-", 1);
    EXPECT_EQ(again.GetRoot().DictGet(QelAtom("Count")).GetInt(), 7);
    again.GetRoot().DictPut(QelAtom("Count"), again.NewInteger(8, false));
    again.SaveAs(PathOf("user.dat"), "%QVKLINE-2.1", 6, kQPF);
    EXPECT_TRUE(again.IsEmpty());
    CQelDoc third;
    third.Open(PathOf("user.dat"), "%QVKLINE-", 1);
    EXPECT_EQ(third.GetRoot().DictGet(QelAtom("Count")).GetInt(), 8);
    third.Close();
    ExpectQpdfCheck("user.dat");
    // Two of the handles were emptied by SaveAs and the third by Close; neither way may leave a
    // host file open.
    EXPECT_EQ(tarv::host::fs::LiveFiles(), 0u);

    CQelDoc missing;
    try {
        missing.Open(PathOf("none.dat"), "%QVKLINE-", 1);
        FAIL() << "opened a missing file";
    } catch (const file_error& e) {
        // A file that cannot be opened for reading has its own message, 2039, while a save without
        // a document reports 2036.
        EXPECT_EQ(e.MessageId(), 2039u);
    }
}

TEST_F(QelDoc, AFailedWriteLeavesNoFileOpenAndTheDocumentOpen) {
    CQelDoc doc;
    doc.Create(0);
    Host::Get().FailEntry("CoreTool", TarvQelTool::kSaveToFile, kTarvQelErrWrite);
    try {
        doc.SaveAs(PathOf("fail.dat"), "%QVKLINE-2.1", 6, kQPF);
        FAIL() << "saved";
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), kTarvQelErrWrite);
        // The exception carries the line of the save that raised. 239 belongs to a save written
        // straight to its destination; the crash tests expect 174 when the temporary file hits the
        // size limit.
        EXPECT_EQ(e.Line(), 239);
    }
    EXPECT_EQ(tarv::host::fs::LiveFiles(), 0u);
    // Only a save that succeeds empties the handle. After a failure the document is still there,
    // so the caller can try again and has to close it.
    EXPECT_FALSE(doc.IsEmpty());
    doc.Close();
    CQelDoc none;
    try {
        none.SaveAs(PathOf("none.dat"), "%QVKLINE-2.1", 6, kQPF);
        FAIL() << "saved nothing";
    } catch (const file_error& e) {
        EXPECT_EQ(e.MessageId(), 2036u);
    }
}

TEST_F(QelDoc, FindRevisionCountsFromTheOldest) {
    CPDDoc pd;
    pd.Create();
    pd.CreatePage(-1, 0, 792 << 16, 612 << 16, 0);
    pd.Save(PathOf("rev.pdf"), kTarvPDSaveFull);
    pd.Close();
    // The file's size after a save is where its newest revision ends. The full save gives the
    // first end, and the two saves with flags 0 in the loop add a revision each.
    int32_t ends[3] = {static_cast<int32_t>(ReadLocal("rev.pdf").size()), 0, 0};
    for (int i = 1; i < 3; ++i) {
        CPDDoc open;
        open.Open(PathOf("rev.pdf"), 0, nullptr);
        std::string producer = "rev " + std::to_string(i);
        open.SetInfo("Producer", producer.data(), static_cast<int32_t>(producer.size()));
        open.Save(PathOf("rev.pdf"), 0);
        open.Close();
        ends[i] = static_cast<int32_t>(ReadLocal("rev.pdf").size());
    }
    ExpectQpdfCheck("rev.pdf");

    CQelDoc doc;
    int32_t count = -5, last = -5;
    // An empty handle answers -1 and writes to neither output. The start value -5 makes this
    // visible, since it is neither a count nor the answer for "not found".
    EXPECT_EQ(doc.FindRevision(ends[0], &count, &last), -1);
    EXPECT_EQ(count, -5);
    EXPECT_EQ(last, -5);
    doc.Open(PathOf("rev.pdf"), "%PDF-", 1);
    // Offset 0 asks for no particular revision: the answer is the number of revisions, and the
    // outputs receive that number and the end of the newest one.
    EXPECT_EQ(doc.FindRevision(0, &count, &last), 3);
    EXPECT_EQ(count, 3);
    EXPECT_NEAR(last, ends[2], 1);
    // A revision's end is found within one byte.
    int32_t found[3];
    for (int i = 0; i < 3; ++i) {
        found[i] = -1;
        // Tries the offsets from two bytes before the recorded size to two after it and stops at
        // the first hit. Revisions are numbered from 1, so ends[0] must give 1 and ends[2] must
        // give 3. Both output pointers may be null.
        for (int32_t d = -2; d <= 2 && found[i] < 0; ++d)
            found[i] = doc.FindRevision(ends[i] + d, nullptr, nullptr);
        EXPECT_EQ(found[i], i + 1) << "revision ending at " << ends[i];
    }
    // An offset inside a revision is not rounded to the nearest end; halfway between two ends
    // nothing is found.
    EXPECT_EQ(doc.FindRevision((ends[0] + ends[1]) / 2, nullptr, nullptr), -1);
    doc.Close();
}

TEST_F(QelDoc, ObjectsAndStrings) {
    CQelDoc doc;
    doc.Create(0);
    EXPECT_EQ(CQelObj().GetType(), 0);
    const char ab[] = {'a', 'b', 0, 'c', 'd'};
    // The zero byte in the middle separates the two readers: GetStdString stops there and gives
    // "ab", while GetBytes keeps all five bytes.
    CQelObj s = doc.NewString(ab, 5, false, true);
    EXPECT_EQ(s.GetStdString(), "ab");
    EXPECT_EQ(s.GetBytes().Size(), 5u);
    int32_t n = -1;
    // The length pointer is optional. A null result means that the object is not a string, as for
    // the integer below.
    EXPECT_NE(s.GetStringRef(nullptr), nullptr);
    EXPECT_EQ(doc.NewInteger(3, false).GetStringRef(&n), nullptr);
    EXPECT_EQ(doc.NewName(QelAtom("N"), false).GetStdString(), "");
    EXPECT_EQ(doc.NewString(static_cast<TarvText>(nullptr), false, false).GetText(), nullptr);
    EXPECT_EQ(doc.NewString(static_cast<TarvText>(nullptr), false, false).GetBytes().Size(), 0u);

    // The size given here is no limit: four elements go in. Inserting moves later ones up, and an
    // index equal to the length appends: [1], [1, 2], [0, 1, 2], [0, 1, 2, 3].
    CQelObj a = doc.NewArray(2, false);
    a.ArrayInsert(0, doc.NewInteger(1, false));
    a.ArrayInsert(1, doc.NewInteger(2, false));
    a.ArrayInsert(0, doc.NewInteger(0, false));
    a.ArrayInsert(3, doc.NewInteger(3, false));
    ASSERT_EQ(a.ArrayLength(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.ArrayGet(i).GetInt(), i);

    CQelObj d = doc.NewDict(1, true);
    d.Destroy();
    EXPECT_EQ(d.GetType(), 0);
    // A null date stands for the current time, so only the fixed "D:" prefix can be compared.
    CQelObj date = doc.NewDateString(nullptr, false);
    EXPECT_EQ(date.GetStdString().rfind("D:", 0), 0u);

    const char bytes[] = "0123456789";
    CHxStm stm(bytes, 10);
    CQelObj attrs = doc.NewDict(1, false);
    attrs.DictPut(QelAtom("Length"), doc.NewInteger(10, false));
    CQelObj stream = doc.NewStream(stm, attrs, CQelObj(), 0, -1, 1);
    // Counted after the PDF stream is made, so the difference comes from the two Close calls
    // alone. It must be exactly one: the second Close does nothing. The PDF stream still answers
    // its length afterwards.
    size_t streams = tarv::host::fs::LiveStreams();
    stm.Close();
    stm.Close();
    EXPECT_EQ(tarv::host::fs::LiveStreams(), streams - 1);
    EXPECT_EQ(stream.StreamLength(), 10);
    EXPECT_EQ(stream.StreamDict().DictGet(QelAtom("Length")).GetInt(), 10);
    doc.Close();
    EXPECT_EQ(Host::Get().FrameDepth(), 0u);
}

// A date string for now makes a host date of its own and destroys it, also when the host
// fails to set it to now.
TEST_F(QelDoc, ADateStringForNowLeavesNoHostDate) {
    CQelDoc doc;
    doc.Create(0);
    // The number before the calls is the baseline, so only a date left over by NewDateString
    // itself can change it.
    const size_t dates = tarv::host::date::LiveDates();
    EXPECT_EQ(doc.NewDateString(nullptr, false).GetStdString().rfind("D:", 0), 0u);
    EXPECT_EQ(tarv::host::date::LiveDates(), dates);
    Host::Get().FailEntry("HxExtra", TarvHxDate::kSetToNow, 0x00310080);
    try {
        doc.NewDateString(nullptr, false);
        ADD_FAILURE() << "no exception";
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), 0x00310080u);
    }
    EXPECT_EQ(tarv::host::date::LiveDates(), dates);
    EXPECT_EQ(Host::Get().FrameDepth(), 0u);
    doc.Close();
}

TEST_F(QelDoc, FixedValuesRoundToNearestAndSaturate) {
    // The scale is 65536: 2.5 gives 163840. 1/131072 is half a unit and rounds up to 1, and 1e12
    // lies far outside 32 bits, so it ends at the limit of its sign instead of wrapping.
    const struct {
        double in;
        int32_t out;
    } cases[] = {{2.5, 163840},      {-1.0, -65536},     {1.5, 98304},   {0.0, 0},
                 {1e12, 0x7FFFFFFF}, {-1e12, INT32_MIN}, {-0.5, -32768}, {1.0 / 131072.0, 1}};
    for (auto& c : cases)
        EXPECT_EQ(CCabQel::ToFixed(c.in), c.out) << c.in;
}

TEST_F(QelDoc, CabinetsRoundTripThroughADictionary) {
    CHxCab cab;
    cab.PutBool("flag", true);
    cab.PutInt("count", -12);
    cab.PutAtom("kind", QelAtom("Orvane.Qvkline"));
    // 2.5 and -1.0 are exact in 16.16 fixed point, so they can be compared for equality after the
    // round trip.
    HostEntry<TarvCabEntry::PutDoubleProc>(gHxExtraHFT, TarvCabEntry::kPutDouble)(cab.Cab(), "half",
                                                                                  2.5);
    HostEntry<TarvCabEntry::PutDoubleProc>(gHxExtraHFT, TarvCabEntry::kPutDouble)(cab.Cab(),
                                                                                  "minus", -1.0);
    cab.PutString("name", "plain");
    // The literal is split because a hex escape takes in every hex digit that follows: the "e"
    // would become part of \x9F. The text is seven bytes, as the two accented letters take two
    // each.
    const char grusse[] = "Gr\xC3\xBC\xC3\x9F"
                          "e";
    CHxText title(grusse, 7, TextEncoding::Utf8);
    cab.PutText("title", title.Text());
    cab.PutBinary("blob", "0123456789", 10);
    // Too large for a signed 32-bit integer: it is stored as -2, and the cast after reading brings
    // the same bits back.
    cab.PutUns("big", 0xFFFFFFFEu);
    // The keys run from 0 without a hole, so this cabinet is stored as an array. The one called
    // gap lacks "1" and therefore stays a dictionary, which keeps its keys.
    CHxCab list;
    list.PutInt("0", 10);
    list.PutInt("1", 11);
    list.PutInt("2", 12);
    cab.PutCab("list", list.Handover());
    CHxCab gap;
    gap.PutInt("0", 1);
    gap.PutInt("2", 2);
    cab.PutCab("gap", gap.Handover());

    CQelDoc doc;
    doc.Create(0);
    CCabQel conv;
    CQelObj dict = conv.CabToQel(cab, doc, 0, 1);
    // Type numbers used in these checks: 6 is a dictionary, 7 an array and 8 a stream, which is
    // what binary data becomes.
    ASSERT_EQ(dict.GetType(), 6);
    EXPECT_EQ(dict.DictGet(QelAtom("list")).GetType(), 7);
    EXPECT_EQ(dict.DictGet(QelAtom("gap")).GetType(), 6);
    EXPECT_EQ(dict.DictGet(QelAtom("minus")).GetFixed(), -65536);
    EXPECT_EQ(dict.DictGet(QelAtom("blob")).GetType(), 8);
    doc.GetRoot().DictPut(QelAtom("Data"), dict);
    doc.SaveAs(PathOf("cab.pdf"), "%PDF-1.7", 6, 0x50444620);
    ExpectQpdfCheck("cab.pdf");

    // pikepdf reads the dictionary without the converter, so a mistake that CabToQel and QelToCab
    // share would still show here.
    std::string script = R"(
import pikepdf, sys
pdf = pikepdf.open(sys.argv[1])
d = pdf.Root.Data
print(bool(d.flag), int(d.count), str(d.kind), float(d.half), float(d.minus))
print(str(d.name), str(d.title), bytes(d.blob.read_bytes()).decode(), int(d.blob.Length))
print([int(x) for x in d.list], sorted(str(k) for k in d.gap.keys()), int(d.big))
)";
    WriteLocal("check.py", script);
    int status = 0;
    std::string out =
        RunTool("/usr/bin/python3 '" + Local("check.py") + "' '" + Local("cab.pdf") + "'", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, "True -12 /Orvane.Qvkline 2.5 -1.0\n"
                   "plain Gr\xC3\xBC\xC3\x9F"
                   "e 0123456789 10\n"
                   "[10, 11, 12] ['/0', '/2'] -2\n");

    CQelDoc back;
    back.Open(PathOf("cab.pdf"), "%PDF-", 1);
    CHxCab read = CHxCab::Adopt(conv.QelToCab(back.GetRoot().DictGet(QelAtom("Data")), 0));
    ASSERT_FALSE(read.IsEmpty());
    EXPECT_TRUE(read.GetBool("flag", false));
    EXPECT_EQ(read.GetInt("count", 0), -12);
    EXPECT_EQ(read.GetAtom("kind", kTarvNullAtom), QelAtom("Orvane.Qvkline"));
    EXPECT_EQ(read.GetDouble("half", 0), 2.5);
    // It was put in as a plain string but comes back as text, because a string is read as text
    // unless its key is listed for bytes.
    EXPECT_EQ(read.GetType("name"), kTarvCabText);
    EXPECT_EQ(CHxText(read.GetTextRef("title")).Compare(title), 0);
    EXPECT_EQ(read.GetBinary("blob").Size(), 10u);
    // The array's positions become the keys again, so element 2 is found under "2".
    CHxCab readList = read.GetCab("list");
    EXPECT_EQ(readList.GetInt("2", 0), 12);
    EXPECT_EQ(static_cast<uint32_t>(read.GetInt("big", 0)), 0xFFFFFFFEu);

    // Byte-string keys apply in dictionaries, not in arrays (but to a whole array under such a
    // key, as the FDF reader's tests show).
    const TarvAtom keys[] = {QelAtom("name"), kTarvNullAtom};
    CCabQel bytes;
    // The list is ended by the null atom. Only "name" is in it, so "title" still comes back as
    // text from the first call.
    bytes.byteStringKeys = keys;
    CHxCab raw = CHxCab::Adopt(bytes.QelToCab(back.GetRoot().DictGet(QelAtom("Data")), 0));
    EXPECT_EQ(raw.GetType("name"), kTarvCabBinary);
    EXPECT_EQ(raw.GetType("title"), kTarvCabText);
    // With 1 as the last argument "title" is read as bytes too, although its key is not listed.
    CHxCab all = CHxCab::Adopt(bytes.QelToCab(back.GetRoot().DictGet(QelAtom("Data")), 1));
    EXPECT_EQ(all.GetType("title"), kTarvCabBinary);
    back.Close();

    CQelDoc empty;
    empty.Create(0);
    CHxCab none;
    // Without entries there are no keys to tell a list from a dictionary, so the last argument
    // decides: 1 gives an array, 0 a dictionary.
    EXPECT_EQ(conv.CabToQel(none, empty, 0, 1).GetType(), 7);
    EXPECT_EQ(conv.CabToQel(none, empty, 0, 0).GetType(), 6);
    empty.Close();
    EXPECT_EQ(Host::Get().FrameDepth(), 0u);
}

} // namespace
