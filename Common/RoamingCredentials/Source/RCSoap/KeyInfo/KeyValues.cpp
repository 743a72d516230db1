// RSA and DSA key values and the key value that holds one of them.
#include "RC/KeyInfo.h"

#include "RC/SoapErrors.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Tag.h>
#include <HxCrypt/Algorithms/OIDRows.h>

namespace RC {

namespace {
// Converts RSA and DSA key values between gSOAP structures and message objects, and can also read
// an RSA key from its encoded form. The data sits in an Impl object reached through d().
// Constructors that are given data check it with Validate, and ToSoap checks again before it
// refills the structure inside the Impl and returns its address. KeyValue wraps either an RSA or a
// DSA value and passes the conversion on to it.
constexpr const char* kFile = "KeyInfo";
} // namespace

RSAKeyValueImpl::RSAKeyValueImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 51);
}

RSAKeyValue::RSAKeyValue(soap* context, const dsig__RSAKeyValueType* value)
    : MessageValue(HxUtil::HostNew<RSAKeyValueImpl>(context)) {
    // A null structure gives an empty value without an error here; ToSoap refuses it later because
    // Validate runs there too.
    if (!value) return;
    d().modulus = BytesOf(&value->Modulus);
    d().exponent = BytesOf(&value->Exponent);
    Validate();
}

// Unpacks a SubjectPublicKeyInfo: an outer sequence with the algorithm and a bit string, whose
// content is a second sequence with the modulus and then the exponent. The reads must keep this
// order.
RSAKeyValue::RSAKeyValue(soap* context, const HxUtil::IConstMem& subjectPublicKeyInfo)
    : MessageValue(HxUtil::HostNew<RSAKeyValueImpl>(context)) {
    BER::CDecoder spki(subjectPublicKeyInfo);
    spki.beginConstructed(BER::kUniversal, BER::kTagSequence);
    // Skipped without a check of the algorithm, so the caller must already know this is an RSA
    // key, as KeyValue does from the OID.
    spki.readEncoded(); // the algorithm identifier
    HxUtil::CMemBlob bits = spki.readBitString().bytes();
    BER::CDecoder key(bits);
    key.beginConstructed(BER::kUniversal, BER::kTagSequence);
    d().modulus = key.readUnsignedIntegerBytes();
    d().exponent = key.readUnsignedIntegerBytes();
    Validate();
}

void RSAKeyValue::Validate() const {
    // Both parts are required, and the error names both whichever is missing.
    if (d().modulus.Size() == 0 || d().exponent.Size() == 0)
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "RSAKeyValueType:Modulus",
                                "RSAKeyValueType:Exponent", kFile, 149);
}

dsig__RSAKeyValueType* RSAKeyValue::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 132);
    Validate();
    soap* c = d().soapContext;
    // Resetting first makes repeated calls start from a clean structure. The result points into
    // this value's Impl and must not outlive it, while the base64 bytes belong to the context.
    d().soapValue.soap_default(c);
    FillBase64(c, d().soapValue.Modulus, d().modulus);
    FillBase64(c, d().soapValue.Exponent, d().exponent);
    return &d().soapValue;
}

DSAKeyValueImpl::DSAKeyValueImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 165);
}

DSAKeyValue::DSAKeyValue(soap* context, const dsig__DSAKeyValueType* value)
    : MessageValue(HxUtil::HostNew<DSAKeyValueImpl>(context)) {
    if (!value) return;
    DSAKeyValueImpl& f = d();
    if (value->G) f.g = BytesOf(value->G);
    f.y = BytesOf(&value->Y);
    if (value->J) f.j = BytesOf(value->J);
    f.p = BytesOf(&value->P);
    f.q = BytesOf(&value->Q);
    f.seed = BytesOf(&value->Seed);
    f.pgenCounter = BytesOf(&value->PgenCounter);
    Validate();
}

DSAKeyValue::DSAKeyValue(soap* context, const HxUtil::IConstMem&)
    : MessageValue(HxUtil::HostNew<DSAKeyValueImpl>(context)) {
    throw HxUtil::SimpleException(0x1000000C, kFile, 208);
}

void DSAKeyValue::Validate() const {
    // Y is the only required part; the other parameters may be empty.
    if (d().y.Size() == 0)
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "DSAKeyValueType:Y", kFile, 277);
}

dsig__DSAKeyValueType* DSAKeyValue::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 255);
    Validate();
    soap* c = d().soapContext;
    DSAKeyValueImpl& f = d();
    f.soapValue.soap_default(c);
    // G and J are pointers in the structure, so each needs an object of its own from the context.
    // They are set even when their bytes are empty.
    f.soapValue.G = NewBase64(c, f.g);
    f.soapValue.J = NewBase64(c, f.j);
    FillBase64(c, f.soapValue.Y, f.y);
    FillBase64(c, f.soapValue.P, f.p);
    FillBase64(c, f.soapValue.Q, f.q);
    FillBase64(c, f.soapValue.Seed, f.seed);
    FillBase64(c, f.soapValue.PgenCounter, f.pgenCounter);
    return &f.soapValue;
}

KeyValueImpl::KeyValueImpl(soap* context) : CSoapBase(context) {
    if (!context) throw HxUtil::SimpleException(0x10000007, kFile, 293);
}

KeyValue::KeyValue(soap* context, const dsig__KeyValueType* value)
    : MessageValue(HxUtil::HostNew<KeyValueImpl>(context)) {
    if (value && value->RSAKeyValue) d().rsaKeyValue.reset(new RSAKeyValue(context, value->RSAKeyValue));
    if (value && value->DSAKeyValue) d().dsaKeyValue.reset(new DSAKeyValue(context, value->DSAKeyValue));
    // A null structure fails here, because neither kind of key was set. This differs from
    // RSAKeyValue and DSAKeyValue, which accept null.
    Validate();
}

KeyValue::KeyValue(soap* context, const HxCrypt::CPublicKey& key)
    : MessageValue(HxUtil::HostNew<KeyValueImpl>(context)) {
    // The key's algorithm OID decides which kind of value is built; an algorithm that is neither
    // DSA nor RSA is refused with 0x22000005.
    HxCrypt::COID algorithm = key.getKeyAlgorithmOID();
    if (algorithm.is(HxCrypt::OIDRow::kIdDsa)) {
        d().dsaKeyValue.reset(new DSAKeyValue(context, key.getEncoded()));
    } else if (algorithm.is(HxCrypt::OIDRow::kRsaEncryption)) {
        d().rsaKeyValue.reset(new RSAKeyValue(context, key.getEncoded()));
        Validate();
    } else {
        throw HxUtil::SimpleException(0x22000005, kFile, 353);
    }
}

// Exactly one of the two values must be present. Both cases raise the same kind and text, and only
// the recorded line number tells them apart.
void KeyValue::Validate() const {
    if (d().rsaKeyValue && d().dsaKeyValue)
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "KeyValueType", kFile, 416);
    if (!d().rsaKeyValue && !d().dsaKeyValue)
        throw SoapExceptionImpl(d().soapContext, SOAP_SYNTAX_ERROR, "KeyValueType", kFile, 419);
}

dsig__KeyValueType* KeyValue::ToSoap() {
    if (!d().soapContext) throw HxUtil::SimpleException(0x10000006, kFile, 382);
    Validate();
    soap* c = d().soapContext;
    d().soapValue.soap_default(c);
    // After Validate just one of these lines applies, and the other pointer stays null from
    // soap_default.
    if (d().dsaKeyValue) d().soapValue.DSAKeyValue = NewCopyOf(c, soap_new_dsig__DSAKeyValueType, *d().dsaKeyValue);
    if (d().rsaKeyValue) d().soapValue.RSAKeyValue = NewCopyOf(c, soap_new_dsig__RSAKeyValueType, *d().rsaKeyValue);
    return &d().soapValue;
}

} // namespace RC
