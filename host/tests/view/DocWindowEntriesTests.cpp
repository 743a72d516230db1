// Documents opened from a record into titled windows, their information entries, permission
// word, page mode and file identifiers, and attachment descriptions, checked with qpdf and
// pikepdf on the saved files.
#include "PdfTestSupport.h"
#include "ScopedProfile.h"

#include "text/Charsets.h"
#include "text/HostTexts.h"
#include "view/Identity.h"
#include "view/ViewerDocs.h"
#include "pdf/entries/QelHandles.h"

#include <TarvDocWindowHFT.h>
#include <TarvRizOreHFT.h>
#include <TarvViewDocHFT.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace tarv::testing::pdf;
namespace P = TarvPDModel;
namespace I = TarvPDDocInfo;
namespace F = TarvFiles;
namespace W = TarvDocWindows;

namespace {

class DocWindowEntries : public HostTest {
protected:
    // A profile of the fixture's own, set while the test object lives.
    tarv::testing::TempDir profileFolder_;
    ScopedProfile profile_{profileFolder_.Path().string()};
    void Save(TarvPDDoc pd, const std::string& out) {
        TarvPath p = PathOf(out);
        Entry<TarvPDSave::SaveProc>("CoreTool", TarvPDSave::kSave)(pd, kTarvPDSaveFull, p,
                                                                   nullptr, nullptr, nullptr);
        ReleasePath(p);
    }
    std::string Py(const std::string& script) {
        WriteFile(tmp / "check.py", script);
        auto r = Shell("/usr/bin/python3 " + (tmp / "check.py"));
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }
    TempDir tmp;
};

TEST_F(DocWindowEntries, InformationPermissionsAndPageMode) {
    const std::string plain = tmp / "plain.pdf", titled = tmp / "titled.pdf",
                      locked = tmp / "locked.pdf", out = tmp / "out.pdf";
    ASSERT_EQ(Shell("qpdf --empty " + plain).status, 0);
    Py("import pikepdf\np = pikepdf.open('" + plain + "')\n"
       "p.docinfo['/Title'] = 'A long title'\np.save('" + titled + "')\n");
    ASSERT_EQ(Shell("qpdf --encrypt '' owner-pw 256 --print=none --modify=none -- " + plain +
                    " " + locked).status, 0);

    TarvPDDoc pd = OpenPD(titled);
    char buf[8] = {};
    auto info = Entry<I::GetInfoProc>("PDModel", I::kGetInfo);
    EXPECT_EQ(info(pd, "Title", buf, 6), 6); // cut to the buffer
    EXPECT_EQ(std::string(buf, 6), "A long");
    EXPECT_EQ(info(pd, "Author", buf, 8), 0);
    EXPECT_EQ(Entry<I::GetPermissionsProc>("PDModel", I::kGetPermissions)(pd), 0xFFFFFFFFu);

    auto mode = Entry<I::GetPageModeProc>("PDModel", I::kGetPageMode);
    EXPECT_EQ(mode(pd), TarvPageMode::kUseNone);
    Entry<I::SetPageModeProc>("PDModel", I::kSetPageMode)(pd, TarvPageMode::kUseAttachments);
    EXPECT_EQ(mode(pd), TarvPageMode::kUseAttachments);
    for (int32_t bad : {0, 6, 8})
        EXPECT_EQ(RaisedBy([&] { Entry<I::SetPageModeProc>("PDModel", I::kSetPageMode)(pd, bad); }),
                  kTarvQelErrParameter);

    // Fresh identifiers differ and become the trailer's /ID.
    uint8_t a[16], b[16];
    Entry<TarvFileIDs::NewIdentifierProc>("TarvSupport", TarvFileIDs::kNewIdentifier)(a);
    Entry<TarvFileIDs::NewIdentifierProc>("TarvSupport", TarvFileIDs::kNewIdentifier)(b);
    EXPECT_NE(std::memcmp(a, b, 16), 0);
    Entry<TarvFileIDs::SetFileIDsProc>("CoreTool", TarvFileIDs::kSetFileIDs)(
        Entry<P::GetQelDocProc>("PDModel", P::kGetQelDoc)(pd), a, 16, b, 16);
    Save(pd, out);
    Entry<P::CloseProc>("PDModel", P::kClose)(pd);
    auto hex = [](const uint8_t* v) {
        std::string s;
        for (int i = 0; i < 16; ++i) s += "0123456789abcdef"[v[i] >> 4], s += "0123456789abcdef"[v[i] & 15];
        return s;
    };
    EXPECT_EQ(Py("import pikepdf\np = pikepdf.open('" + out + "')\n"
                 "print(str(p.Root.PageMode), bytes(p.trailer.ID[0]).hex(), bytes(p.trailer.ID[1]).hex())\n"),
              "/UseAttachments " + hex(a) + " " + hex(b) + "\n");

    // An owner-password document opens and tells its restricted permission word.
    TarvPDDoc lp = OpenPD(locked);
    const uint32_t perms = Entry<I::GetPermissionsProc>("PDModel", I::kGetPermissions)(lp);
    EXPECT_NE(perms & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(perms & 4, 0u); // no printing
    Entry<P::CloseProc>("PDModel", P::kClose)(lp);
}

TEST_F(DocWindowEntries, OpenWithRecordIntoATitledWindow) {
    const std::string plain = tmp / "plain.pdf";
    ASSERT_EQ(Shell("qpdf --empty " + plain).status, 0);
    TarvPath path = PathOf(plain);
    TarvFile file = nullptr;
    ASSERT_EQ(Entry<F::OpenProc>("TarvSupport", F::kOpen)(nullptr, path, kTarvFileRead, &file), 0);
    ReleasePath(path);
    auto open = Entry<I::OpenWithRecordProc>("PDModel", I::kOpenWithRecord);
    TarvPDOpenRecord record{};
    record.size = 8; // too small to carry the callback
    record.file = file;
    EXPECT_EQ(RaisedBy([&] { open(&record); }), kTarvPDErrBadDoc);
    record.size = sizeof record;
    record.auth = reinterpret_cast<TarvCallback>(
        Entry<W::StandardAuthProc>("TarvView", W::kStandardAuth));
    TarvPDDoc pd = open(&record);
    ASSERT_NE(pd, nullptr);
    Entry<F::CloseProc>("TarvSupport", F::kClose)(file); // the document reads its own handle
    EXPECT_EQ(Entry<P::GetNumPagesProc>("PDModel", P::kGetNumPages)(pd), 0);

    TarvText title = tarv::host::text::NewText(u"Envelope \u00e9");
    const size_t before = tarv::host::view::OpenViewerDocuments();
    TarvWyDoc w = Entry<W::OpenWindowProc>("TarvView", W::kOpenWindow)(pd, title);
    tarv::host::text::DestroyText(title);
    EXPECT_EQ(tarv::host::view::OpenViewerDocuments(), before + 1);
    EXPECT_EQ(tarv::host::view::DocumentWindowTitle(w), "Envelope \xC3\xA9");
    EXPECT_EQ(tarv::host::view::FrontDocument(), w);
    Entry<W::BringToFrontProc>("TarvViewUserInterface", W::kBringToFront)(w, 1);
    EXPECT_EQ(tarv::host::view::WindowsBroughtToFront().back(), "Envelope \xC3\xA9");
    // The walk sees every open window in order and stops when the procedure answers 0.
    struct Seen {
        std::vector<TarvWyDoc> docs;
        size_t stopAfter;
    } seen{{}, 1};
    auto walk = Entry<W::EnumDocumentsProc>("TarvView", W::kEnumDocuments);
    TarvEnumDocProc collect = [](TarvWyDoc d, void* data) -> TarvBool32 {
        auto* s = static_cast<Seen*>(data);
        s->docs.push_back(d);
        return s->docs.size() < s->stopAfter;
    };
    seen.stopAfter = 100;
    walk(collect, &seen);
    EXPECT_EQ(seen.docs, tarv::host::view::OpenDocumentsInOrder());
    EXPECT_EQ(seen.docs.back(), w);
    if (seen.docs.size() > 1) {
        seen = Seen{{}, 1};
        walk(collect, &seen);
        EXPECT_EQ(seen.docs.size(), 1u);
    }
    const size_t docs = tarv::host::pdf::LivePDDocs();
    // The window took the caller's use: closing it closes the document.
    Entry<TarvViewDoc::CloseProc>("TarvView", TarvViewDoc::kClose)(w, 0);
    EXPECT_EQ(tarv::host::pdf::LivePDDocs(), docs - 1);
}

TEST_F(DocWindowEntries, UserMailAddressIsTheIdentitysItem3) {
    ScopedProfile profile(tmp.Path().string());
    tarv::host::view::SetIdentityItem(3, "me@example.com");
    TarvText t = tarv::host::text::NewText();
    Entry<W::UserMailAddressProc>("TarvViewUserInterface", W::kUserMailAddress)(t, 0, 0);
    EXPECT_EQ(tarv::host::text::ToUTF8(tarv::host::text::Units(t)), "me@example.com");
    tarv::host::text::DestroyText(t);
}

TEST_F(DocWindowEntries, AttachedFileDescriptions) {
    const std::string plain = tmp / "plain.pdf", out = tmp / "out.pdf";
    ASSERT_EQ(Shell("qpdf --empty " + plain).status, 0);
    TarvPDDoc pd = OpenPD(plain);
    TarvFileSys fs = nullptr;
    TarvPath base = nullptr;
    ASSERT_EQ(Entry<TarvAttachedFiles::OpenProc>("CoreTool", TarvAttachedFiles::kOpen)(pd, &fs, &base), 0);
    char* folder = Entry<F::PlatformPathProc>("TarvSupport", F::kPlatformPath)(fs, base);
    WriteFile(std::string(folder) + "/one.txt", "one");
    tarv::host::Host::Get().Free(folder);
    ReleasePath(base);
    Entry<TarvAttachedFiles::CloseProc>("CoreTool", TarvAttachedFiles::kClose)(pd, fs);
    auto describe = Entry<TarvAttachedFileDesc::SetDescriptionProc>(
        "CoreTool", TarvAttachedFileDesc::kSetDescription);
    TarvText d = tarv::host::text::NewText(u"Quarterly \u00fcbersicht");
    EXPECT_EQ(describe(pd, "one.txt", d), 0);
    EXPECT_EQ(describe(pd, "two.txt", d), kTarvFileErrNotFound);
    tarv::host::text::DestroyText(d);
    Save(pd, out);
    Entry<P::CloseProc>("PDModel", P::kClose)(pd);
    EXPECT_EQ(Py("import pikepdf\np = pikepdf.open('" + out + "')\n"
                 "for n, f in p.attachments.items(): print(n, f.description)\n"),
              "one.txt Quarterly \xC3\xBC" "bersicht\n");
    EXPECT_EQ(Shell("qpdf --show-attachment=one.txt " + out).out, "one");
}

} // namespace
