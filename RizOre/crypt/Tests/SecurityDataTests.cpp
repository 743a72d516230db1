// Security data of certificate-encrypted documents: the encryption dictionary read (hostile
// ones refused with "IDS_ErrEncryptDictCorrupt" under "IDS_ErrContextParsingEncryptDict") and
// written in its two forms, the batch-parameters cabinet, and the keys.
#include "RizOre/CSecurityData.h"

#include "CQelDoc.h"
#include "CryptTestSupport.h"

#include <HxCrypt/Certificates/Cert.h>

#include <functional>

namespace {

using crypttest::Blob;
using crypttest::CryptTest;
using crypttest::Str;

// kContext is the id of the error that leaves the CSecurityData constructor; kCorrupt and
// kSubFilter are ids of the cause inside it. Refusal returns the two as a pair in that order, so a
// row must match both.
constexpr uint32_t kCorrupt = 2167, kContext = 1997, kSubFilter = 2166;

class SecurityDataTest : public CryptTest {
protected:
    // Builds one envelope for alice with every permission, after the base fixture, whose
    // certificates it needs. Tests reuse these bytes wherever a stored /Recipients string is
    // wanted, so that a later comparison can be made byte for byte.
    void SetUp() override {
        CryptTest::SetUp();
        doc.Create(0);
        RecipientList list;
        size_t a =
            list.Insert(UserEntity::FromCertificate(HxCrypt::CCert(Blob(CertDer("alice"))))).first;
        list.SetPermissions(a, Permissions(PermissionsAll));
        envelope = Str(list.GetEnvelopes().at(0));
    }
    void TearDown() override {
        // The document closes before the base fixture is torn down, the reverse of the order in
        // SetUp.
        doc.Close();
        CryptTest::TearDown();
    }
    TarvAtom A(const char* n) { return QelAtom(n); }
    CQelObj Name(const char* n) { return doc.NewName(A(n), false); }
    CQelObj Int(int32_t v) { return doc.NewInteger(v, false); }
    // Gives an array of n strings, all holding the same envelope. With n = 0 it is a valid but
    // empty array, which one of the hostile rows needs.
    CQelObj Recipients(int n) {
        CQelObj a = doc.NewArray(n, false);
        for (int k = 0; k < n; ++k)
            a.ArrayInsert(k, doc.NewString(Blob(envelope), false, false));
        return a;
    }
    // A crypt-filter form dictionary; edit changes its /DefaultCryptFilter.
    CQelObj Dict(const std::function<void(CQelObj& dict, CQelObj& filter)>& edit = {}) {
        CQelObj d = doc.NewDict(4, false);
        d.DictPut(A("Filter"), Name("Orvane.RizOre"));
        d.DictPut(A("SubFilter"), Name("orvq.pkcs7.s5"));
        CQelObj f = doc.NewDict(4, false);
        f.DictPut(A("CFM"), Name("AESV2"));
        f.DictPut(A("Length"), Int(128));
        f.DictPut(A("Recipients"), Recipients(1));
        CQelObj cf = doc.NewDict(1, false);
        // The edit runs before the filter is put into /CF and before /CF is put into the
        // dictionary. It may change or remove anything set so far in either, but a /CF that it put
        // into d itself would be replaced below.
        if (edit) edit(d, f);
        cf.DictPut(A("DefaultCryptFilter"), f);
        d.DictPut(A("CF"), cf);
        return d;
    }
    // The message id of the failure reading dict, and its cause's; 0, 0 when it reads.
    std::pair<uint32_t, uint32_t> Refusal(const CQelObj& dict) {
        // Only general_error is turned into ids; an exception of another type leaves this function
        // and fails the test. A cause that is missing or of another type shows as 0 in the second
        // place, which no row expects.
        try {
            CSecurityData sd(dict);
        } catch (const general_error& e) {
            auto* cause = dynamic_cast<const general_error*>(e.Cause());
            return {e.MessageId(), cause ? cause->MessageId() : 0};
        }
        return {0, 0};
    }

    CQelDoc doc;
    std::string envelope;
};

TEST_F(SecurityDataTest, HostileDictionariesAreRefusedWithTheirCause) {
    // Each row spoils one aspect of a dictionary that otherwise reads, so the refusal can be put
    // down to that edit alone. The lengths are in bits: 36 would be 4.5 bytes and 44 would be 5.5.
    struct Row {
        const char* what;
        std::function<void(CQelObj&, CQelObj&)> edit;
        uint32_t cause;
    } rows[] = {
        {"/V 4 with /Recipients",
         [&](CQelObj& d, CQelObj&) {
             d.DictPut(A("V"), Int(4));
             d.DictPut(A("Recipients"), Recipients(1));
         },
         kCorrupt},
        {"/Length 36", [&](CQelObj&, CQelObj& f) { f.DictPut(A("Length"), Int(36)); }, kCorrupt},
        {"/Length 44", [&](CQelObj&, CQelObj& f) { f.DictPut(A("Length"), Int(44)); }, kCorrupt},
        {"no /CFM", [&](CQelObj&, CQelObj& f) { f.DictRemove(A("CFM")); }, kCorrupt},
        {"/CFM /Foo", [&](CQelObj&, CQelObj& f) { f.DictPut(A("CFM"), Name("Foo")); }, kCorrupt},
        {"empty /Recipients",
         [&](CQelObj&, CQelObj& f) { f.DictPut(A("Recipients"), Recipients(0)); }, kCorrupt},
        {"a /Recipients string that is no envelope",
         [&](CQelObj&, CQelObj& f) {
             // The array and its string are well formed as objects; only the content is not an
             // envelope. The failure must therefore come from parsing the bytes and still be
             // reported as a corrupt dictionary.
             CQelObj a = doc.NewArray(1, false);
             a.ArrayInsert(0, doc.NewString("not DER", false, false));
             f.DictPut(A("Recipients"), a);
         },
         kCorrupt},
        {"/EncryptMetadata not a boolean",
         [&](CQelObj&, CQelObj& f) { f.DictPut(A("EncryptMetadata"), Int(0)); }, kCorrupt},
        {"RC4 of 20 bytes",
         [&](CQelObj&, CQelObj& f) {
             // Both entries have to change, since the base dictionary is AESV2 and the row is
             // about RC4: 160 bits are 20 bytes, where the longest V2 key accepted in the key
             // length test is 16.
             f.DictPut(A("CFM"), Name("V2"));
             f.DictPut(A("Length"), Int(160));
         },
         kCorrupt},
        {"another sub-filter",
         [&](CQelObj& d, CQelObj&) { d.DictPut(A("SubFilter"), Name("x.y")); }, kSubFilter},
    };
    // Comparing pairs checks the outer id and the cause together, so a refusal for the right
    // reason but without its context fails as well.
    for (const Row& r : rows)
        EXPECT_EQ(Refusal(Dict(r.edit)), std::make_pair(kContext, r.cause)) << r.what;
    // An object that is no dictionary at all is refused with the same two ids as a corrupt one.
    EXPECT_EQ(Refusal(doc.NewInteger(3, false)), std::make_pair(kContext, kCorrupt));
    // The control: the unedited dictionary reads, so the refusals above come from the edits and
    // not from the base.
    EXPECT_EQ(Refusal(Dict()), std::make_pair(0u, 0u));
}

TEST_F(SecurityDataTest, KeyLengthsFollowTheMethod) {
    // length is what /Length says, in bits, and bytes is the key length expected after reading.
    // For the AES methods /Length has no effect: AESV2 with 256 still gives 16 bytes and AESV3
    // with 40 still gives 32. For V2 it counts: 40 / 8 = 5 and 128 / 8 = 16.
    struct Row {
        const char* cfm;
        int32_t length;
        int32_t algorithm, bytes;
    } rows[] = {{"AESV2", 256, 1, 16}, {"AESV1", 128, 1, 16}, {"AESV3", 128, 2, 32},
                {"AESV3", 40, 2, 32},  {"V2", 40, 0, 5},      {"V2", 128, 0, 16}};
    for (const Row& r : rows) {
        CSecurityData sd(Dict([&](CQelObj&, CQelObj& f) {
            f.DictPut(A("CFM"), Name(r.cfm));
            f.DictPut(A("Length"), Int(r.length));
        }));
        // An assertion that stops the test, because the next lines dereference defaultFilter.
        ASSERT_TRUE(sd.defaultFilter) << r.cfm;
        EXPECT_EQ(sd.defaultFilter->algorithm, r.algorithm) << r.cfm << " " << r.length;
        EXPECT_EQ(sd.defaultFilter->keyLength, r.bytes) << r.cfm << " " << r.length;
    }
    // /V 1 in the top-level form: 5 bytes whatever /Length says.
    CQelObj legacy = doc.NewDict(4, false);
    // Here /V, /Length and /Recipients stand in the dictionary itself and there is no /CF, the
    // layout that goes with the s4 sub-filter. A default filter has to come out of it all the
    // same.
    legacy.DictPut(A("Filter"), Name("Orvane.RizOre"));
    legacy.DictPut(A("SubFilter"), Name("orvq.pkcs7.s4"));
    legacy.DictPut(A("V"), Int(1));
    legacy.DictPut(A("Length"), Int(128));
    legacy.DictPut(A("Recipients"), Recipients(1));
    CSecurityData sd(legacy);
    EXPECT_EQ(sd.defaultFilter->keyLength, 5);
}

TEST_F(SecurityDataTest, WrittenFormsAndAesV1WrittenBackAsAesV2) {
    // AESV1 and AESV2 both read as algorithm 1 with 16 bytes, as the key length table shows, so
    // the name read is not kept and the writer gives AESV2. Its /Length is in bits again: 16 * 8 =
    // 128.
    CSecurityData aesv1(Dict([&](CQelObj&, CQelObj& f) { f.DictPut(A("CFM"), Name("AESV1")); }));
    CQelObj out = doc.NewDict(4, false);
    aesv1.FillEncryptDict(nullptr, out);
    CQelObj f = out.DictGet(A("CF")).DictGet(A("DefaultCryptFilter"));
    EXPECT_EQ(f.DictGet(A("CFM")).GetName(), A("AESV2"));
    EXPECT_EQ(f.DictGet(A("Length")).GetInt(), 128);
    EXPECT_EQ(out.DictGet(A("R")).GetInt(), 131103);
    EXPECT_EQ(out.DictGet(A("SubFilter")).GetName(), A("orvq.pkcs7.s5"));
    // The stored envelope is written back byte for byte.
    EXPECT_EQ(Str(f.DictGet(A("Recipients")).ArrayGet(0).GetBytes()), envelope);

    // RC4 with metadata encrypted and no named filters: the top-level form.
    auto rc4 = std::make_unique<DefaultCryptFilterData>(true, kAlgorithmRC4);
    size_t a =
        rc4->recipients.Insert(UserEntity::FromCertificate(HxCrypt::CCert(Blob(CertDer("bob")))))
            .first;
    rc4->recipients.SetPermissions(a, Permissions(PermissionsAll));
    CSecurityData s4(std::move(rc4));
    // The target starts as a full crypt-filter dictionary, not an empty one. Writing the top-level
    // form into it must therefore replace the s5 sub-filter and remove the old /CF, or a reader
    // would find both forms at once.
    CQelObj d4 = Dict();
    s4.FillEncryptDict(nullptr, d4);
    EXPECT_EQ(d4.DictGet(A("SubFilter")).GetName(), A("orvq.pkcs7.s4"));
    EXPECT_FALSE(d4.DictKnown(A("CF")));
    EXPECT_EQ(d4.DictGet(A("Recipients")).ArrayLength(), 1);
    // The same with metadata clear: the crypt-filter form with /EncryptMetadata false.
    s4.defaultFilter->encryptMetadata = false;
    // The same object is written a second time after one field has changed, which shows that the
    // form is chosen at each write from the current fields and not fixed when the object is made.
    CQelObj d5 = doc.NewDict(4, false);
    s4.FillEncryptDict(nullptr, d5);
    EXPECT_EQ(d5.DictGet(A("SubFilter")).GetName(), A("orvq.pkcs7.s5"));
    CQelObj f5 = d5.DictGet(A("CF")).DictGet(A("DefaultCryptFilter"));
    EXPECT_FALSE(f5.DictGet(A("EncryptMetadata")).GetBool());
    EXPECT_EQ(f5.DictGet(A("CFM")).GetName(), A("V2"));

    // Only an embedded-file filter: pages and strings stay clear.
    CryptFilterData eff(kAlgorithmAES128);
    eff.recipients.Insert(UserEntity::FromCertificate(HxCrypt::CCert(Blob(CertDer("bob")))));
    CSecurityData only(A("DefEmbeddedFile"), eff);
    CQelObj de = doc.NewDict(4, false);
    only.FillEncryptDict(nullptr, de);
    EXPECT_EQ(de.DictGet(A("StmF")).GetName(), A("Identity"));
    EXPECT_EQ(de.DictGet(A("StrF")).GetName(), A("Identity"));
    EXPECT_EQ(de.DictGet(A("EFF")).GetName(), A("DefEmbeddedFile"));
    CQelObj ef = de.DictGet(A("CF")).DictGet(A("DefEmbeddedFile"));
    EXPECT_EQ(ef.DictGet(A("AuthEvent")).GetName(), A("EFOpen"));
    EXPECT_EQ(ef.DictGet(A("Recipients")).GetType(), 5);
}

// The file key is a digest over the seed, then the envelopes, then a marker if metadata is clear,
// cut to the key length. Every input affects the key, so a writer and a reader that disagree on
// one byte of an envelope get different keys.
TEST_F(SecurityDataTest, TheFileKeyDigestsSeedEnvelopesAndTheMetadataMarker) {
    auto f = std::make_unique<DefaultCryptFilterData>(true, kAlgorithmAES128);
    size_t a =
        f->recipients.Insert(UserEntity::FromCertificate(HxCrypt::CCert(Blob(CertDer("alice")))))
            .first;
    f->recipients.SetPermissions(a, Permissions(PermissionsAll));
    CSecurityData sd(std::move(f));
    std::string seed = Str(sd.defaultFilter->recipients.GetSeed().getData());
    // Taken before any key is computed. The comparisons below hold only if the list keeps this
    // envelope and does not make a new one, with a fresh IV, for each call.
    std::string env = Str(sd.defaultFilter->recipients.GetEnvelopes().at(0));
    std::string withMeta = Str(sd.DefaultFilterKey().getData());
    // SHA-1 gives 20 bytes, of which AES-128 uses the first 16. Metadata is encrypted here, so
    // nothing follows the envelope.
    EXPECT_EQ(withMeta, sigtest::Digest(seed + env, "SHA1").substr(0, 16));
    // With metadata clear, four 0xff bytes are digested after the envelopes. The key therefore
    // changes with the flag although seed and envelope stay the same.
    sd.defaultFilter->encryptMetadata = false;
    EXPECT_EQ(Str(sd.DefaultFilterKey().getData()),
              sigtest::Digest(seed + env + std::string(4, '\xff'), "SHA1").substr(0, 16));
    sd.defaultFilter->keyLength = 64; // an AES filter asking for more: the digest's length
    sd.defaultFilter->encryptMetadata = true;
    // The algorithm is still AES-128; the larger key length alone moves the digest from SHA-1 to
    // SHA-256. The key is all 32 bytes of it, not padded to the 64 asked for.
    EXPECT_EQ(Str(sd.DefaultFilterKey().getData()), sigtest::Digest(seed + env, "SHA256"));
}

TEST_F(SecurityDataTest, BatchParameters) {
    // Written with the recipients as a structure and read back.
    auto f = std::make_unique<DefaultCryptFilterData>(true, kAlgorithmAES256);
    size_t a =
        f->recipients.Insert(UserEntity::FromCertificate(HxCrypt::CCert(Blob(CertDer("alice")))))
            .first;
    f->recipients.SetPermissions(a, Permissions(0x211));
    CSecurityData sd(std::move(f));
    CHxCab params;
    // Only the recipients and the parameters travel in the cabinet, so the data read back has to
    // make envelopes again. That is why createdForEncryption is expected to be true below.
    sd.WriteBatchParams(params);
    EXPECT_EQ(params.GetInt("BatchParamsVersion", -1), 1);
    EXPECT_TRUE(params.HasKey("RecipientList"));
    // The cabinet holds the length in bits and the object in bytes: 32 * 8 = 256 here, and 256 / 8
    // = 32 when it is read back.
    EXPECT_EQ(params.GetInt("Length", 0), 256);
    CSecurityData back(params);
    ASSERT_TRUE(back.defaultFilter);
    EXPECT_EQ(back.defaultFilter->algorithm, kAlgorithmAES256);
    EXPECT_EQ(back.defaultFilter->keyLength, 32);
    EXPECT_TRUE(back.defaultFilter->createdForEncryption);
    ASSERT_EQ(back.defaultFilter->recipients.size(), 1u);
    // The mask 0x211 given before writing comes back unchanged, so the permissions survive the
    // trip through the structure form.
    EXPECT_EQ(back.defaultFilter->recipients.at(0).GetPermissions().Mask(), 0x211u);

    // Envelopes under "0", "1", ... read up to the first missing key, whatever the count says.
    CHxCab stored;
    stored.PutInt("BatchParamsVersion", 2);
    stored.PutInt("V", 2);
    stored.PutInt("Length", 128);
    stored.PutInt("RecipientGoupCount", 5);
    stored.PutBinary("0", Blob(envelope));
    stored.PutBinary("1", Blob(envelope));
    stored.PutBinary("3", Blob(envelope));
    CSecurityData fromEnvelopes(stored);
    // Keys "0" and "1" are read, "2" is missing and ends the reading, so "3" is not reached and
    // the count of 5 plays no part. Two equal envelopes still make two groups.
    EXPECT_EQ(fromEnvelopes.defaultFilter->recipients.GroupCount(), 2u);

    // Version 2 without "V" and without "CF": nothing to encrypt for.
    CHxCab nothing;
    // A version that can be read, but with nothing after it that says how to encrypt. It must be
    // refused rather than give an object without filters.
    nothing.PutInt("BatchParamsVersion", 2);
    struct Row {
        const char* what;
        CHxCab* cab;
    };
    CHxCab badVersion, badLength;
    badVersion.PutInt("BatchParamsVersion", 3);
    badLength.PutInt("BatchParamsVersion", 1);
    badLength.PutInt("V", 2);
    badLength.PutInt("Length", 44);
    for (const Row& r :
         {Row{"nothing", &nothing}, Row{"version 3", &badVersion}, Row{"length 44", &badLength}}) {
        try {
            CSecurityData x(*r.cab);
            ADD_FAILURE() << r.what;
        } catch (const general_error& e) {
            // From a cabinet the corrupt id is the error itself, not the cause inside a context
            // error as it is for a dictionary.
            EXPECT_EQ(e.MessageId(), kCorrupt) << r.what;
        }
    }
}

// FillEncryptDict must refuse data that would leave a filter nobody can open, and must do so
// before it touches the dictionary.
TEST_F(SecurityDataTest, SecurityWithoutAnEnvelopeIsNeverWritten) {
    constexpr uint32_t kRecipientsRequired = 479;
    HxCrypt::CCert bob(Blob(CertDer("bob")));
    struct Row {
        const char* what;
        // A function rather than a finished object, so each row builds its data only when its turn
        // comes.
        std::function<CSecurityData()> make;
    } rows[] = {
        {"a default filter without recipients",
         [] { return CSecurityData(std::make_unique<DefaultCryptFilterData>(true, kAlgorithmAES128)); }},
        {"an RC4 default filter without recipients",
         [] { return CSecurityData(std::make_unique<DefaultCryptFilterData>(true, kAlgorithmRC4)); }},
        {"an embedded-file filter without recipients",
         [&] { return CSecurityData(A("DefEmbeddedFile"), CryptFilterData(kAlgorithmAES128)); }},
        {"a default filter with recipients next to an empty named filter",
         [&] {
             // One usable filter does not excuse another: the default filter has bob, but the
             // named filter has nobody, and the whole write is refused.
             auto f = std::make_unique<DefaultCryptFilterData>(true, kAlgorithmAES128);
             f->recipients.Insert(UserEntity::FromCertificate(bob));
             CSecurityData sd(std::move(f));
             sd.filters.emplace(A("DefEmbeddedFile"), CryptFilterData(kAlgorithmAES128));
             return sd;
         }},
        {"permissions alone", [] { return CSecurityData(DocumentPermissionBits{0xFF}); }},
    };
    for (const Row& r : rows) {
        CSecurityData sd = r.make();
        // A new dictionary for each row, so that the checks for missing keys below cannot be
        // misled by what an earlier row left.
        CQelObj d = doc.NewDict(4, false);
        try {
            sd.FillEncryptDict(nullptr, d);
            ADD_FAILURE() << r.what;
        } catch (const general_error& e) {
            EXPECT_EQ(e.MessageId(), kRecipientsRequired) << r.what;
        }
        // Nothing of the dictionary was written.
        EXPECT_FALSE(d.DictKnown(A("R"))) << r.what;
        EXPECT_FALSE(d.DictKnown(A("StmF"))) << r.what;
    }

    // Recipients given no permissions yet are one group with an envelope, not written in the
    // clear.
    auto f = std::make_unique<DefaultCryptFilterData>(true, kAlgorithmAES128);
    f->recipients.Insert(UserEntity::FromCertificate(bob));
    CSecurityData ungrouped(std::move(f));
    CQelObj d = doc.NewDict(4, false);
    ungrouped.FillEncryptDict(nullptr, d);
    EXPECT_EQ(d.DictGet(A("StmF")).GetName(), A("DefaultCryptFilter"));
    CQelObj written = d.DictGet(A("CF")).DictGet(A("DefaultCryptFilter")).DictGet(A("Recipients"));
    ASSERT_EQ(written.ArrayLength(), 1);
    // The 20-byte seed and the 4-byte permission mask make 24. The mask is there because this is a
    // default filter; bob must be able to open the envelope with his own key.
    EXPECT_EQ(OpenedBy(Str(written.ArrayGet(0).GetBytes()), "bob").size(), 24u);
}

} // namespace
