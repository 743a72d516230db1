// The signing server's messages, as soapcpp2 reads them: the bindings of the roaming client
// are generated from this file at build time.

//gsoap tqrv  schema namespace:   urn:orvane:names:tarvix:tqrv
//gsoap tqrv  schema elementForm: qualified
//gsoap tqrv  schema attributeForm: unqualified
//gsoap saml  schema namespace:   urn:oasis:names:tc:SAML:1.0:assertion
//gsoap saml  schema elementForm: qualified
//gsoap dsig  schema namespace:   http://www.w3.org/2000/09/xmldsig#
//gsoap dsig  schema elementForm: qualified
//gsoap dss   schema namespace:   urn:oasis:names:tc:dss:1.0:core:schema
//gsoap dss   schema elementForm: qualified
//gsoap wsse  schema namespace:   http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd
//gsoap wsse  schema elementForm: qualified

//gsoap tqrv  service name:            Tqrv
//gsoap tqrv  service style:           document
//gsoap tqrv  service encoding:        literal
//gsoap tqrv  service method-action:   SASLAuthenticate "urn:orvane:names:tarvix:tqrv"
//gsoap tqrv  service method-action:   GetServerConfig "urn:orvane:names:tarvix:tqrv"
//gsoap tqrv  service method-action:   GetUserCert "urn:orvane:names:tarvix:tqrv"
//gsoap tqrv  service method-action:   Sign "urn:orvane:names:tarvix:tqrv"
//gsoap tqrv  service method-action:   Decrypt "urn:orvane:names:tarvix:tqrv"
//gsoap tqrv  service method-action:   Enroll "urn:orvane:names:tarvix:tqrv"

#import "stlvector.h"

// gSOAP takes a class made of __ptr and __size for base64 content and does the encoding and
// decoding itself. Code on either side handles raw bytes.
class xsd__base64Binary {
public:
    // After a call this memory belongs to the gSOAP context and goes when the context is cleaned
    // up, so bytes needed for longer must be copied. For sending, it must stay valid until the
    // call returns.
    unsigned char* __ptr;
    // Counts the raw bytes, not the characters sent: 20 bytes travel as 28 characters of base64.
    int __size;
};

// XML-DSig key information.
class dsig__RSAKeyValueType {
public:
    xsd__base64Binary Modulus;
    xsd__base64Binary Exponent;
};

class dsig__DSAKeyValueType {
public:
    xsd__base64Binary* G 0;
    xsd__base64Binary Y;
    xsd__base64Binary* J 0;
    xsd__base64Binary P 0;
    xsd__base64Binary Q 0;
    // Optional but held by value, so there is no outer pointer to test; an absent value shows in
    // its __ptr.
    xsd__base64Binary Seed 0;
    xsd__base64Binary PgenCounter 0;
};

class dsig__KeyValueType {
public:
    // Each kind of key is a pointer of its own, and nothing in the type ensures that one is set,
    // so test both before use.
    dsig__DSAKeyValueType* DSAKeyValue 0;
    dsig__RSAKeyValueType* RSAKeyValue 0;
};

class dsig__X509IssuerSerialType {
public:
    std::string X509IssuerName;
    std::string X509SerialNumber;
};

// The leading underscores keep this wrapper out of the XML: its members appear directly inside the
// X509Data element. It exists so that the whole group can repeat.
class __dsig__X509DataType_sequence {
public:
    dsig__X509IssuerSerialType* X509IssuerSerial 0;
    xsd__base64Binary* X509SKI 0;
    std::string* X509SubjectName 0;
    xsd__base64Binary* X509Certificate 0;
    xsd__base64Binary* X509CRL 0;
    // Takes elements that no member above names, as literal XML text. When sent it is written
    // without escaping, so it must be well-formed.
    _XML __any;
};

class dsig__X509DataType {
public:
    // The $ marks this as the count of the array that the next member points to. The two must stay
    // together in this order.
    $int __size_X509DataType_sequence 0;
    __dsig__X509DataType_sequence* __X509DataType_sequence;
};

class dsig__KeyInfoType {
public:
    std::string* KeyName 0;
    dsig__KeyValueType* KeyValue 0;
    dsig__X509DataType* X509Data 0;
    // The @ makes this an attribute of the element instead of a child; the 0 makes it optional, so
    // it is null when absent.
    @std::string* Id 0;
    _XML __any;
};

class dsig__DigestMethodType {
public:
    // The 1 marks the attribute as required, which is why it is held by value and not by pointer.
    @std::string Algorithm 1;
    _XML __any;
};

// SAML name identifier.
class saml__NameIdentifierType {
public:
    // The name __item stands for the text of the element itself, with the attributes below beside
    // it.
    std::string __item;
    @std::string* NameQualifier 0;
    @std::string* Format 0;
};

// Options of a request and the values of security tokens.
class tqrv__CredentialTypePKCS12 {
public:
    xsd__base64Binary __item;
};

class dss__SignatureType {
public:
    @std::string Type 1;
};

// A class name with one leading underscore describes an element defined on its own, and not a
// named schema type that several elements could share.
class _tqrv__SigMetadata {
public:
    std::string* UserAgent 0;
    std::string* DataMetadata 0;
    std::string* DocumentMetadata 0;
};

class _tqrv__Timestamp {
public:
    @bool Add 1;
    @std::string Type 1;
};

class _tqrv__AddRevocationInfo {
public:
    @std::string Type 1;
};

class _tqrv__RevocationInfo {
public:
    xsd__base64Binary __item;
};

// Declared ahead because the types refer to each other: a property's value is a dss__AnyType, and
// a dss__AnyType can hold properties. Pointers make this cycle possible.
class dss__AnyType;

class dss__PropertyType {
public:
    std::string Identifier;
    dss__AnyType* Value 0;
};

class dss__PropertiesType {
public:
    // The element may repeat; an empty vector means that none was present or none is sent.
    std::vector<dss__PropertyType*> Property 0;
};

class _dss__Properties {
public:
    dss__PropertiesType* SignedProperties 0;
    dss__PropertiesType* UnsignedProperties 0;
};

// Question and answer.
class tqrv__QnAType {
public:
    // Questions and answers share this type, so both must carry a QID, which can tie an answer to
    // its question.
    std::string __item;
    @std::string QID 1;
};

class tqrv__QnAChallenge {
public:
    std::string* Header 0;
    std::vector<tqrv__QnAType*> Question 0;
    std::string* Footer 0;
};

class tqrv__QnACredential {
public:
    std::vector<tqrv__QnAType*> Answer 0;
};

// ArcotID challenge and token.
class tqrv__ArcotIDChallenge {
public:
    std::string RoamingURL;
    xsd__base64Binary ChallengeToSign;
};

class tqrv__SecurityTokenArcotID {
public:
    xsd__base64Binary __item;
    @std::string* StorageOption 0;
};

// SAML 1.0 assertion: what the client reads of it.
class saml__DoNotCacheConditionType {
public:
};

class saml__ConditionsType {
public:
    // The runtime converts the XML date and time to time_t. Null means that the assertion sets no
    // such bound, which is different from a time of zero.
    @time_t* NotBefore 0;
    @time_t* NotOnOrAfter 0;
    _XML AudienceRestrictionCondition 0;
    saml__DoNotCacheConditionType* DoNotCacheCondition 0;
    _XML Condition 0;
};

class saml__SubjectType {
public:
    saml__NameIdentifierType* NameIdentifier 0;
    _XML SubjectConfirmation 0;
};

class saml__AuthenticationStatementType {
public:
    @std::string* AuthenticationMethod 0;
    // Kept as text, unlike the two times in the conditions, so code that needs it as a time has to
    // parse it.
    @std::string* AuthenticationInstant 0;
    saml__SubjectType* Subject 0;
    _XML SubjectLocality 0;
    _XML AuthorityBinding 0;
};

class saml__AssertionType {
public:
    @std::string* MajorVersion 0;
    @std::string* MinorVersion 0;
    @std::string* AssertionID 0;
    @std::string* Issuer 0;
    @std::string* IssueInstant 0;
    saml__ConditionsType* Conditions 0;
    _XML Advice 0;
    _XML dsig__Signature 0;
    _XML Statement 0;
    _XML SubjectStatement 0;
    saml__AuthenticationStatementType* AuthenticationStatement 0;
    _XML AuthorizationDecisionStatement 0;
    _XML AttributeStatement 0;
};

// SAML tokens: the assertion travels as the literal XML the server issued.
class tqrv__SecurityTokenOrvaneSAMLBearer {
public:
    // A signature inside the assertion depends on its exact content, which rebuilding the XML from
    // typed members could change.
    _XML __any; // the saml:Assertion element
};

class tqrv__SecurityTokenOrvaneSAMLHoK {
public:
    // Null when the token brings no key, so check it before reading the bytes.
    xsd__base64Binary* PrivKey 0;
    _XML __any; // the saml:Assertion element
};

// The challenge of HTML-form enrollment: the enrollment page and whether its form is in band.
class _tqrv__HTMLFormEnrollChallenge {
public:
    bool InBandEnroll;
    std::string URL;
};

// Stands for "any element" in the schema: each kind of content that is expected has its own
// optional pointer, and the reader finds out what arrived by testing for non-null. The trailing
// underscore is dropped from the XML name; it keeps the member's name apart from its type's. A new
// kind of content needs a member here, or it ends up as text in __any.
class dss__AnyType {
public:
    tqrv__CredentialTypePKCS12* tqrv__CredentialTypePKCS12_ 0;
    dss__SignatureType* dss__SignatureType_ 0;
    _tqrv__SigMetadata* tqrv__SigMetadata_ 0;
    _tqrv__Timestamp* tqrv__Timestamp_ 0;
    _tqrv__AddRevocationInfo* tqrv__AddRevocationInfo_ 0;
    _dss__Properties* dss__Properties_ 0;
    _tqrv__RevocationInfo* tqrv__RevocationInfo_ 0;
    tqrv__QnAChallenge* tqrv__QnAChallenge_ 0;
    tqrv__QnACredential* tqrv__QnACredential_ 0;
    tqrv__ArcotIDChallenge* tqrv__ArcotIDChallenge_ 0;
    tqrv__SecurityTokenArcotID* tqrv__SecurityTokenArcotID_ 0;
    tqrv__SecurityTokenOrvaneSAMLBearer* tqrv__SecurityTokenOrvaneSAMLBearer_ 0;
    tqrv__SecurityTokenOrvaneSAMLHoK* tqrv__SecurityTokenOrvaneSAMLHoK_ 0;
    _tqrv__HTMLFormEnrollChallenge* tqrv__HTMLFormEnrollChallenge_ 0;
    _XML __any;
};

// Server errors.
class tqrv__TextType {
public:
    std::string __item;
    @std::string* xml__lang 0;
};

// An error can arrive in two ways: inside a SASL or enrollment response, or in the detail of a
// SOAP fault. Callers have to look in both places.
class _tqrv__Error {
public:
    std::string Code;
    tqrv__TextType* Reason 0;
    std::string* URL 0;
};

// Server configuration.
class tqrv__ImageAndTextType {
public:
    std::string ImageType;
    xsd__base64Binary Image;
    tqrv__TextType* Text 0;
};

class tqrv__AuthServerType {
public:
    std::string Type;
    std::string URL;
    std::string* AcceptableMech 0;
    std::string* MgmtURL 0;
    // Member names are the element names in the XML, so this must stay spelled exactly as it is
    // for the element to be recognized.
    tqrv__ImageAndTextType* CutomImageNText 0;
};

class tqrv__EnrollmentServerType {
public:
    std::string Type;
    std::string URL;
    tqrv__ImageAndTextType* CutomImageNText 0;
};

class _tqrv__ServerConfigRequest {
public:
    float MinVersion;
    float MaxVersion;
    std::string Language;
    std::string* RestOfConfig 0;
};

class _tqrv__ServerConfigResponse {
public:
    float MinVersion;
    float MaxVersion;
    bool CredExchangeSupported;
    bool ServerSigningSupported;
    bool AutoEnrollmentSupported;
    // A pointer, unlike the flags above, so that a server that does not mention decryption can be
    // told from one that answers false.
    bool* DecryptSupported 0;
    std::string* MgmtURL 0;
    std::vector<tqrv__EnrollmentServerType*> EnrollmentServer 0;
    std::vector<tqrv__AuthServerType*> AuthServer 0;
};

// Credentials and their upload.
class tqrv__CredentialType {
public:
    std::string KeyName;
    std::string Type;
    dss__AnyType* Value 0;
};

class _tqrv__CredUploadRequest {
public:
    saml__NameIdentifierType* UserID;
    tqrv__CredentialType* NewCredential;
};

class _tqrv__CredUploadResponse {
public:
    saml__NameIdentifierType* UserID;
    dsig__KeyInfoType* CredentialIdentifier 0;
};

// User certificates.
class _tqrv__UserCertRequest {
public:
    saml__NameIdentifierType* UserID;
    // Optional here, so a request can ask by user alone; the decryption request below declares its
    // identifier without that mark.
    dsig__KeyInfoType* CredentialIdentifier 0;
};

class tqrv__UserCertChainType {
public:
    std::string Type;
    xsd__base64Binary EECertificate;
    std::vector<xsd__base64Binary*> CACertificates 0;
};

class _tqrv__UserCertResponse {
public:
    saml__NameIdentifierType* UserID;
    std::vector<tqrv__UserCertChainType*> UserCertChain 0;
};

// Decryption.
class _tqrv__DecryptRequest {
public:
    saml__NameIdentifierType* UserID;
    dsig__KeyInfoType* CredentialIdentifier;
    xsd__base64Binary CipherText;
    @std::string* Algorithm 0;
};

class _tqrv__DecryptResponse {
public:
    saml__NameIdentifierType* UserID 0;
    xsd__base64Binary* PlainText 0;
};

// Credential download.
class tqrv__CredentialMetadataType {
public:
    std::string* ReAuthInterval 0;
    std::string* TTL 0;
    _XML __any;
};

class tqrv__CredentialWithMetadataType {
public:
    dsig__KeyInfoType* CredentialIdentifier;
    tqrv__CredentialType* Credential;
    tqrv__CredentialMetadataType* Metadata 0;
};

class _tqrv__CredDownloadRequest {
public:
    saml__NameIdentifierType* UserID;
    std::string* Type 0;
    xsd__base64Binary* Params 0;
    dsig__KeyInfoType* CredentialIdentifier 0;
};

class _tqrv__CredDownloadResponse {
public:
    saml__NameIdentifierType* UserID;
    std::vector<tqrv__CredentialWithMetadataType*> CredentialWithMetadata 0;
};

// SASL.
class tqrv__SASLCrednChalType {
public:
    // The step's data comes either as raw bytes or as typed XML. Both are optional, so test which
    // one is set.
    xsd__base64Binary* base64 0;
    dss__AnyType* xml 0;
};

class tqrv__SecurityTokenType {
public:
    std::string Server;
    std::string Type;
    dss__AnyType* Value;
};

class _tqrv__SASLRequest {
public:
    @std::string mechanisms 1;
    // Optional, so the first request can go out before the server has handed out a session; the
    // response has the same attribute to carry one back.
    @std::string* SessionId 0;
    tqrv__SASLCrednChalType* SASLCredentials 0;
};

class _tqrv__SASLResponse {
public:
    @std::string mechanisms 1;
    @std::string* SessionId 0;
    tqrv__SASLCrednChalType* SASLChallenge 0;
    tqrv__SecurityTokenType* SecurityToken 0;
    // The one part of the outcome that is not optional. The challenge, the token and the error may
    // each be null whatever it says, so test them before use.
    std::string Status;
    _tqrv__Error* Error 0;
};

// Enrollment.
class _tqrv__EnrollRequest {
public:
    @std::string* SessionId 0;
    dss__AnyType* EnrollCredentials 0;
};

class _tqrv__EnrollResponse {
public:
    @std::string* SessionId 0;
    dss__AnyType* EnrollChallenge 0;
    // As with the SASL response, the challenge, token and error are separate pointers, and each
    // needs its own null check.
    tqrv__SecurityTokenType* EnrollToken 0;
    std::string Status;
    _tqrv__Error* Error 0;
};

// Server-side signing.
class _tqrv__SignRequest {
public:
    @std::string RequestID 1;
    saml__NameIdentifierType* UserID;
    dsig__KeyInfoType* CredentialIdentifier 0;
    dss__AnyType* OptionalInputs 0;
    dsig__DigestMethodType* DigestMethod;
    // Only the digest is sent, not the document, and DigestMethod has to name the algorithm that
    // produced it. A digest of 32 bytes travels as 44 characters.
    xsd__base64Binary DigestValue;
    dss__SignatureType* SignatureType;
    bool PredictSize;
};

class _tqrv__SignResponse {
public:
    // Required in the request but optional here, so check for null before comparing the two.
    @std::string* RequestID 0;
    dss__SignatureType* SignatureType 0;
    // Pointers keep "not sent" apart from false and from a size of 0. The signature is optional
    // too, so a response without one still parses.
    bool* SizePrediction 0;
    int* SigSize 0;
    xsd__base64Binary* Signature 0;
};

// The WS-Security header: the assertion travels as the literal XML the server issued.
class _wsse__Security {
public:
    _XML __any;
};

// The name is fixed: gSOAP uses this struct as the SOAP header of the messages. The mustUnderstand
// mark obliges the receiver to report a fault if it cannot process the element. A null pointer
// leaves the element out.
struct SOAP_ENV__Header {
    mustUnderstand _wsse__Security* wsse__Security 0;
};

// This name is fixed as well. The typed error is filled when the server sends one; __type tells
// the runtime what fault points to, so the two must be set together.
struct SOAP_ENV__Detail {
    _tqrv__Error* tqrv__Error 0;
    int __type;
    void* fault;
    _XML __any;
};

// The last parameter of each prototype is the response and the ones before it are the request. The
// returned int is gSOAP's status, 0 for success, and not the server's own verdict, which stands in
// the response. The names after the underscores must match the method-action lines above.
int __tqrv__SASLAuthenticate(_tqrv__SASLRequest* tqrv__SASLRequest,
                             _tqrv__SASLResponse* tqrv__SASLResponse);
int __tqrv__GetServerConfig(_tqrv__ServerConfigRequest* tqrv__ServerConfigRequest,
                            _tqrv__ServerConfigResponse* tqrv__ServerConfigResponse);
int __tqrv__GetUserCert(_tqrv__UserCertRequest* tqrv__UserCertRequest,
                        _tqrv__UserCertResponse* tqrv__UserCertResponse);
int __tqrv__Sign(_tqrv__SignRequest* tqrv__SignRequest, _tqrv__SignResponse* tqrv__SignResponse);
int __tqrv__Decrypt(_tqrv__DecryptRequest* tqrv__DecryptRequest,
                    _tqrv__DecryptResponse* tqrv__DecryptResponse);
int __tqrv__Enroll(_tqrv__EnrollRequest* tqrv__EnrollRequest,
                   _tqrv__EnrollResponse* tqrv__EnrollResponse);
