// Recipient lists: groups by permission code, the envelopes (checked by openssl: each opens for
// its group's recipients only, to the seed and the group's mask, Triple-DES with an IV of its
// own), lists read back from envelopes, opened through an opener, copied and written as a
// structure.
#include "RizOre/RecipientList.h"

#include "CryptTestSupport.h"
#include "StructBuilderCab.h"

#include <HxCrypt/Certificates/Cert.h>

#include <regex>
#include <set>

namespace {

using crypttest::Blob;
using crypttest::CryptTest;
using crypttest::Str;

// Opens envelopes with one recipient's key through openssl.
class OpensslOpener : public RecipientList::CMSOpener {
public:
    OpensslOpener(CryptTest& t, std::string who) : t_(t), who_(std::move(who)) {}
    bool operator()(const HxUtil::IConstMem& der,
                    RecipientList::CMSOpenerResults& results) const override {
        ++offered;
        std::string content = const_cast<CryptTest&>(t_).OpenedBy(Str(der), who_);
        if (content.empty()) return false;
        results.content = Blob(content);
        return true;
    }
    mutable int offered = 0;

private:
    CryptTest& t_;
    std::string who_;
};

class RecipientListTest : public CryptTest {
protected:
    UserEntity Entity(const std::string& who) {
        return UserEntity::FromCertificate(HxCrypt::CCert(Blob(CertDer(who))));
    }
    Permissions Code(uint8_t code) {
        Permissions p;
        p.PermissionsFromCode(code);
        return p;
    }
    // The IV of an envelope's Triple-DES content encryption, as openssl prints it.
    std::string Iv(const std::string& envelope) {
        std::smatch m;
        std::string print = OpensslPrint(envelope);
        std::regex iv("algorithm: des-ede3-cbc[^\\n]*\\n\\s*parameter: OCTET STRING:\\s*0000 - "
                      "((?:[0-9a-f]{2}[ -]){8})");
        EXPECT_TRUE(std::regex_search(print, m, iv)) << print;
        return m.size() > 1 ? m[1].str() : std::string();
    }
};

TEST_F(RecipientListTest, RecipientsWithoutPermissionsShareOneEnvelopeWithEveryPermission) {
    RecipientList list;
    for (const char* who : {"alice", "bob", "carol"})
        EXPECT_TRUE(list.Insert(Entity(who)).second);
    EXPECT_FALSE(list.Insert(Entity("bob")).second); // the same certificate: no new recipient
    EXPECT_EQ(list.size(), 3u);
    std::vector<HxUtil::CMemBlob> envelopes = list.GetEnvelopes();
    ASSERT_EQ(envelopes.size(), 1u);
    std::string seed = Str(list.GetSeed().getData());
    ASSERT_EQ(seed.size(), 20u);
    for (const char* who : {"alice", "bob", "carol"})
        EXPECT_EQ(OpenedBy(Str(envelopes[0]), who), seed + std::string(4, '\xff')) << who;
}

TEST_F(RecipientListTest, GroupsByPermissionCodeEachWithItsOwnEnvelopeAndIv) {
    RecipientList list;
    size_t a = list.Insert(Entity("alice")).first, b = list.Insert(Entity("bob")).first;
    size_t c = list.Insert(Entity("carol")).first;
    EXPECT_TRUE(list.SetPermissions(a, Permissions(0x201)));
    EXPECT_TRUE(list.SetPermissions(b, Permissions(0x205)));
    EXPECT_TRUE(list.SetPermissions(c, Permissions(0x209))); // same code as 0x201
    EXPECT_EQ(list.GroupCount(), 2u);
    EXPECT_TRUE(
        list.SetPermissions(b, Permissions(0x201))); // joins the first group: no envelope yet
    EXPECT_EQ(list.at(b).GetPermissions().Mask(), 0x201u);
    EXPECT_TRUE(list.SetPermissions(b, Permissions(0x211)));
    std::vector<HxUtil::CMemBlob> env = list.GetEnvelopes();
    ASSERT_EQ(env.size(), 2u); // the emptied group 2 holds nobody and has no envelope
    std::string seed = Str(list.GetSeed().getData());
    EXPECT_EQ(OpenedBy(Str(env[0]), "alice"), seed + std::string("\x00\x00\x02\x01", 4));
    EXPECT_EQ(OpenedBy(Str(env[0]), "carol"), seed + std::string("\x00\x00\x02\x01", 4));
    EXPECT_EQ(OpenedBy(Str(env[0]), "bob"), "");
    EXPECT_EQ(OpenedBy(Str(env[1]), "bob"), seed + std::string("\x00\x00\x02\x11", 4));
    EXPECT_EQ(OpenedBy(Str(env[1]), "alice"), "");
    // One content key for the list, a fresh IV for each envelope.
    std::string iv0 = Iv(Str(env[0])), iv1 = Iv(Str(env[1]));
    EXPECT_EQ(iv0.size(), iv1.size());
    EXPECT_FALSE(iv0.empty());
    EXPECT_NE(iv0, iv1);
    // Once a group has its envelope it is never joined: a third group is made.
    EXPECT_TRUE(list.SetPermissions(c, Permissions(0x211)));
    EXPECT_EQ(list.GroupCount(), 4u);
}

TEST_F(RecipientListTest, StoredEnvelopesDeriveRecipientsAndOpenThroughAnyGroup) {
    RecipientList made;
    size_t a = made.Insert(Entity("alice")).first, b = made.Insert(Entity("bob")).first;
    made.SetPermissions(a, Code(211));
    made.SetPermissions(b, Code(0x03));
    std::vector<HxUtil::CMemBlob> env = made.GetEnvelopes();
    std::string seed = Str(made.GetSeed().getData());

    RecipientList stored = RecipientList::FromEnvelopes(env);
    EXPECT_FALSE(stored.IsOpen());
    ASSERT_EQ(stored.size(), 2u); // one per recipient info, none with a name
    EXPECT_FALSE(stored.at(0).HasName());
    EXPECT_TRUE(stored.at(0).IsIdentified());
    EXPECT_FALSE(stored.Insert(Entity("bob")).second); // matches the derived recipient
    // The stored bytes come back exactly.
    std::vector<HxUtil::CMemBlob> again = stored.GetEnvelopes();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(Str(again[0]), Str(env[0]));
    EXPECT_EQ(Str(again[1]), Str(env[1]));

    OpensslOpener carol(*this, "carol");
    EXPECT_FALSE(stored.Open(carol));
    EXPECT_EQ(carol.offered, 2); // every envelope offered once
    OpensslOpener bob(*this, "bob");
    ASSERT_TRUE(stored.Open(bob));
    EXPECT_EQ(Str(stored.GetSeed().getData()), seed);
    EXPECT_EQ(stored.GetPermissions().Mask(), 0x211u);
}

TEST_F(RecipientListTest, HintsNameDerivedRecipientsAndErasingEmptiesEnvelopes) {
    RecipientList made;
    size_t a = made.Insert(Entity("alice")).first, b = made.Insert(Entity("bob")).first;
    made.SetPermissions(a, Code(211));
    made.SetPermissions(b, Code(0x03));
    RecipientList stored = RecipientList::FromEnvelopes(made.GetEnvelopes());
    HxCrypt::CCert bob(Blob(CertDer("bob")));
    EXPECT_EQ(stored.HintCertificate(bob), 1u);
    EXPECT_TRUE(stored.at(1).HasName());
    EXPECT_TRUE(stored.at(1).HasEmail());
    EXPECT_EQ(stored.HintCertificate(bob), stored.size()); // already has an entity: unchanged
    EXPECT_EQ(stored.HintCertificate(HxCrypt::CCert(Blob(CertDer("carol")))), stored.size());
    EXPECT_FALSE(stored.AllRecipientsIdentified()); // alice is known by identifier only
    // Erasing bob leaves his group's envelope without recipients: it goes.
    stored.erase(1);
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.GetEnvelopes().size(), 1u);
}

TEST_F(RecipientListTest, ContentOfTwentyBytesOpensWithEveryPermissionOtherLengthsFail) {
    RecipientList made;
    made.Insert(Entity("alice"));
    HxUtil::CMemBlob single = made.GetEnvelope(); // the seed alone
    EXPECT_EQ(OpenedBy(Str(single), "alice").size(), 20u);
    RecipientList stored = RecipientList::FromEnvelope(single);
    OpensslOpener alice(*this, "alice");
    ASSERT_TRUE(stored.Open(alice));
    EXPECT_EQ(stored.GetPermissions().Mask(), PermissionsAll);

    struct Fixed : RecipientList::CMSOpener {
        std::string content;
        bool operator()(const HxUtil::IConstMem&,
                        RecipientList::CMSOpenerResults& r) const override {
            r.content = Blob(content);
            return true;
        }
    } wrong;
    for (size_t n : {0u, 19u, 21u, 25u}) {
        wrong.content = std::string(n, 'x');
        RecipientList l = RecipientList::FromEnvelope(single);
        EXPECT_THROW(l.Open(wrong), HxUtil::CErr) << n;
        EXPECT_FALSE(l.IsOpen());
    }
    RecipientList closed = RecipientList::FromEnvelope(single);
    EXPECT_THROW(closed.GetSeed(), HxUtil::CErr);
}

TEST_F(RecipientListTest, CopiesListGroupedRecipientsFirstAndStructuresRoundTrip) {
    RecipientList list;
    list.Insert(Entity("carol")); // no group
    size_t b = list.Insert(Entity("bob")).first, a = list.Insert(Entity("alice")).first;
    list.SetPermissions(a, Code(211));  // first group
    list.SetPermissions(b, Code(0x03)); // second group
    list.SetPermissions(a, Code(211));
    RecipientList copy(list);
    ASSERT_EQ(copy.size(), 3u);
    // alice (group 1), bob (group 2), carol (none)
    EXPECT_TRUE(copy.at(0).GetCertID() == list.at(a).GetCertID());
    EXPECT_TRUE(copy.at(1).GetCertID() == list.at(b).GetCertID());
    EXPECT_FALSE(copy.at(2).HasPermissions());

    HxCabStructure::Builder builder;
    CHxCab cab = CHxCab::Adopt(HxCabStructure::TakeCabinet(copy.ToStructure(builder)));
    EXPECT_EQ(cab.NumKeys(), 3); // the ungrouped recipients' map first, then one per group
    EXPECT_FALSE(cab.GetCab("0").HasKey("permissions"));
    EXPECT_TRUE(cab.GetCab("1").GetCab("permissions").GetBool("allowAll", false));
    HxCabStructure::Parser parser(&cab);
    StructureParser::CSequence seq;
    StructureParser::CMap map;
    parser.ParseSequence(seq);
    parser.ParseMap(map);
    RecipientList back = RecipientList::FromStructure(seq, map);
    ASSERT_EQ(back.size(), 3u);
    size_t grouped = 0;
    for (size_t k = 0; k < back.size(); ++k)
        if (back.at(k).HasPermissions()) ++grouped;
    EXPECT_EQ(grouped, 3u); // a group without "permissions" gives every permission
    cab.Release();

    CHxCab empty;
    HxCabStructure::Parser none(&empty);
    StructureParser::CSequence s2;
    StructureParser::CMap m2;
    none.ParseSequence(s2);
    none.ParseMap(m2);
    EXPECT_THROW(RecipientList::FromStructure(s2, m2), general_error);
}

// A recipient's entity is a directory search result: its names fall back to its certificates,
// and its certificate is the one it names, else the first that passes the encryption tests,
// else the first (the self-signed recipients above are authorities, which those tests refuse).
TEST_F(RecipientListTest, EntitiesAreSearchResultsWithTheNamedCertificateFirst) {
    auto fixture = [](const char* name) {
        return Blob(sigtest::ReadFile((std::filesystem::path(__FILE__).parent_path() /
                                       "../../../src/Tests/Scripting/testdata" / name)
                                          .string()));
    };
    const HxUtil::CMemBlob nocn = fixture("nocn.cer"), expired = fixture("expired.cer"),
                           signer = fixture("signer.cer");
    auto entity = [&](std::vector<HxUtil::CMemBlob> certs, const HxUtil::CMemBlob* named) {
        CHxCab cab, list;
        for (int32_t i = 0; i < static_cast<int32_t>(certs.size()); ++i)
            list.PutBinary(i, certs[static_cast<size_t>(i)]);
        cab.PutCab("certificates", list.Handover());
        if (named) cab.PutBinary("defaultEncryptCert", *named);
        cab.PutText("firstName", CHxText("Ann", TextEncoding::Viewer8Bit).Text());
        cab.PutText("title", CHxText("Dr", TextEncoding::Viewer8Bit).Text());
        HxCabStructure::Parser parser(&cab);
        StructureParser::CMap map;
        parser.ParseMap(map);
        return UserEntity::FromMap(map);
    };
    auto der = [](const UserEntity& e) { return Str(e.GetCertificate().getEncoded()); };

    // Expired, then usable: the second; "Script Signer" is an authority.
    const UserEntity chosen = entity({expired, nocn}, nullptr);
    EXPECT_EQ(sigtest::Utf8(CHxText(chosen.FullName().GetText())), "Expired Recipient");
    EXPECT_TRUE(der(chosen) == Str(nocn));
    EXPECT_TRUE(der(entity({nocn}, &expired)) == Str(expired)); // named: used as it is
    const UserEntity none = entity({expired, signer}, nullptr);
    EXPECT_TRUE(none.HasCertificate());
    EXPECT_TRUE(der(none) == Str(expired));
    HxCabStructure::Builder builder;
    CHxCab back = CHxCab::Adopt(HxCabStructure::TakeCabinet(chosen.ToMap(builder)));
    EXPECT_TRUE(back.HasKey("firstName"));
    EXPECT_FALSE(back.HasKey("title"));
    CHxCab certs = back.GetCab("certificates");
    EXPECT_EQ(certs.NumKeys(), 2);
    back.Release();
}

} // namespace
