// The FDF as the plug-in reads it: the version check and the disposal mode as tables, the
// request, the sender and the import entries (their names from certificates and bundles made
// by openssl), damaged structure, and the compatibility of contacts' certificates.
#include "FDFTestSupport.h"

#include "CHxCab.h"
#include "Errors.h"
#include "StringTable.h"

#include <string>

namespace {

using namespace fdftest;

// Builds small FDFs as raw object text and checks what CFDF returns or throws for each. The text
// made by Qvk or FDF goes through Open, which writes it to a file and keeps the CFDF until the
// test ends. Failure turns a thrown general_error into its message number, 0 when nothing was
// thrown, and Id finds the expected number by resource name, so the tables hold no bare string
// numbers. Certificates and the bundle come from running openssl, which the import and contact
// tests therefore need.
uint32_t Id(const char* name) {
    return static_cast<uint32_t>(StringTableNumber(name));
}

class FDFRead : public FDFTest {
protected:
    static std::string Text(const CHxText& t) { return t.Text() ? Utf8(t.Text()) : "<none>"; }
};

// The accepted V values form no single range: 0x20002 passes and 0x20003 fails, 0x30005 passes and
// 0x30006 fails. At the upper end 393215 (0x5FFFF) passes and 393216, one more, is reported as too
// new. A V that is absent or no integer counts as old, whereas an R counts only when it is an
// integer.
TEST_F(FDFRead, TheVersionCheckAsATable) {
    const uint32_t old = Id("IDS_ErrFDFVersionOld"), fresh = Id("IDS_ErrFDFVersionNew");
    const struct {
        const char* qvk;
        // 0 stands for a check that must pass, the value Failure gives when its body returns
        // normally.
        uint32_t message;
    } cases[] = {
        {"/V 131081 /R 131076", 0},         // 0x20009 / 0x20004
        {"/V 131073", old},                 // 0x20001
        {"/V 131074", 0},                   // 0x20002
        {"/V 131075", old},                 // 0x20003, refused
        {"/V 196608", old},                 // 0x30000
        {"/V 196612", old},                 // 0x30004
        {"/V 196613", 0},                   // 0x30005
        {"/V 196614", old},                 // 0x30006
        {"/V 196617 /R 131093", 0},         // 0x30009 / 0x20015
        {"/V 327689 /R 131095", 0},         // 0x50009 / 0x20017, what the writer writes
        {"/V 393215", 0},                   // 0x5FFFF
        {"/V 393216", fresh},               // 0x60000
        {"/V 196617 /R 131096", fresh},     // R 0x20018
        {"/R 131076", old},                 // no V
        {"/V 2.5", old},                    // V no integer
        {"/V 196617 /R (text)", 0},         // R no integer: not looked at
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qvk);
        // The reference stays valid while later rows open more files, because the fixture's vector
        // holds pointers and its growth does not move the CFDF objects.
        CFDF& fdf = Open(Qvk(c.qvk));
        EXPECT_EQ(Failure([&] { fdf.CheckVersion(); }), c.message);
    }
    // The catalogue has an FDF dictionary but no Qvk in it. Looking for the dictionary just finds
    // nothing, while the version check throws the data error and not one of the two version
    // messages.
    CFDF& none = Open(FDF("<< /FDF << >> >>"));
    EXPECT_FALSE(none.FindQvkDict());
    EXPECT_EQ(Failure([&] { none.CheckVersion(); }), Id("IDS_ErrFDFDataError"));
}

// A catalogue value gives its two low bits plus one: 6 has the low bits 2 and gives 3. Low bits of
// 3, as in 3 and 7, give the default passed in, here 5. A value that is no integer is an error in
// the Qvk dictionary but only means the default in the catalogue.
TEST_F(FDFRead, TheDisposalModeAsATable) {
    const struct {
        const char* qvk;
        const char* catalogue;
        int32_t mode; // 0: IDS_ErrFDFDataError
    } cases[] = {
        {"", "", 5},         {"/Ff 1", "", 1},    {"/Ff 2", "/Ff 1", 2}, {"/Ff 3", "", 1},
        {"/Ff (x)", "", 0},  {"", "/Ff 0", 1},    {"", "/Ff 1", 2},      {"", "/Ff 2", 3},
        {"", "/Ff 3", 5},    {"", "/Ff 7", 5},    {"", "/Ff 6", 3},      {"", "/Ff (2)", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.qvk) + " | " + c.catalogue);
        CFDF& fdf = Open(Qvk(c.qvk, c.catalogue));
        int32_t mode = 0;
        // Failure returns just the message, so the mode leaves the lambda through the captured
        // variable, which remains 0 if the call throws.
        uint32_t failed = Failure([&] { mode = fdf.GetDisposalMode(5); });
        if (c.mode == 0) {
            EXPECT_EQ(failed, Id("IDS_ErrFDFDataError"));
        } else {
            EXPECT_EQ(failed, 0u);
            EXPECT_EQ(mode, c.mode);
        }
    }
}

TEST_F(FDFRead, TheRequestAndTheSender) {
    CFDF& mail = Open(Qvk("/Name (Ann) /EMail (ann@example.org) /PacketID (p-1) "
                          "/Request << /Type /Request /EMail (reply@example.org) >>"));
    // The request names no Subtype, so this is the default for a request that exists.
    EXPECT_EQ(mail.GetRequestSubtype(), QelAtom("CMS"));
    EXPECT_EQ(mail.GetRequestReturnMethod(), QelAtom("EMail"));
    EXPECT_EQ(Text(mail.GetRequestEMail()), "reply@example.org");
    EXPECT_EQ(Text(mail.GetSenderEMail()), "ann@example.org");
    // The request's own address wins over the sender's for the reply; the case without a request
    // further down falls back to the sender's.
    EXPECT_EQ(Text(mail.GetReplyEMail()), "reply@example.org");
    EXPECT_EQ(Text(mail.GetSenderName()), "Ann");
    EXPECT_EQ(Text(mail.ReadPacketID()), "p-1");

    CFDF& url = Open(Qvk("/Request << /Subtype /DirSettings /F << /Type /Filespec /FS /URL "
                         "/F (https://example.org/post) >> >>"));
    EXPECT_EQ(url.GetRequestSubtype(), QelAtom("DirSettings"));
    EXPECT_EQ(url.GetRequestReturnMethod(), QelAtom("URL"));
    EXPECT_EQ(Text(url.GetRequestURL()), "https://example.org/post");
    EXPECT_EQ(Text(url.GetSenderEMail()), "<none>");
    // A missing packet ID reads as an empty text, unlike the missing address above.
    EXPECT_EQ(Text(url.ReadPacketID()), "");

    CFDF& other = Open(Qvk("/Request << /F << /FS /Web /F (x) >> >>"));
    EXPECT_EQ(other.GetRequestReturnMethod(), kTarvNullAtom);
    CFDF& none = Open(Qvk("/EMail (only@example.org)"));
    // Without a Request there is no default subtype either: the answer is the null atom, not
    // "CMS".
    EXPECT_EQ(none.GetRequestSubtype(), kTarvNullAtom);
    EXPECT_EQ(Text(none.GetReplyEMail()), "only@example.org");

    // A Request of the wrong type throws and is not treated as absent.
    CFDF& bad = Open(Qvk("/Request 5"));
    EXPECT_EQ(Failure([&] { bad.GetRequestSubtype(); }), Id("IDS_ErrFDFDataError"));
}

TEST_F(FDFRead, ImportEntriesTheirNamesAndDamagedOnes) {
    const std::string ann = Cert("Ann Import", 1024), bob = Cert("Bob Bundle", 1024);
    tarv::testing::WriteFile(dir + "/bob.der", bob);
    // The -certfile option reads PEM, so the DER certificate is converted first. With -nocrl the
    // result is a PKCS#7 bundle that carries just certificates.
    auto r = tarv::testing::Shell("openssl x509 -inform DER -in '" + dir + "/bob.der' -out '" +
                                  dir + "/bob.pem' && openssl crl2pkcs7 -nocrl -certfile '" + dir +
                                  "/bob.pem' -outform DER -out '" + dir + "/bob.p7c'");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string bundle = tarv::testing::ReadFile(dir + "/bob.p7c");

    // The second entry carries both Bob's bundle and Ann's certificate, so its name shows which of
    // the two sources is asked first.
    CFDF& fdf = Open(Qvk("/Import [ << /Type /Import /Certs [ " + Hex(ann) +
                         " ] /EMail (ann@example.org) >> << /Type /Import /CMS " + Hex(bundle) +
                         " /Certs [ " + Hex(ann) + " ] >> ]"));
    EXPECT_EQ(fdf.CountImports(), 2);
    EXPECT_EQ(Text(fdf.GetImportName(0)), "Ann Import");
    EXPECT_EQ(Text(fdf.GetImportName(1)), "Bob Bundle") << "the bundle names the entry first";
    EXPECT_EQ(Text(fdf.GetImportEMail(0)), "ann@example.org");
    EXPECT_EQ(Text(fdf.GetSenderName()), "<none>") << "two entries name no sender";
    CHxCab imports = fdf.GetImports();
    // Array positions become keys written as text, so "1" is the second entry.
    CHxCab second = imports.GetCab("1");
    HxUtil::CMemBlob cms = second.GetBinary("CMS");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cms.Data()), cms.Size()), bundle);
    // The certificates of "Certs" stay bytes too, as the contact import reads them.
    CHxCab certs = second.GetCab("Certs");
    EXPECT_EQ(certs.GetType("0"), kTarvCabBinary);
    HxUtil::CMemBlob first = certs.GetBinary("0");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.Data()), first.Size()), ann);
    // With two entries the valid indexes are 0 and 1; one past the end and a negative one are both
    // parameter errors.
    EXPECT_EQ(Failure([&] { fdf.GetImportEntry(2); }), Id("IDS_ErrParameter"));
    EXPECT_EQ(Failure([&] { fdf.GetImportEntry(-1); }), Id("IDS_ErrParameter"));

    CFDF& one = Open(Qvk("/Import [ << /Certs [ " + Hex(ann) + " ] >> ]"));
    EXPECT_EQ(Text(one.GetSenderName()), "Ann Import") << "one entry names the sender";

    // Two kinds of damage are told apart. A wrong object type gives the data error, while an entry
    // that is a dictionary but yields no usable certificate gives the import source error.
    const struct {
        const char* what;
        std::string qvk;
        uint32_t message;
    } damaged[] = {
        {"a certificate that is none", "/Import [ << /Certs [ (no certificate) ] >> ]",
         Id("IDS_ErrInvalidImportSource")},
        {"no certificates", "/Import [ << /Type /Import >> ]", Id("IDS_ErrInvalidImportSource")},
        {"an entry that is no dictionary", "/Import [ 7 ]", Id("IDS_ErrFDFDataError")},
        {"Import that is no array", "/Import << >>", Id("IDS_ErrFDFDataError")},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        CFDF& f = Open(Qvk(d.qvk));
        EXPECT_EQ(Failure([&] { f.GetImportName(0); }), d.message);
    }
}

TEST_F(FDFRead, ContactsWithLargerKeysNeedTheNewerVersion) {
    const std::string small = Cert("Small", 1024), large = Cert("Large", 2048);
    // Makes a contact with a single certificate at "Certs"/"0", the same layout that the import
    // entries have.
    auto contact = [](const std::string& der) {
        CHxCab c;
        CHxCab certs;
        certs.PutBinary("0", HxUtil::CMemBlob(der.data(), static_cast<uint32_t>(der.size())));
        c.PutCab("Certs", certs.Handover());
        return c;
    };
    // A 1024-bit key gives 5 and a 2048-bit key gives 6; a contact without certificates counts
    // like one with a small key.
    EXPECT_EQ(CFDF::CheckImportCertificates(contact(small)), 5);
    EXPECT_EQ(CFDF::CheckImportCertificates(contact(large)), 6);
    EXPECT_EQ(CFDF::CheckImportCertificates(CHxCab()), 5);
    // 300 contacts, one with a large key: found among the first 200, not after them.
    for (int at : {150, 250}) {
        SCOPED_TRACE(at);
        CHxCab contacts;
        for (int i = 0; i < 300; ++i) {
            // The two certificates are made once and reused for all 300 contacts, since each call
            // of Cert generates a new key.
            CHxCab c = contact(i == at ? large : small);
            contacts.PutCab(std::to_string(i).c_str(), c.Handover());
        }
        CHxCab all;
        all.PutCab("Contacts", contacts.Handover());
        EXPECT_EQ(CFDF::CheckContactsCertificates(all), at < 200 ? 6 : 5);
    }
}

} // namespace
