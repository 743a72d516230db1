// Data signatures through the signature plug-in's callbacks: a caller's bytes signed in kinds
// 1, 2 and 4 and checked by openssl (kind 4 cms -verify -binary -content, kind 2 the CMS
// content against the data's SHA-1, kind 1 the bare RSA value that was inside the OCTET
// STRING), then validated back with the signer named from its certificate; a check procedure
// answering 0 gives "status" 2.
#include "TelvorTestSupport.h"

#include "HostTestViewer.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvSupportHFT.h>

#include <optional>

namespace {

using namespace sigtest;

// Takes data_ through signing and back: Sign calls CSign_BeginDataSig and CSign_EndDataSig, and
// Validate gives the resulting value to CSign_ValidateDataSig. Both start from the parameters of
// Block and add their own pointers. Begin creates an object and delivers the signer's certificate;
// the end uses that object up and delivers the value. The tests compare the answers and check the
// value with openssl as well, so that signing and validating cannot merely agree with each other.
class DataSig : public RegisteredHandlerTest {
protected:
    void SetUp() override {
        RegisteredHandlerTest::SetUp();
        doc_ = Open(Copy("form.pdf", "doc.pdf"));
        data_ = "The data a caller signs, not a document range.\n";
        // Each round doubles the text, which gives 64 copies of the line.
        for (int i = 0; i < 6; ++i)
            data_ += data_;
    }
    // If the begin does not answer 1, end stays 0 and both strings stay empty.
    struct Made {
        int32_t begin = 0, end = 0;
        std::string value, signer;
    };
    Made Sign(int32_t kind) {
        Made m;
        CHxCab certs, props, third;
        // The cabinets must exist before the call, since it fills them through the plain handles
        // put into the parameters.
        certs.EnsureCab();
        props.EnsureCab();
        third.EnsureCab();
        TarvText error = nullptr;
        TarvTelvorDataSigParams p = Block(kind);
        p.outCertificates = certs.Cab();
        p.outProperties = props.Cab();
        p.outThird = third.Cab();
        p.errorText = &error;
        void* object = nullptr;
        m.begin = CSign_BeginDataSig(&p, &object);
        // Without a begun object there is nothing to end, so the end must not be called.
        if (m.begin != 1) return m;
        HxUtil::CMemBlob signer = certs.GetBinary("0");
        m.signer.assign(reinterpret_cast<const char*>(signer.Data()), signer.Size());
        TarvTelvorDataSigOutput o{};
        o.size = sizeof o;
        o.data = reinterpret_cast<const uint8_t*>(data_.data());
        o.length = static_cast<uint32_t>(data_.size());
        m.end = CSign_EndDataSig(object, &o);
        // The value is copied before the next statement frees the memory it lies in.
        m.value.assign(reinterpret_cast<const char*>(o.value), o.valueLength);
        // The end returns memory that the caller must give back, and it goes to the host's own
        // free routine, not to delete or free.
        HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(o.value);
        return m;
    }
    struct Checked {
        int32_t answer = 0, status = 0, digest = 0;
        std::string name; // the signer's name in the signature information
    };
    Checked Validate(int32_t kind, const std::string& value, const std::string& data,
                     TarvBool32 (*check)(void*) = nullptr) {
        // The parameters only point to value, data and the certificate cabinet, so these must stay
        // alive until the callback has returned.
        Checked c;
        CHxCab certs, results;
        // The certificate goes under the key "0", the same one under which Sign finds it after the
        // begin.
        certs.PutBinary("0", handler->signerDer.data(),
                        static_cast<int32_t>(handler->signerDer.size()));
        results.EnsureCab();
        TarvTelvorDataSigParams p = Block(kind);
        p.certificates = certs.Cab();
        p.data = reinterpret_cast<const uint8_t*>(data.data());
        p.dataLength = static_cast<uint32_t>(data.size());
        p.value = reinterpret_cast<const uint8_t*>(value.data());
        p.valueLength = static_cast<uint32_t>(value.size());
        p.check = check;
        c.answer = CSign_ValidateDataSig(&p, results.Cab());
        // The default -1 keeps a missing entry apart from a real status 0.
        c.status = results.GetInt("status", -1);
        c.digest = results.GetInt("digest", -1);
        if (results.HasKey("name")) c.name = Utf8(results.GetText("name"));
        return c;
    }
    // The block's fields both callbacks read.
    TarvTelvorDataSigParams Block(int32_t kind) {
        // Everything not set here is zero, so each caller adds only the fields its callback needs.
        // The digest algorithm is SHA256 for every kind, although kinds 1 and 2 are checked
        // against SHA-1 below.
        TarvTelvorDataSigParams p{};
        p.size = sizeof p;
        p.document = doc_.Doc();
        p.handlerAtom = atom_;
        p.digestAlgorithm = kTarvDigestSHA256;
        p.kind = kind;
        return p;
    }
    CPDDoc doc_;
    std::string data_;
};

TEST_F(DataSig, EachKindIsAcceptedByOpensslAndValidatesBack) {
    WriteFile(Path("data.bin"), data_);
    const std::string root = Quote((DataDir() / "root.pem").string());
    for (int32_t kind : {4, 2, 1}) {
        SCOPED_TRACE(kind);
        Made m = Sign(kind);
        ASSERT_EQ(m.begin, 1);
        EXPECT_EQ(m.end, 1);
        EXPECT_TRUE(m.signer == handler->signerDer);
        WriteFile(Path("value.der"), m.value);
        // Kind 4 does not contain the data, so openssl gets it through -content. Kind 2 carries
        // its content, the 20 bytes of the SHA-1, which openssl writes out for the comparison.
        if (kind == 4) {
            RunResult v = Shell("openssl cms -verify -binary -inform DER -in " +
                                Quote(Path("value.der")) + " -content " + Quote(Path("data.bin")) +
                                " -CAfile " + root + " -purpose any -out /dev/null");
            EXPECT_EQ(v.status, 0) << v.out;
        } else if (kind == 2) {
            RunResult v =
                Shell("openssl cms -verify -inform DER -in " + Quote(Path("value.der")) +
                      " -CAfile " + root + " -purpose any -out " + Quote(Path("content.bin")));
            EXPECT_EQ(v.status, 0) << v.out;
            EXPECT_TRUE(ReadFile(Path("content.bin")) == Digest(data_, "SHA1"));
        } else {
            // The bare RSA value: no OCTET STRING left around it.
            EXPECT_EQ(m.value.size(), 256u);
            // openssl dgst takes a public key and no certificate, so the key is extracted first.
            RunResult pub = Shell("openssl x509 -in " + Quote((DataDir() / "signer.pem").string()) +
                                  " -pubkey -noout > " + Quote(Path("pub.pem")));
            ASSERT_EQ(pub.status, 0) << pub.out;
            RunResult v =
                Shell("openssl dgst -sha1 -verify " + Quote(Path("pub.pem")) + " -signature " +
                      Quote(Path("value.der")) + " " + Quote(Path("data.bin")));
            EXPECT_EQ(v.status, 0) << v.out;
        }
        Checked good = Validate(kind, m.value, data_);
        EXPECT_EQ(good.answer, 1);
        EXPECT_EQ(good.digest, kSigValTrue);
        EXPECT_EQ(good.name, "Alice Signer"); // from the signer's certificate
        std::string changed = data_;
        // One flipped bit, with the length unchanged.
        changed[10] ^= 1;
        Checked bad = Validate(kind, m.value, changed);
        // The answer 1 only says that the validation ran; the verdict on the data is in digest and
        // status.
        EXPECT_EQ(bad.answer, 1);
        EXPECT_EQ(bad.digest, kSigValFalse);
        EXPECT_NE(bad.status, good.status);
        EXPECT_EQ(bad.status, 2); // changed data read invalid, whatever the signer's identity
    }
}

TEST_F(DataSig, ACheckAnsweringZeroGivesStatusTwo) {
    Made m = Sign(4);
    ASSERT_EQ(m.end, 1);
    // Value and data are correct, so only the check procedure can cause the status 2; the run with
    // 1 below confirms it.
    Checked c = Validate(4, m.value, data_, [](void*) -> TarvBool32 { return 0; });
    EXPECT_EQ(c.answer, 1);
    EXPECT_EQ(c.status, 2);
    Checked ok = Validate(4, m.value, data_, [](void*) -> TarvBool32 { return 1; });
    EXPECT_NE(ok.status, 2);
}

TEST_F(DataSig, TheStandInsDataSigningRun) {
    WriteFile(Path("data.bin"), data_);
    // Begin and end run inside this one call, and the value has to pass the same openssl check as
    // the one from Sign.
    tarv::host::sig::DataSignOutcome out =
        tarv::host::sig::SignDataWith(*handler->rec.telvor, doc_.Doc(), 4, data_, false);
    EXPECT_EQ(out.begin, 1);
    EXPECT_EQ(out.end, 1);
    WriteFile(Path("value.der"), out.value);
    RunResult v = Shell("openssl cms -verify -binary -inform DER -in " + Quote(Path("value.der")) +
                        " -content " + Quote(Path("data.bin")) + " -CAfile " +
                        Quote((DataDir() / "root.pem").string()) + " -purpose any -out /dev/null");
    EXPECT_EQ(v.status, 0) << v.out;
    // A handler failing to sign: the reason comes back with the end's answer.
    handler->opt.signResult = -3;
    out = tarv::host::sig::SignDataWith(*handler->rec.telvor, doc_.Doc(), 4, data_, false);
    // The begin succeeded here; the failure shows only in the end's answer, and the text joins a
    // general sentence with the handler's own reason.
    EXPECT_EQ(out.end, -2);
    EXPECT_EQ(out.errorText, "The document could not be signed.: test handler failure -3");
    // A handler declining to take the signing up: its answer, no object.
    handler->opt.beginResult = 0;
    // signResult is still -3, but signing is never reached: the handler has already declined at
    // the begin, and end stays 0.
    out = tarv::host::sig::SignDataWith(*handler->rec.telvor, doc_.Doc(), 4, data_, false);
    EXPECT_EQ(out.begin, 0);
    EXPECT_EQ(out.end, 0);
}

TEST_F(DataSig, MissingArgumentsAndAnEndWithoutOutput) {
    TarvTelvorDataSigParams p{};
    // Not null at the start, so the calls get an object slot that already holds something.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CSign_BeginDataSig(nullptr, &object), -1);
    EXPECT_EQ(CSign_BeginDataSig(&p, &object), -1); // no certificates cabinet, no error slot
    EXPECT_EQ(CSign_EndDataSig(nullptr, nullptr), -1);
    // Validating without parameters answers -2, where the begin and the end answer -1.
    EXPECT_EQ(CSign_ValidateDataSig(nullptr, nullptr), -2);
    // An unknown handler: -2 with the reason in the block.
    CHxCab certs;
    certs.EnsureCab();
    TarvText error = nullptr;
    p.size = sizeof p;
    p.document = doc_.Doc();
    p.handlerAtom = kTarvNullAtom;
    p.kind = 4;
    p.outCertificates = certs.Cab();
    p.errorText = &error;
    EXPECT_EQ(CSign_BeginDataSig(&p, &object), -2);
    // Asserted, because the next line takes the text over.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(Utf8(CHxText::Adopt(error)),
              "The document could not be signed.: A parameter is not valid.");
    // The end without output signs nothing and frees the object (the leak checker sees it).
    p.handlerAtom = atom_;
    // Only the handler atom differs from the refused call, so the null atom was the parameter that
    // was not valid.
    ASSERT_EQ(CSign_BeginDataSig(&p, &object), 1);
    EXPECT_EQ(CSign_EndDataSig(object, nullptr), 0);
    // The end has used up the object even though it signed nothing, so a new begin is needed.
    ASSERT_EQ(CSign_BeginDataSig(&p, &object), 1);
    // A zeroed output block, with size 0, is treated like no output at all.
    TarvTelvorDataSigOutput empty{};
    EXPECT_EQ(CSign_EndDataSig(object, &empty), 0);
}

} // namespace
