// The signing request with each of its options, the answer, and the algorithm URIs.
#include "RCSoapTestSupport.h"

#include <RC/Sign.h>

#include <HxCrypt/Algorithms/OIDRows.h>

namespace {

using namespace rctest;

class SignTest : public SoapTest {
protected:
    // Builds a complete request in which only the options and the predict flag vary, and returns
    // its XML. The options are passed on as a begin and end pointer, so an empty vector gives an
    // empty range.
    std::string WriteWith(std::vector<RC::AnyType> options, bool predict = false) {
        dsig__KeyInfoType generated;
        // KeyName only points at this string, so name has to live until the request has been
        // written at the end of the function.
        std::string name = "key-1";
        generated.KeyName = &name;
        RC::KeyInfo key(ctx, &generated);
        RC::SignRequest request(ctx, "", RC::NameIdentifier(ctx, "alice", "", ""), &key,
                                options.data(), options.data() + options.size(),
                                RC::DigestMethod(ctx, RC::DigestMethodURI(HxCrypt::COID(HxCrypt::OIDRow::kSha256)), ""),
                                Blob("\x0a\x0b"), RC::SignatureType(RC::SignatureTypeURI(2)), predict);
        return Write(request.ToSoap(), "tqrv:SignRequest");
    }
};

TEST_F(SignTest, RequestWithEachOption) {
    const std::string in = "/tqrv:SignRequest/tqrv:OptionalInputs/";
    // With no options the OptionalInputs element must be missing altogether, not present and
    // empty. The name() rows check the order of the children as well as their presence.
    std::string plain = WriteWith({});
    EXPECT_EQ(JudgeXml(plain, {{"/tqrv:SignRequest/@RequestID", ""},
                               {"name(/tqrv:SignRequest/*[1])", "tqrv:UserID"},
                               {"name(/tqrv:SignRequest/*[2])", "tqrv:CredentialIdentifier"},
                               {"/tqrv:SignRequest/tqrv:OptionalInputs", "!absent"},
                               {"/tqrv:SignRequest/tqrv:DigestMethod/@Algorithm", "http://www.w3.org/2001/04/xmlenc#sha256"},
                               {"/tqrv:SignRequest/tqrv:DigestValue", "b64:0a0b"},
                               {"/tqrv:SignRequest/tqrv:SignatureType/@Type", "urn:ietf:rfc:3369"},
                               {"/tqrv:SignRequest/tqrv:PredictSize", "false"}}),
              "")
        << plain;

    RC::AnyType metadata(ctx), stamp(ctx), revocation(ctx), properties(ctx);
    // The empty second text stands for a value not given: the rows below expect no DataMetadata
    // element for it.
    metadata.SetSigMetadata(RC::SigMetadata(ctx, "Tarvix", "", "doc"));
    stamp.SetTimestamp(RC::Timestamp(ctx, true, "urn:ietf:rfc:3161"));
    revocation.SetAddRevocationInfo(RC::AddRevocationInfo(ctx, "OCSP"));
    // The value is the single byte 'r', which is 0x72 and appears below as "b64:72".
    RC::Property signedOne(ctx, "p1", RC::AnyType(ctx, RC::RevocationInfo(ctx, Blob("r"))));
    // Properties takes two pointer ranges, signed and then unsigned. The address of one object and
    // the address plus one form a range of one element, and the two nulls an empty range, for
    // which no UnsignedProperties element may appear.
    properties.SetProperties(RC::Properties(ctx, &signedOne, &signedOne + 1, nullptr, nullptr));
    // The children follow the order of this vector, so the rows can expect SigMetadata first and
    // RevocationInfo fifth.
    std::string xml = WriteWith({metadata, stamp, revocation, properties,
                                 RC::AnyType(ctx, RC::RevocationInfo(ctx, Blob("\x01\x02")))}, true);
    EXPECT_EQ(JudgeXml(xml, {{in + "tqrv:SigMetadata/tqrv:UserAgent", "Tarvix"},
                             {in + "tqrv:SigMetadata/tqrv:DataMetadata", "!absent"},
                             {in + "tqrv:SigMetadata/tqrv:DocumentMetadata", "doc"},
                             {in + "tqrv:Timestamp/@Add", "true"},
                             {in + "tqrv:Timestamp/@Type", "urn:ietf:rfc:3161"},
                             {in + "tqrv:AddRevocationInfo/@Type", "OCSP"},
                             {in + "dss:Properties/dss:SignedProperties/dss:Property/dss:Identifier", "p1"},
                             {in + "dss:Properties/dss:SignedProperties/dss:Property/dss:Value/tqrv:RevocationInfo", "b64:72"},
                             {in + "dss:Properties/dss:UnsignedProperties", "!absent"},
                             {in + "tqrv:RevocationInfo", "b64:0102"},
                             {"name(" + in + "*[1])", "tqrv:SigMetadata"},
                             {"name(" + in + "*[5])", "tqrv:RevocationInfo"},
                             {"/tqrv:SignRequest/tqrv:PredictSize", "true"}}),
              "")
        << xml;

    RC::AnyType noType(ctx);
    // An empty type is accepted here and has to be reported when the request is built or written,
    // since only WriteWith runs inside the macro. The two spaces at the end of the expected
    // message are part of the comparison.
    noType.SetTimestamp(RC::Timestamp(ctx, false, ""));
    EXPECT_SOAP_ERROR(WriteWith({noType}), "Timestamp:Type  ");
}

TEST_F(SignTest, AnswerAndItsDefaults) {
    // A default answer has no SOAP value behind it, and its getters must still work: -1 stands for
    // no size, and the signature is empty.
    RC::SignResponse none;
    EXPECT_FALSE(none.IsSizePrediction());
    EXPECT_EQ(none.GetSigSize(), -1);
    EXPECT_EQ(none.GetSignature().Size(), 0u);
    _tqrv__SignResponse value;
    // The answer leaves out the request ID and the signature size, so the checks below cover the
    // defaults of a parsed answer too.
    Read("<tqrv:SignResponse xmlns:tqrv=\"urn:orvane:names:tarvix:tqrv\" xmlns:dss=\"urn:oasis:names:tc:dss:1.0:core:schema\">"
         "<tqrv:SignatureType Type=\"urn:ietf:rfc:3369\"/><tqrv:SizePrediction>false</tqrv:SizePrediction>"
         "<tqrv:Signature>AQID</tqrv:Signature></tqrv:SignResponse>",
         "tqrv:SignResponse", &value);
    RC::SignResponse answer(ctx, &value);
    // The checks run on the copy, so they prove that the copy constructor carries the fields over.
    // The Base64 text AQID decodes to the bytes 01 02 03.
    RC::SignResponse copy(answer);
    EXPECT_EQ(copy.GetSignatureType(), RC::RCString("urn:ietf:rfc:3369"));
    EXPECT_TRUE(copy.GetRequestID().IsEmpty());
    EXPECT_EQ(copy.GetSigSize(), -1);
    EXPECT_EQ(Hex(copy.GetSignature()), "010203");
}

TEST_F(SignTest, AlgorithmURIs) {
    EXPECT_EQ(RC::DigestMethodURI(HxCrypt::COID(HxCrypt::OIDRow::kSha1)), RC::RCString("http://www.w3.org/2000/09/xmldsig#sha1"));
    // An algorithm without a URI raises an exception instead of returning an empty text.
    EXPECT_SIMPLE(RC::DigestMethodURI(HxCrypt::COID(HxCrypt::OIDRow::kMd5)), 0x30000180);
    EXPECT_EQ(RC::SignatureTypeURI(0), RC::RCString("urn:ietf:rfc:3447"));
    // Type 3 is accepted but has no URI, so the result is empty, while 4 lies outside the accepted
    // values and throws. A caller has to be ready for both.
    EXPECT_TRUE(RC::SignatureTypeURI(3).IsEmpty());
    EXPECT_SIMPLE(RC::SignatureTypeURI(4), 0x30000181);
}

} // namespace
