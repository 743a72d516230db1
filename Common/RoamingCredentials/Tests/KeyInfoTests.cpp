// Key information: from real certificates (checked against python3-cryptography and
// asn1crypto), written and judged by lxml, read back, and the edge cases of its parts.
#include "RCSoapTestSupport.h"

#include <RC/KeyInfo.h>

namespace {

using namespace rctest;

constexpr const char* kDsig = "xmlns:dsig=\"http://www.w3.org/2000/09/xmldsig#\"";

class KeyInfoTest : public SoapTest {
protected:
    HxCrypt::CCert Cert(const std::string& pem) { return HxCrypt::CCert(Blob(testtools::ReadFile(pem))); }
    std::string MakeCert(const std::string& name, const std::string& keyArgs,
                         const std::string& extra = "") {
        std::string pem = dir / (name + ".pem");
        Sh("openssl req -x509 -nodes -days 2 -subj '/CN=" + name + "/O=Roaming Test' " + keyArgs +
           " -keyout " + (dir / (name + ".key")) + " -out " + pem + " " + extra + " 2>/dev/null");
        return pem;
    }
    template <class T> T Parse(const std::string& body, const char* name) {
        T value;
        Read(std::string("<") + name + " " + kDsig + ">" + body + "</" + name + ">", name, &value);
        return value;
    }
    Scratch dir;
};

TEST_F(KeyInfoTest, FromRSACertificatesMatchesIndependentReaders) {
    for (bool withSKI : {true, false}) {
        SCOPED_TRACE(withSKI);
        std::string pem = MakeCert(withSKI ? "ski" : "noski", "-newkey rsa:2048",
                                   withSKI ? "" : "-addext subjectKeyIdentifier=none");
        auto expected = CertInfo(pem);
        HxCrypt::CCert cert = Cert(pem);
        RC::KeyInfo info(ctx, cert);
        std::string xml = Write(info.ToSoap(), "dsig:KeyInfo");
        std::vector<XPathRow> rows = {
            {"/dsig:KeyInfo/dsig:KeyValue/dsig:RSAKeyValue/dsig:Modulus", Base64Hex(expected["modulus"])},
            {"/dsig:KeyInfo/dsig:KeyValue/dsig:RSAKeyValue/dsig:Exponent", Base64Hex(expected["exponent"])},
            {"/dsig:KeyInfo/dsig:X509Data/dsig:X509Certificate", Base64Hex(expected["der"])},
            {"/dsig:KeyInfo/dsig:X509Data/dsig:X509SubjectName",
             std::string(HxUtil::ToString(cert.getSubject().toString()).c_str())},
            {"/dsig:KeyInfo/dsig:KeyName", "!absent"},
            {"/dsig:KeyInfo/dsig:KeyValue/dsig:DSAKeyValue", "!absent"},
            {"count(/dsig:KeyInfo/dsig:X509Data/*)", withSKI ? "3" : "2"},
        };
        if (withSKI) rows.push_back({"/dsig:KeyInfo/dsig:X509Data/dsig:X509SKI", Base64Hex(expected["ski"])});
        else rows.push_back({"/dsig:KeyInfo/dsig:X509Data/dsig:X509SKI", "!absent"});
        EXPECT_EQ(JudgeXml(xml, rows), "") << xml;
        EXPECT_NE(HxUtil::ToString(cert.getSubject().toString()).find("Roaming Test"), std::string::npos);
        EXPECT_EQ(expected["ski"] == "none", !withSKI);
    }
}

TEST_F(KeyInfoTest, OtherKeyAlgorithmsRefused) {
    std::string params = dir / "dsa.params";
    Sh("openssl dsaparam -out " + params + " 2048 2>/dev/null");
    EXPECT_SIMPLE(RC::KeyInfo(ctx, Cert(MakeCert("dsa", "-newkey dsa:" + params))), 0x1000000C);
    EXPECT_SIMPLE(RC::KeyInfo(ctx, Cert(MakeCert("ec", "-newkey ec -pkeyopt ec_paramgen_curve:P-256"))),
                  0x22000005);
}

TEST_F(KeyInfoTest, CopyOutlivesSourceAndWritesTheSame) {
    HxCrypt::CCert cert = Cert(MakeCert("copy", "-newkey rsa:1024"));
    auto source = std::make_unique<RC::KeyInfo>(ctx, cert);
    std::string before = Write(source->ToSoap(), "dsig:KeyInfo");
    RC::KeyInfo copy(*source);
    RC::KeyInfo assigned;
    assigned = *source;
    source.reset();
    EXPECT_EQ(Write(copy.ToSoap(), "dsig:KeyInfo"), before);
    EXPECT_EQ(Write(assigned.ToSoap(), "dsig:KeyInfo"), before);

    RC::KeyInfo empty;
    RC::KeyInfo emptyCopy(empty);
    emptyCopy = empty;
    EXPECT_NO_THROW(empty.Validate());
    EXPECT_SIMPLE(empty.ToSoap(), 0x10000006);
}

TEST_F(KeyInfoTest, ReadsWhatLxmlWroteAndKeepsSerialCharacters) {
    auto info = Parse<dsig__KeyInfoType>(
        "<dsig:KeyName>key-1</dsig:KeyName>"
        "<dsig:KeyValue><dsig:RSAKeyValue><dsig:Modulus>AQID</dsig:Modulus>"
        "<dsig:Exponent>AQAB</dsig:Exponent></dsig:RSAKeyValue></dsig:KeyValue>"
        "<dsig:X509Data><dsig:X509IssuerSerial><dsig:X509IssuerName>CN=CA</dsig:X509IssuerName>"
        "<dsig:X509SerialNumber>000123</dsig:X509SerialNumber></dsig:X509IssuerSerial>"
        "</dsig:X509Data>", "dsig:KeyInfo");
    RC::KeyInfo key(ctx, &info);
    EXPECT_TRUE(HxUtil::EqualCString(key.GetKeyName(), "key-1"));
    EXPECT_EQ(Hex(key.GetKeyValue()->GetRSAKeyValue()->GetModulus()), "010203");
    EXPECT_EQ(Hex(key.GetKeyValue()->GetRSAKeyValue()->GetExponent()), "010001");
    EXPECT_EQ(Str(key.GetX509Data()->GetIssuerSerial()->GetSerialNumber()), "000123");
    std::string xml = Write(key.ToSoap(), "dsig:KeyInfo");
    EXPECT_EQ(JudgeXml(xml, {{"/dsig:KeyInfo/dsig:KeyName", "key-1"},
                             {"//dsig:X509SerialNumber", "000123"},
                             {"//dsig:X509IssuerName", "CN=CA"},
                             {"name(/dsig:KeyInfo/*[2])", "dsig:KeyValue"},
                             {"name(/dsig:KeyInfo/*[3])", "dsig:X509Data"}}),
              "")
        << xml;
}

TEST_F(KeyInfoTest, PartsRefusedWithTheirTexts) {
    struct Row {
        const char* body;
        const char* element;
        const char* message;
    };
    const Row rows[] = {
        {"<dsig:RSAKeyValue><dsig:Modulus>AQ==</dsig:Modulus><dsig:Exponent>AQ==</dsig:Exponent>"
         "</dsig:RSAKeyValue><dsig:DSAKeyValue><dsig:Y>AQ==</dsig:Y></dsig:DSAKeyValue>",
         "dsig:KeyValue", "KeyValueType  "},
        {"", "dsig:KeyValue", "KeyValueType  "},
        {"<dsig:RSAKeyValue><dsig:Modulus></dsig:Modulus><dsig:Exponent>AQ==</dsig:Exponent>"
         "</dsig:RSAKeyValue>",
         "dsig:KeyValue", "RSAKeyValueType:Modulus RSAKeyValueType:Exponent "},
        {"<dsig:DSAKeyValue><dsig:P>AQ==</dsig:P></dsig:DSAKeyValue>", "dsig:KeyValue",
         "DSAKeyValueType:Y  "},
        {"", "dsig:X509Data", "X509DataType  "},
        {"<dsig:X509IssuerSerial><dsig:X509IssuerName>CN=A</dsig:X509IssuerName>"
         "<dsig:X509SerialNumber></dsig:X509SerialNumber></dsig:X509IssuerSerial>",
         "dsig:X509Data", "X509IssuerSerialType:X509IssuerName X509IssuerSerialType:X509SerialNumber "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        if (std::string(row.element) == "dsig:KeyValue") {
            auto value = Parse<dsig__KeyValueType>(row.body, row.element);
            EXPECT_SOAP_ERROR(RC::KeyValue(ctx, &value), row.message);
        } else {
            auto value = Parse<dsig__X509DataType>(row.body, row.element);
            EXPECT_SOAP_ERROR(RC::X509Data(ctx, &value), row.message);
        }
    }
    EXPECT_SOAP_ERROR(RC::KeyValue(ctx, static_cast<const dsig__KeyValueType*>(nullptr)), "KeyValueType  ");
    EXPECT_SIMPLE(RC::RSAKeyValue(nullptr, static_cast<const dsig__RSAKeyValueType*>(nullptr)), 0x10000007);
}

TEST_F(KeyInfoTest, OnlyTheFirstX509ItemCounts) {
    dsig__X509DataType value;
    __dsig__X509DataType_sequence items[2];
    std::string first = "CN=First", second = "CN=Second";
    items[0].X509SubjectName = &first;
    items[1].X509SubjectName = &second;
    value.__size_X509DataType_sequence = 2;
    value.__X509DataType_sequence = items;
    RC::X509Data data(ctx, &value);
    EXPECT_TRUE(HxUtil::EqualCString(data.GetSubjectName(), "CN=First"));
    std::string xml = Write(data.ToSoap(), "dsig:X509Data");
    EXPECT_EQ(JudgeXml(xml, {{"count(/dsig:X509Data/dsig:X509SubjectName)", "1"},
                             {"/dsig:X509Data/dsig:X509SubjectName", "CN=First"}}),
              "")
        << xml;
    value.__size_X509DataType_sequence = 0;
    EXPECT_SOAP_ERROR(RC::X509Data(ctx, &value), "X509DataType  ");
}

TEST_F(KeyInfoTest, DSAValueWritesElementsInSchemaOrder) {
    auto value = Parse<dsig__DSAKeyValueType>(
        "<dsig:G>Bw==</dsig:G><dsig:Y>AQ==</dsig:Y><dsig:J>CA==</dsig:J><dsig:P>Ag==</dsig:P>"
        "<dsig:Q>Aw==</dsig:Q><dsig:Seed>BA==</dsig:Seed><dsig:PgenCounter>BQ==</dsig:PgenCounter>",
        "dsig:DSAKeyValue");
    RC::DSAKeyValue dsa(ctx, &value);
    std::string xml = Write(dsa.ToSoap(), "dsig:DSAKeyValue");
    EXPECT_EQ(JudgeXml(xml, {{"name(/*/*[1])", "dsig:G"}, {"name(/*/*[2])", "dsig:Y"},
                             {"name(/*/*[3])", "dsig:J"}, {"name(/*/*[4])", "dsig:P"},
                             {"name(/*/*[5])", "dsig:Q"}, {"name(/*/*[6])", "dsig:Seed"},
                             {"name(/*/*[7])", "dsig:PgenCounter"}, {"/*/dsig:J", "b64:08"},
                             {"/*/dsig:PgenCounter", "b64:05"}}),
              "")
        << xml;
}

} // namespace
