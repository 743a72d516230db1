// CRL values: `openssl ca -gencrl` lists as PEM, DER and bare Base64 read the same as openssl
// prints them; the version, presence and text-form rules as one table of lists made by
// forge.py; the two decoding stages, shared by copies, and a stage that failed failing again;
// DER entries found in place and made on demand, BER ones read at once.
#include "RevocationFixtures.h"

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/CRLs/CRL.h>
#include <HxCrypt/CRLs/CRLExtensions.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxUtil/DataSource.h>

#include <map>
#include <regex>
#include <sstream>
#include <vector>

using namespace cryptotest;

namespace {

// The 40 characters can run past the end of the line: openssl's time takes about 25, so the reader
// of the result must ignore what follows it. A missing label gives an empty string.
std::string After(const std::string& text, const std::string& label) {
    size_t at = text.find(label);
    return at == std::string::npos ? "" : text.substr(at + label.size(), 40);
}

// Walking the iterators makes the entries of the whole list, so a check that they have not been
// made yet must come before a call to this.
std::vector<std::string> Serials(const HxCrypt::CRL& crl) {
    std::vector<std::string> out;
    for (auto it = crl.entriesBegin(); !(it == crl.entriesEnd()); ++it)
        out.push_back(Hex(it->getSerialNumber()));
    return out;
}

class CrlValue : public CryptoTest {};

TEST_F(CrlValue, OpensslListsReadTheSameAsPemDerAndBase64) {
    const RevocationPKI& pki = SharedPKI();
    const std::string text =
        Shell("openssl crl -in " + Quote(pki.Path("ca.crl.pem")) + " -noout -text");
    const std::string index = Shell("cat " + Quote(pki.Path("ca.db/index.txt")));
    std::smatch m;
    // In the index of openssl ca, a revoked line holds R, the expiry, the revocation time with its
    // reason, and the serial, separated by tabs. The time has a two-digit year, so 260102030405
    // becomes 20260102030405 to match the 14 digits compared below.
    ASSERT_TRUE(
        std::regex_search(index, m, std::regex(R"(R\t\d+Z\t(\d{12})Z,keyCompromise\t(\w+))")));
    const std::string revokedAt = "20" + m[1].str();
    const std::string revokedSerial = m[2].str();
    const HxCrypt::CCert ca = pki.Cert("ca");

    for (const char* name : {"ca.crl.pem", "ca.crl.der", "ca.crl.b64"}) {
        SCOPED_TRACE(name);
        const Bytes bytes = pki.Read(name);
        HxCrypt::CRL crl(Blob(bytes));
        EXPECT_TRUE(crl.getIssuer() == ca.getSubject());
        HxUtil::CTime thisUpdate, nextUpdate;
        ASSERT_TRUE(crl.getThisUpdate(thisUpdate));
        ASSERT_TRUE(crl.getNextUpdate(nextUpdate));
        EXPECT_EQ(Digits(thisUpdate), OpensslTime(After(text, "Last Update:")));
        EXPECT_EQ(Digits(nextUpdate), OpensslTime(After(text, "Next Update:")));
        // Stops the test unless there is exactly one entry, since the next line dereferences the
        // first iterator.
        ASSERT_EQ(Serials(crl), std::vector<std::string>{revokedSerial});
        const HxCrypt::CRLEntry& entry = *crl.entriesBegin();
        EXPECT_EQ(Digits(entry.getRevocationDate()), revokedAt);
        auto* reason = HxCrypt::getExtensionValue<HxCrypt::ReasonCode>(entry.getExtensions());
        ASSERT_NE(reason, nullptr);
        // Code 1 is keyCompromise, the reason the index line was matched on.
        EXPECT_EQ(reason->code(), 1);
        EXPECT_NE(HxCrypt::getExtensionValue<HxCrypt::CRLNumber>(crl.getExtensions()), nullptr);

        // Encoding gives back the input form, PEM or Base64 text included, whereas getDER gives
        // the same DER for all three files.
        EXPECT_EQ(ToBytes(HxCrypt::EncodeToBlob(crl)), bytes) << "written back as given";
        EXPECT_EQ(ToBytes(crl.getDER()), pki.Read("ca.crl.der"));
        // The signature covers the to-be-signed octets as they stand in the list, so it verifies
        // only if those were kept exactly.
        HxUtil::CDataSource tbs(crl.getTBSEncoding());
        HxCrypt::CPublicKey key = ca.getPublicKey();
        EXPECT_TRUE(
            HxCrypt::verifySignature(crl.getSignature(), tbs, crl.getSignatureAlgorithm(), key));
    }
}

// Times of the forged lists.
const char* kThis = "20261201000000Z";
const char* kNext = "20270101000000Z";

// The extra text goes in just before the closing brace, so it must be empty or begin with a comma:
// passing , "version": 0 adds one more member after this_update.
std::string Spec(const RevocationPKI& pki, const std::string& extra) {
    return R"({"issuer": ")" + pki.Path("ca.pem") + R"(", "key": ")" + pki.Path("ca.key") +
           R"(", "this_update": ")" + kThis + "\"" + extra + "}";
}

TEST_F(CrlValue, VersionsPresenceAndTextFormsAsOneTable) {
    const RevocationPKI& pki = SharedPKI();
    const std::string entry = R"(, "entries": [{"serial": 7, "date": "20261101000000Z"}])";
    const std::string next = std::string(R"(, "next_update": ")") + kNext + "\"";
    // The version field holds one less than the version it names, so 1 stands for version 2. In
    // the table, null leaves the field out, which is how version 1 is written; an explicit 0 is
    // refused, and so is 2, which would be version 3.
    const Bytes v2 = pki.Forge("crl", Spec(pki, next + entry + R"(, "version": 1)"), "v2.der");
    const std::string pem = Shell("openssl crl -inform DER -in " + Quote(pki.Path("v2.der")));
    const std::string certPem = Shell("cat " + Quote(pki.Path("good.pem")));
    const std::string twoPem = pem + pem;
    // Rows that fail are checked for their codes only, so their entry count and hasNext have no
    // effect. The last row is a SEQUENCE that announces three octets and has two.
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t code, innermost; // of the first accessor; 0 when it reads
        size_t entries;
        bool hasNext;
    } cases[] = {
        {"version 2", v2, 0, 0, 1, true},
        {"version 1 without the field",
         pki.Forge("crl", Spec(pki, next + entry + R"(, "aki": false, "version": null)"), "v1.der"),
         0, 0, 1, true},
        {"version 0", pki.Forge("crl", Spec(pki, next + R"(, "version": 0)"), "v0.der"), 0x21000010,
         0x22000013, 0, true},
        {"version 3", pki.Forge("crl", Spec(pki, next + R"(, "version": 2)"), "v3.der"), 0x21000010,
         0x22000013, 0, true},
        {"no revoked certificates", pki.Forge("crl", Spec(pki, next), "none.der"), 0, 0, 0, true},
        {"no nextUpdate", pki.Forge("crl", Spec(pki, entry), "nonext.der"), 0, 0, 1, false},
        {"PEM", Bytes(pem.begin(), pem.end()), 0, 0, 1, true},
        {"two PEM blocks", Bytes(twoPem.begin(), twoPem.end()), 0x21000010, 0x10000016, 0, false},
        {"PEM without a CRL", Bytes(certPem.begin(), certPem.end()), 0x21000010, 0x10000015, 0,
         false},
        {"neither DER nor Base64", Bytes{0x30, 0x03, 0x02, 0x01}, 0x21000010, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HxCrypt::CRL crl(Blob(c.bytes)); // never fails
        const Failure f = Catch([&] { crl.getIssuer(); });
        EXPECT_EQ(f.code, c.code);
        // Zero here means that the row does not pin down the inner cause, not that there is none.
        if (c.innermost) {
            EXPECT_EQ(f.innermost, c.innermost);
        }
        if (c.code) continue;
        EXPECT_EQ(crl.entryCount(), c.entries);
        // A known starting time makes it visible whether a list without nextUpdate writes to the
        // output argument.
        HxUtil::CTime t(1);
        EXPECT_EQ(crl.getNextUpdate(t), c.hasNext);
        if (!c.hasNext) {
            EXPECT_EQ(Digits(t), Digits(HxUtil::CTime(1))) << "left untouched";
        }
    }
}

TEST_F(CrlValue, StagesAreReadOnDemandAndSharedByCopies) {
    const RevocationPKI& pki = SharedPKI();
    const Bytes der = pki.Forge("crl",
                                Spec(pki, R"(, "next_update": "20270101000000Z", "entries": [)"
                                          R"({"serial": 3, "date": "20261101000000Z"},)"
                                          R"({"serial": 1, "date": "20261102000000Z"},)"
                                          R"({"serial": 2, "date": "20261103000000Z"}])"),
                                "order.der");
    HxCrypt::CRL crl(Blob(der));
    HxCrypt::CRL copy(crl);
    // Both objects point to one shared state, so whatever one of them decodes is there for the
    // other. Below, the copy is read and the progress is checked through the original.
    EXPECT_EQ(crl.get(), copy.get());
    // Neither construction nor copying has decoded anything yet.
    EXPECT_FALSE(crl.get()->hasOuter());
    EXPECT_GT(copy.getSignature().Size(), 0u);
    EXPECT_GT(copy.getTBSEncoding().Size(), 0u);
    EXPECT_TRUE(crl.get()->hasOuter());
    EXPECT_FALSE(crl.get()->hasFields()) << "the signature needs only the outer structure";
    EXPECT_EQ(Serials(copy), (std::vector<std::string>{"03", "01", "02"})) << "in CRL order";
    EXPECT_TRUE(crl.get()->hasFields());

    // Built from a CRL, this keeps the same shared state and adds only a source number, so nothing
    // is decoded again.
    HxCrypt::CRLEx ex(crl, 3);
    EXPECT_EQ(ex.getSource(), 3);
    EXPECT_EQ(ex.get(), crl.get());

    // An entry written back reads back; a malformed one is refused at once.
    const HxCrypt::CRLEntry& first = *crl.entriesBegin();
    HxCrypt::CRLEntry again(HxCrypt::EncodeToBlob(first));
    EXPECT_EQ(Hex(again.getSerialNumber()), "03");
    EXPECT_EQ(Digits(again.getRevocationDate()), "20261101000000");
    // The content is an OCTET STRING where the serial number's INTEGER belongs. Unlike a CRL,
    // whose constructor accepts anything, an entry decodes in its constructor and throws there.
    EXPECT_EQ(Catch([] {
                  HxCrypt::CRLEntry(Blob(Bytes{0x30, 0x03, 0x04, 0x01, 0x00}));
              }).code,
              0x21000005u);
}

TEST_F(CrlValue, AListWhoseEntriesBreakOffFailsOnEveryCall) {
    const RevocationPKI& pki = SharedPKI();
    Bytes der = pki.Forge("crl",
                          Spec(pki, R"(, "next_update": "20270101000000Z", "entries": [)"
                                    R"({"serial": 1, "date": "20261101000000Z"},)"
                                    R"({"serial": 4097, "date": "20261101000000Z"}])"),
                          "broken.der");
    // The second entry's serial 02 02 10 01 becomes an OCTET STRING: the outer structure still
    // reads, the entries do not.
    const Bytes serial{0x02, 0x02, 0x10, 0x01};
    auto at = std::search(der.begin(), der.end(), serial.begin(), serial.end());
    // The write below needs a real match, as the end iterator must not be dereferenced. Changing
    // only the tag leaves every length valid, so the damage shows up only when the entries are
    // read.
    ASSERT_NE(at, der.end());
    *at = 0x04;
    HxCrypt::CRL crl(Blob(der));
    EXPECT_GT(crl.getTBSEncoding().Size(), 0u);
    // The second round shows that the first failure left no half-read state that a later call
    // would take for a good one. The issuer itself is undamaged but fails too, because it is read
    // in the same stage as the entries.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(Catch([&] { crl.entriesBegin(); }).code, 0x21000010u);
        EXPECT_EQ(Catch([&] { crl.getIssuer(); }).code, 0x21000010u);
    }
    EXPECT_FALSE(crl.get()->hasFields());
}

TEST_F(CrlValue, EntriesAreFoundInPlaceAndMadeOnDemand) {
    const RevocationPKI& pki = SharedPKI();
    // Each entry covers a case of its own: a reason, a certificate issuer with a serial that needs
    // a leading zero, and a date in 2050, which is beyond the range of UTCTime and so needs the
    // other time form.
    pki.Forge("crl",
              Spec(pki,
                   R"(, "next_update": "20270101000000Z", "entries": [)"
                   R"({"serial": 7, "date": "20261101000000Z", "reason": "key_compromise"},)"
                   R"({"serial_hex": "00ff", "date": "20261102000000Z", "certificate_issuer": [)"
                   R"([["organization_name", "Elsewhere"], ["common_name", "Other CA"]]]},)"
                   R"({"serial": 9, "date": "20500101000000Z"}])"),
              "inplace.der");
    Shell("/usr/bin/python3 " + Quote((tarv::testing::RevocationScripts() / "forge.py").string()) +
          " indefinite " + Quote(pki.Path("inplace.der")) + " " +
          Quote(pki.Path("indefinite.der")));
    const struct {
        const char* serial;
        bool issuer;
        const char* date;
    } want[] = {{"07", false, "20261101000000"},
                {"00ff", true, "20261102000000"},
                {"09", false, "20500101000000"}};
    for (const char* name : {"inplace.der", "indefinite.der"}) {
        SCOPED_TRACE(name);
        const bool der = std::string(name) == "inplace.der";
        HxCrypt::CRL crl(Blob(pki.Read(name)));
        ASSERT_EQ(crl.entryCount(), 3u);
        // For the rewritten list the entries already exist at this point, since counting them has
        // read the list.
        EXPECT_EQ(crl.get()->hasEntries(), !der) << "DER entries wait until they are asked for";
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(crl.entrySerialIs(i, Blob(FromHex(want[i].serial))));
            // The second entry is the telling one: its serial is 00ff, and a comparison that
            // skipped leading zeros would wrongly match ff.
            EXPECT_FALSE(crl.entrySerialIs(i, Blob(FromHex("ff"))))
                << "contents octets as received";
            EXPECT_EQ(crl.entryHasCertificateIssuer(i), want[i].issuer);
            const HxCrypt::CRLEntry entry = crl.entryAt(i);
            EXPECT_EQ(Hex(entry.getSerialNumber()), want[i].serial);
            EXPECT_EQ(Digits(entry.getRevocationDate()), want[i].date);
        }
        // Asking for single entries by index must not make the whole list, so the state is the
        // same as before the loop. Only the iteration in the next check makes it.
        EXPECT_EQ(crl.get()->hasEntries(), !der);
        EXPECT_EQ(Serials(crl), (std::vector<std::string>{"07", "00ff", "09"}));
        EXPECT_TRUE(crl.get()->hasEntries());
        size_t i = 0;
        // Entries from the list and entries made singly by index must encode alike, in both forms
        // of the file; the index moves in step with the iterator.
        for (auto it = crl.entriesBegin(); !(it == crl.entriesEnd()); ++it, ++i)
            EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(*it)), Hex(HxCrypt::EncodeToBlob(crl.entryAt(i))));
    }
}

} // namespace
