// Deep copies into another document's object layer, judged by pikepdf on the saved
// destination: a self-reference points at its own copy, a shared object is copied once,
// streams keep their raw data and filter; the table of copies grows in steps of 8; nesting
// beyond the object layer's limit is refused instead of recursing without end.
#include "RizOre/Fields/QelObjCopy.h"

#include "SigTestSupport.h"

#include "CHxPathName.h"
#include "HostFrame.h"

#include <zlib.h>

namespace {

using namespace sigtest;

// Builds small object graphs in one document, copies them into another and checks the result
// through the object layer and, after saving, with a pikepdf script. Behind the copying is a
// CopyContext, a table pairing each indirect source with its copy; that is how cycles end and
// shared objects stay single. Two tests work with such a context directly, and whoever owns one
// releases it with FreeCopyContext.
class QelObjCopy : public SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        src_.Create(0);
        dst_.Create(0);
    }
    // googletest calls TearDown even when SetUp failed, so either document may still be empty.
    // Both are closed before the base fixture goes down.
    void TearDown() override {
        if (!src_.IsEmpty()) src_.Close();
        if (!dst_.IsEmpty()) dst_.Close();
        SigTest::TearDown();
    }
    // Saves the destination with the copy under the catalogue's /Copy and runs the script on
    // it with pikepdf (p, c = p.Root.Copy); its output.
    std::string SaveAndCheck(const CQelObj& copy, const std::string& checks) {
        dst_.GetRoot().DictPut(QelAtom("Copy"), copy);
        std::string path = Path("dest.pdf");
        dst_.SaveAs(CHxPathName(path.c_str(), true), "%PDF-1.7", 6, 0);
        ExpectQpdfCheck(path);
        WriteFile(Path("check.py"), "import sys, pikepdf\np = pikepdf.open(sys.argv[1])\n"
                                    "c = p.Root.Copy\n" +
                                        checks);
        RunResult r = Shell("/usr/bin/python3 " + Quote(Path("check.py")) + " " + Quote(path));
        // A failed assert in the script makes python exit with a non-zero status, and its message
        // is shown through r.out.
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }
    CQelDoc src_, dst_;
};

TEST_F(QelObjCopy, ASelfReferenceEndsAndPointsAtItsOwnCopy) {
    CQelObj d = src_.NewDict(4, true);
    // The entry can name its own dictionary only because d is indirect: what is stored is a
    // reference.
    d.DictPut(QelAtom("Self"), d);
    d.DictPut(QelAtom("N"), src_.NewInteger(5, false));
    CQelObj copy = CopyObjectToDocument(dst_.Doc(), d, false);
    EXPECT_EQ(copy.GetDoc(), dst_.Doc());
    EXPECT_TRUE(copy.IsIndirect());
    EXPECT_TRUE(copy.DictGet(QelAtom("Self")).IsEqual(copy));
    SaveAndCheck(copy, "assert c.Self.objgen == c.objgen, (c.Self.objgen, c.objgen)\n"
                       "assert c.N == 5\n");
}

TEST_F(QelObjCopy, SharedReferencesGiveOneCopyAndEveryTypeKeepsItsValue) {
    CQelObj shared = src_.NewDict(2, true);
    shared.DictPut(QelAtom("Name"), src_.NewName(QelAtom("Shared"), false));
    CQelObj arr = src_.NewArray(6, false);
    arr.ArrayPut(0, shared);
    arr.ArrayPut(1, shared);
    // The number is 16.16 fixed point: 0x18000 is 98304, and 98304 / 65536 = 1.5.
    arr.ArrayPut(2, src_.NewFixed(0x18000, false)); // 1.5
    arr.ArrayPut(3, src_.NewBoolean(true, false));
    // The length is passed because the string has a zero byte inside; the lone parenthesis also
    // tests the escaping when the file is written.
    arr.ArrayPut(4, src_.NewString("a\0b(", 4, false, false));
    // A null in the last place: the script's len(a) == 6 fails if the copy drops it.
    arr.ArrayPut(5, src_.NewNull());
    CQelObj top = src_.NewDict(2, false);
    top.DictPut(QelAtom("A"), arr);
    top.DictPut(QelAtom("Also"), shared);
    CQelObj copy = CopyObjectToDocument(dst_.Doc(), top, false);
    EXPECT_FALSE(copy.IsIndirect()); // direct stays direct
    // All three references must lead to one object. The comparison with (0, 0) matters because
    // pikepdf gives that pair to direct objects, so three separate direct copies would otherwise
    // compare equal.
    SaveAndCheck(copy, "a = c.A\n"
                       "assert a[0].objgen == a[1].objgen == c.Also.objgen != (0, 0)\n"
                       "assert a[0].Name == '/Shared'\n"
                       "assert float(a[2]) == 1.5 and bool(a[3]) is True\n"
                       "assert bytes(a[4]) == b'a\\x00b(', bytes(a[4])\n"
                       "assert len(a) == 6\n");
}

TEST_F(QelObjCopy, AStreamKeepsItsRawDataAndFilter) {
    std::string plain(3000, 'x');
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>('a' + i % 26);
    // compressBound gives the worst-case size for the buffer; compress then sets n to the size
    // really used, and the string is cut to it.
    uLongf n = compressBound(plain.size());
    std::string packed(n, '\0');
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &n,
                       reinterpret_cast<const Bytef*>(plain.data()), plain.size()),
              Z_OK);
    packed.resize(n);
    CQelObj attrs = src_.NewDict(2, false);
    attrs.DictPut(QelAtom("Filter"), src_.NewName(QelAtom("FlateDecode"), false));
    CHxStm data(packed.data(), static_cast<int32_t>(packed.size()));
    // The data is already packed and attrs only names its filter, so a copy that packed it again
    // or lost the filter would not read back as the plain text.
    CQelObj stream = src_.NewStream(data, attrs, CQelObj(), 0, -1, 0);
    data.Close();
    CQelObj copy = CopyObjectToDocument(dst_.Doc(), stream, false);
    // The length is that of the decoded data, 3000 bytes, not that of the much shorter packed
    // data.
    EXPECT_EQ(copy.StreamLength(), 3000);
    WriteFile(Path("plain.bin"), plain);
    // Cutting 8 characters, the length of "dest.pdf", off the path leaves the directory that also
    // holds plain.bin.
    SaveAndCheck(copy, "assert c.Filter == '/FlateDecode'\n"
                       "assert c.read_bytes() == open(sys.argv[1][:-8] + 'plain.bin', "
                       "'rb').read()\n");
}

// Two forms whose resources name each other: each is copied once and the cycle closes on the
// first copy (the stream is known before its dictionary is copied).
TEST_F(QelObjCopy, TwoStreamsReferringToEachOtherCopyOnceEach) {
    auto form = [&](const std::string& content) {
        CQelObj attrs = src_.NewDict(2, false);
        attrs.DictPut(QelAtom("Subtype"), src_.NewName(QelAtom("Form"), false));
        CHxStm data(content.data(), static_cast<int32_t>(content.size()));
        CQelObj stream = src_.NewStream(data, attrs, CQelObj(), 0, -1, 0);
        data.Close();
        return stream;
    };
    // Gives from a /Resources /XObject entry that names to. The handles are passed by value but
    // refer to the same objects, so the caller's form is changed.
    auto names = [&](CQelObj from, const char* key, CQelObj to) {
        CQelObj res = src_.NewDict(1, false), xo = src_.NewDict(1, false);
        xo.DictPut(QelAtom(key), to);
        res.DictPut(QelAtom("XObject"), xo);
        from.StreamDict().DictPut(QelAtom("Resources"), res);
    };
    CQelObj a = form("/B Do"), b = form("0 0 1 1 re f");
    names(a, "B", b);
    names(b, "A", a);
    CQelObj copy = CopyObjectToDocument(dst_.Doc(), a, false);
    CQelObj bCopy = copy.StreamDict()
                        .DictGet(QelAtom("Resources"))
                        .DictGet(QelAtom("XObject"))
                        .DictGet(QelAtom("B"));
    ASSERT_EQ(bCopy.GetType(), 8); // a stream
    EXPECT_EQ(bCopy.GetDoc(), dst_.Doc());
    EXPECT_TRUE(bCopy.StreamDict()
                    .DictGet(QelAtom("Resources"))
                    .DictGet(QelAtom("XObject"))
                    .DictGet(QelAtom("A"))
                    .IsEqual(copy));
    // The stream count covers the whole file: a third stream would mean that a form was copied
    // twice. The lengths are those of the two contents, 5 and 12 bytes.
    SaveAndCheck(copy,
                 "b = c.Resources.XObject.B\n"
                 "assert b.Resources.XObject.A.objgen == c.objgen\n"
                 "assert c.read_bytes() == b'/B Do' and b.read_bytes() == b'0 0 1 1 re f'\n"
                 "assert c.Subtype == b.Subtype == '/Form'\n"
                 "assert c.Length == 5 and b.Length == 12\n"
                 "assert len([o for o in p.objects if isinstance(o, pikepdf.Stream)]) == 2\n");
}

TEST_F(QelObjCopy, KeepSameDocumentReturnsIndirectObjectsOfTheDestinationAsTheyAre) {
    CQelObj own = dst_.NewDict(2, true);
    own.DictPut(QelAtom("K"), dst_.NewInteger(1, false));
    EXPECT_TRUE(CopyObjectToDocument(dst_.Doc(), own, true).IsEqual(own));
    // Without the flag the tree is duplicated inside its own document.
    CQelObj dup = CopyObjectToDocument(dst_.Doc(), own, false);
    EXPECT_FALSE(dup.IsEqual(own));
    EXPECT_EQ(dup.DictGet(QelAtom("K")).GetInt(), 1);
    // A direct object is always copied.
    CQelObj direct = dst_.NewDict(2, false);
    // The flag spares indirect objects only: the direct dictionary is new, while its /Ref still
    // names own itself.
    direct.DictPut(QelAtom("Ref"), own);
    CQelObj d2 = CopyObjectToDocument(dst_.Doc(), direct, true);
    EXPECT_TRUE(d2.DictGet(QelAtom("Ref")).IsEqual(own));
    // A key added to the copy must not show up in the original, which proves that they are two
    // dictionaries.
    d2.DictPut(QelAtom("New"), dst_.NewInteger(2, false));
    EXPECT_FALSE(direct.DictKnown(QelAtom("New")));
}

TEST_F(QelObjCopy, AFilterKeepsTheObjectsItAnswersTrueFor) {
    // Everything lives in dst_, because an object the filter keeps is referenced from the copy as
    // it is and so has to belong to the destination.
    CQelObj keep = dst_.NewDict(1, true), copyMe = dst_.NewDict(1, true);
    CQelObj top = dst_.NewDict(2, true);
    top.DictPut(QelAtom("Keep"), keep);
    top.DictPut(QelAtom("Copy"), copyMe);
    struct Data {
        CQelObj keep;
    } data{keep};
    CopyContext c;
    // The filter captures nothing, so it can be passed as a plain function pointer; what it needs
    // comes through the data pointer.
    CQelObj out = CopyObject(
        c, top, dst_.Doc(), false,
        [](const CQelObj& o, void* d) { return o.IsEqual(static_cast<Data*>(d)->keep); }, &data);
    EXPECT_TRUE(out.DictGet(QelAtom("Keep")).IsEqual(keep));
    EXPECT_FALSE(out.DictGet(QelAtom("Copy")).IsEqual(copyMe));
    EXPECT_EQ(c.count, 2); // top and the copied one; the kept one is not recorded
    FreeCopyContext(c);
}

TEST_F(QelObjCopy, TheTableGrowsInStepsOfEight) {
    CopyContext c;
    // The table grows as soon as it is full, not at the next insertion: the 8th entry already
    // brings the capacity to 16 and the 16th to 24, so a slot is free after each recording.
    struct Step {
        int32_t count, capacity;
    } const expected[] = {{1, 8}, {7, 8}, {8, 16}, {9, 16}, {15, 16}, {16, 24}, {17, 24}};
    size_t next = 0;
    for (int32_t i = 1; i <= 17; ++i) {
        // The integers are indirect because direct objects are not recorded and would leave the
        // count at 0.
        CQelObj o = src_.NewInteger(i, true);
        EXPECT_TRUE(RecordCopy(c, o, o));
        if (next < std::size(expected) && expected[next].count == i) {
            EXPECT_EQ(c.capacity, expected[next].capacity) << "at " << i;
            ++next;
        }
    }
    // Shows that each expected step was reached; a step the loop skipped would otherwise go
    // unnoticed.
    EXPECT_EQ(next, std::size(expected));
    // Recorded before: false; direct: true and not recorded.
    EXPECT_FALSE(RecordCopy(c, CQelObj(c.entries[3].source), CQelObj()));
    EXPECT_TRUE(RecordCopy(c, src_.NewInteger(1, false), CQelObj()));
    EXPECT_EQ(c.count, 17);
    FreeCopyContext(c);
    EXPECT_EQ(c.entries, nullptr);
}

TEST_F(QelObjCopy, NestingBeyondTheObjectLayersLimitIsRefused) {
    // A chain of indirect dictionaries, each naming the next: no direct nesting limit stops it.
    auto chain = [&](int32_t length) {
        CQelObj head = src_.NewDict(1, true), at = head;
        for (int32_t i = 1; i < length; ++i) {
            CQelObj next = src_.NewDict(1, true);
            at.DictPut(QelAtom("Next"), next);
            at = next;
        }
        return head;
    };
    // The head counts as depth 0, so limit + 1 dictionaries just reach the limit and are copied;
    // one more is refused.
    CQelObj ok = CopyObjectToDocument(dst_.Doc(), chain(kCopyDepthLimit + 1), false);
    int32_t length = 1;
    // The last dictionary has no /Next, and the null object returned for it ends the walk. The
    // count starts at 1 for the head.
    for (CQelObj at = ok.DictGet(QelAtom("Next")); !at.IsNull(); at = at.DictGet(QelAtom("Next")))
        ++length;
    EXPECT_EQ(length, kCopyDepthLimit + 1);
    try {
        CopyObjectToDocument(dst_.Doc(), chain(kCopyDepthLimit + 2), false);
        ADD_FAILURE() << "copied";
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), kTarvQelErrLimit);
    }
}

} // namespace
