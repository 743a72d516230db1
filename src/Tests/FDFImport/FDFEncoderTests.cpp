// The FDF writer: a contact with a 1024-bit and with a 2048-bit certificate as qpdf, pikepdf and
// openssl read the written file, the version pairs of every kind of content as one table, the
// request and its return methods, and the reader over what the writer wrote.
#include "FDFTestSupport.h"

#include "CFDFEncoder.h"

#include "CHxCab.h"

#include <string>

namespace {

using namespace fdftest;
using tarv::testing::ReadFile;
using tarv::testing::Shell;

// Writes FDFs with CFDFEncoder and checks the result with outside tools and with CFDF, the reader.
// Contact and Settings build the cabinets that the encoder takes, Write saves the file in the
// test's directory, and the returned path goes on to Py and Shell. Tests that need no file look at
// the encoder's document directly, through a CFDF over fdf.Doc() or through EnsureQvkDict. Much of
// what is checked is the version pair V and R, which rises with the content that is added.
class FDFWrite : public FDFTest {
protected:
    // Builds a contact whose "Certs" cabinet holds the DER bytes under "0", the first place of the
    // list. Without an email the "EMail" key is left out altogether, not stored as an empty text.
    CHxCab Contact(const std::string& der, const char* email = nullptr) {
        CHxCab contact, certs;
        certs.PutBinary("0", HxUtil::CMemBlob(der.data(), static_cast<uint32_t>(der.size())));
        contact.PutCab("Certs", certs.Handover());
        if (email) contact.PutText("EMail", CHxText(email, TextEncoding::PDFText).Text());
        return contact;
    }
    // Server settings are a numbered list of cabinets, so even a single entry sits one level down
    // under "0".
    CHxCab Settings(const char* name) {
        CHxCab all, one;
        one.PutText("Name", CHxText(name, TextEncoding::PDFText).Text());
        all.PutCab("0", one.Handover());
        return all;
    }
    std::string Write(CFDFEncoder& fdf, const std::string& name) {
        const std::string path = dir + "/" + name;
        fdf.WriteFDFFile(CHxPathName(path.c_str(), false));
        return path;
    }
    // Every call overwrites the same check.py, so a script is good for one run. A failing script
    // is recorded with its output but does not stop the test; the output is returned all the same
    // and the caller's comparison then fails too. Both paths stand in single quotes for the shell,
    // so blanks in them do no harm.
    std::string Py(const std::string& script, const std::string& path) {
        tarv::testing::WriteFile(dir + "/check.py", script);
        auto r = Shell("/usr/bin/python3 '" + dir + "/check.py' '" + path + "'");
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }
};

// Prints one line for an exact comparison and leaves the first certificate beside the FDF as
// ".cert". The ".p7" file is written only when the entry has a CMS bundle, so a caller must know
// that there is one before it reads that file.
const char kRead[] = R"(
import pikepdf, sys
q = pikepdf.open(sys.argv[1]).Root.FDF.Qvk
e = q.Import[0]
print(str(q.Type), int(q.Ff), hex(int(q.V)), hex(int(q.R)), str(e.Type), len(e.Certs),
      "/CMS" in e, str(e.EMail))
open(sys.argv[1] + ".cert", "wb").write(bytes(e.Certs[0]))
if "/CMS" in e:
    open(sys.argv[1] + ".p7", "wb").write(bytes(e.CMS))
)";

TEST_F(FDFWrite, AContactsKeySizeDecidesTheVersionAndTheBundle) {
    for (int bits : {1024, 2048}) {
        SCOPED_TRACE(bits);
        const std::string der = Cert("Contact", bits);
        CFDFEncoder fdf;
        fdf.SetName(CHxText("Ann", TextEncoding::PDFText));
        fdf.AddImport(Contact(der, "ann@example.org"));
        const std::string path = Write(fdf, "contact" + std::to_string(bits) + ".fdf");
        auto check = Shell("qpdf --check '" + path + "' 2>&1");
        // The exit status is not looked at, only the output: qpdf must have got as far as the
        // header and must print no ERROR. Mere warnings do not fail the test.
        EXPECT_NE(check.out.find("PDF header"), std::string::npos) << check.out;
        EXPECT_EQ(check.out.find("ERROR"), std::string::npos) << check.out;
        const bool basic = bits == 1024;
        // With 1024 bits the file has V 0x20009, R 0x20004 and a CMS bundle beside the
        // certificate. With 2048 bits the pair rises to 0x30009 and 0x20015, and the bundle is
        // left out.
        EXPECT_EQ(Py(kRead, path), std::string("/Qvk 1 ") + (basic ? "0x20009 0x20004" : "0x30009 0x20015") +
                                       " /Import 1 " + (basic ? "True" : "False") +
                                       " ann@example.org\n");
        EXPECT_EQ(ReadFile(path + ".cert"), der);
        if (basic) {
            auto p7 = Shell("openssl pkcs7 -inform DER -in '" + path +
                            ".p7' -print_certs -noout && openssl pkcs7 -inform DER -in '" + path +
                            ".p7' -print -noout");
            EXPECT_EQ(p7.status, 0) << p7.out;
            EXPECT_NE(p7.out.find("subject=CN = Contact"), std::string::npos) << p7.out;
            const size_t signers = p7.out.find("signer_info:");
            ASSERT_NE(signers, std::string::npos) << p7.out;
            // "signer_info:" is 12 characters long, so the slice starts right behind it. The
            // search for the line's end starts one character later, at 13, to step over a newline
            // that directly follows the label; the slice then reaches to the end of the next line.
            // It may hold only characters of the given set, which blanks and "<EMPTY>" are made
            // of, so a bundle with a signer is noticed.
            EXPECT_EQ(p7.out.substr(signers + 12, p7.out.find('\n', signers + 13) - signers - 12)
                          .find_first_not_of(" \n<EMPTY>"),
                      std::string::npos)
                << "no signer: " << p7.out.substr(signers, 60);
        }
        // The reader over what was written.
        CFDF& read = Open(ReadFile(path));
        EXPECT_NO_THROW(read.CheckVersion());
        EXPECT_EQ(Utf8(read.GetSenderName().Text()), "Ann");
        // Contact stored no name, so this one comes from the certificate, whose subject is CN =
        // Contact.
        EXPECT_EQ(Utf8(read.GetImportName(0).Text()), "Contact");
        EXPECT_EQ(Utf8(read.GetImportEMail(0).Text()), "ann@example.org");
    }
}

TEST_F(FDFWrite, AContactsCertificatesAreTheListUpToItsFirstGap) {
    // "0" and "1" are written in order; "3", behind the missing "2", is no part of the list,
    // so its 2048-bit key does not decide the version either.
    const std::string a = Cert("First", 1024), b = Cert("Second", 1024), late = Cert("Late", 2048);
    CHxCab contact, certs;
    const auto blob = [](const std::string& der) {
        return HxUtil::CMemBlob(der.data(), static_cast<uint32_t>(der.size()));
    };
    certs.PutBinary("0", blob(a));
    certs.PutBinary("1", blob(b));
    certs.PutBinary("3", blob(late));
    contact.PutCab("Certs", certs.Handover());
    CFDFEncoder fdf;
    fdf.AddImport(contact);
    const std::string path = Write(fdf, "gap.fdf");
    // V stays at 0x20009, the value for 1024-bit keys; had the certificate under "3" counted, its
    // 2048 bits would have raised it to 0x30009. The script also saves the second certificate, so
    // that the order can be checked and not just the number.
    EXPECT_EQ(Py(R"(
import pikepdf, sys
q = pikepdf.open(sys.argv[1]).Root.FDF.Qvk
e = q.Import[0]
print(hex(int(q.V)), len(e.Certs))
open(sys.argv[1] + ".1", "wb").write(bytes(e.Certs[1]))
)",
                 path),
              "0x20009 2\n");
    EXPECT_EQ(ReadFile(path + ".1"), b);
}

TEST_F(FDFWrite, VersionPairsOfEveryKindOfContentAsATable) {
    const struct {
        const char* name;
        std::vector<const char*> steps; // D directory, T time-stamp, K policy, Q signing, N name
        int32_t v, r;
    } cases[] = {
        {"a name alone", {"N"}, 0x20009, 0x20004},
        {"directory settings", {"D"}, 0x30009, 0x20015},
        {"time-stamp after directory settings", {"D", "T"}, 0x40009, 0x20016},
        {"directory settings after time stamps do not lower", {"T", "D"}, 0x40009, 0x20016},
        {"policy servers", {"K"}, 0x40009, 0x20016},
        {"signing servers", {"Q", "T"}, 0x50009, 0x20017},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFDFEncoder fdf;
        for (const char* s : c.steps) {
            switch (*s) {
            case 'D': EXPECT_TRUE(fdf.SetDirSettings(Settings("d"))); break;
            case 'T': EXPECT_TRUE(fdf.SetTimeStampSettings(Settings("t"))); break;
            case 'K': EXPECT_TRUE(fdf.SetKvtSettings(Settings("k"))); break;
            case 'Q': EXPECT_TRUE(fdf.SetTqrvSettings(Settings("q"))); break;
            default: fdf.SetName(CHxText("n", TextEncoding::PDFText));
            }
        }
        // Zeros ask for no version of their own, so the dictionary comes back with the pair that
        // the steps produced. That makes this call usable as a plain read.
        CQelObj qvk = fdf.EnsureQvkDict(0, 0);
        EXPECT_EQ(qvk.DictGet(QelAtom("V")).GetInt(), c.v);
        EXPECT_EQ(qvk.DictGet(QelAtom("R")).GetInt(), c.r);
    }
    CFDFEncoder none;
    // An empty cabinet has nothing to write, and the setter says so by returning false, where the
    // steps above expect true.
    EXPECT_FALSE(none.SetTimeStampSettings(CHxCab()));
    // Settings read back as the reader gives them.
    CFDFEncoder fdf;
    fdf.SetTimeStampSettings(Settings("Stamp"));
    // The reader works on the encoder's own document, with no file in between.
    CFDF read(fdf.Doc());
    EXPECT_EQ(read.CountOf("TimeStamp"), 1);
    CHxCab back = read.SettingsOf("TimeStamp");
    CHxCab first = back.GetCab("0");
    EXPECT_EQ(Utf8(first.GetTextRef("Name")), "Stamp");
}

TEST_F(FDFWrite, RequestsTheirReturnAndTheirRemoval) {
    CFDFEncoder fdf;
    // The first number picks what is requested (1 is CMS, 3 directory settings) and the second how
    // the answer returns (1 by email, 2 to a URL). The text is the address for that way of return.
    fdf.SetRequest(1, 1, CHxText("a@example.org", TextEncoding::PDFText));
    // This reader is made once and used to the end of the test. It sees each later change because
    // it looks into the live document and keeps no copy of the request.
    CFDF read(fdf.Doc());
    EXPECT_EQ(read.GetRequestSubtype(), QelAtom("CMS"));
    EXPECT_EQ(Utf8(read.GetRequestEMail().Text()), "a@example.org");
    // A new request replaces the whole dictionary. Were it merged into the old one, the email
    // address would remain beside the URL.
    fdf.SetRequest(1, 2, CHxText("https://example.org/take", TextEncoding::PDFText));
    EXPECT_EQ(read.GetRequestReturnMethod(), QelAtom("URL"));
    EXPECT_EQ(Utf8(read.GetRequestURL().Text()), "https://example.org/take");
    EXPECT_FALSE(read.GetRequestEMail().Text()) << "the earlier request went";
    fdf.SetRequest(3, 0, CHxText("", TextEncoding::PDFText));
    EXPECT_EQ(read.GetRequestSubtype(), QelAtom("DirSettings"));
    // Asking for directory settings takes the same version as carrying them, 0x30009, although the
    // file holds none.
    EXPECT_EQ(fdf.EnsureQvkDict(0, 0).DictGet(QelAtom("V")).GetInt(), 0x30009);
    fdf.SetRequest(0, 0, CHxText("", TextEncoding::PDFText));
    EXPECT_EQ(read.GetRequestSubtype(), kTarvNullAtom) << "what 0 removes";
    // Not every pair of numbers is accepted: 2 with a return by email is refused with an
    // exception.
    EXPECT_THROW(fdf.SetRequest(2, 1, CHxText("x", TextEncoding::PDFText)), HxUtil::CErr);
    fdf.MakePacketID();
    // rfind with position 0 can match only at the start, so this tests the prefix. What follows it
    // is left unchecked.
    EXPECT_EQ(Utf8(read.ReadPacketID().Text()).rfind("qvkline:certExport:", 0), 0u);
    // An empty name removes the entry, so the reader then gets a null text and not an empty one.
    fdf.SetName(CHxText("", TextEncoding::PDFText));
    EXPECT_FALSE(read.GetString("Name").Text());
}

} // namespace
