// Credentials as the server stores them, and the credential download's bundle and metadata.
#pragma once
#include "RC/AnyType.h"
#include "RC/KeyInfo.h"
#include "RC/MessageValue.h"
#include "RC/NameIdentifier.h"

#include <HxUtil/MemBlob.h>
#include <HxUtil/PtrList.h>

namespace RC {

class CredentialImpl : public CSoapBase {
public:
    CredentialImpl() : CSoapBase(nullptr) {}
    explicit CredentialImpl(soap* context);
    CredentialImpl(const CredentialImpl&) = default;
    RCString keyName;
    RCString type;
    Owned<AnyType> value;
    tqrv__CredentialType soapValue;
};

class Credential : public MessageValue<CredentialImpl> {
public:
    Credential();
    Credential(soap* context, const tqrv__CredentialType* value);
    Credential(soap* context, const RCString& keyName, const RCString& type, const AnyType* value);
    void Validate() const;
    tqrv__CredentialType* ToSoap();
    const RCString& GetKeyName() const { return d().keyName; }
    const RCString& GetType() const { return d().type; }
    const AnyType* GetValue() const { return d().value.get(); }
};

// The upload exchange: no operation sends it, so its objects only hold, copy and release
// their data.
class UploadRequestImpl : public CSoapBase {
public:
    UploadRequestImpl() : CSoapBase(nullptr) {}
    explicit UploadRequestImpl(soap* context);
    UploadRequestImpl(const UploadRequestImpl&) = default;
    NameIdentifier userID;
    Credential newCredential;
    _tqrv__CredUploadRequest soapValue;
};

class UploadResponseImpl : public CSoapBase {
public:
    UploadResponseImpl() : CSoapBase(nullptr) {}
    explicit UploadResponseImpl(soap* context);
    UploadResponseImpl(const UploadResponseImpl&) = default;
    _tqrv__CredUploadResponse soapValue;
};

class CredMetadataImpl : public CSoapBase {
public:
    explicit CredMetadataImpl(soap* context);
    CredMetadataImpl(const CredMetadataImpl&) = default;
    int32_t ttl = 0;
    int32_t reAuthInterval = 0;
    Owned<AnyType> extensions;
    tqrv__CredentialMetadataType soapValue;
};

class CredMetadata : public MessageValue<CredMetadataImpl> {
public:
    CredMetadata(soap* context, const tqrv__CredentialMetadataType* value);
    void Validate() const;
    tqrv__CredentialMetadataType* ToSoap();
    int32_t GetTTL() const { return d().ttl; }
    int32_t GetReAuthInterval() const { return d().reAuthInterval; }
    const AnyType* GetExtensions() const { return d().extensions.get(); }
};

// A decimal text read the way atoi reads it, saturated to 32 bits.
int32_t ReadDecimal(const char* text);

class CredentialBundleImpl : public CSoapBase {
public:
    explicit CredentialBundleImpl(soap* context);
    CredentialBundleImpl(const CredentialBundleImpl&) = default;
    KeyInfo credentialIdentifier;
    Credential credential;
    Owned<CredMetadata> metadata;
    tqrv__CredentialWithMetadataType soapValue;
};

class CredentialBundle : public MessageValue<CredentialBundleImpl> {
public:
    CredentialBundle(soap* context, const tqrv__CredentialWithMetadataType* value);
    void Validate() const;
    tqrv__CredentialWithMetadataType* ToSoap();
    const KeyInfo& GetCredentialIdentifier() const { return d().credentialIdentifier; }
    const Credential& GetCredential() const { return d().credential; }
    const CredMetadata* GetMetadata() const { return d().metadata.get(); }
};

// The download exchange: no operation sends a request or reads a response, so its objects
// hold their data and convert the response's bundles.
class DownloadRequestImpl : public CSoapBase {
public:
    DownloadRequestImpl() : CSoapBase(nullptr) {}
    explicit DownloadRequestImpl(soap* context);
    DownloadRequestImpl(const DownloadRequestImpl&) = default;
    NameIdentifier userID;
    RCString type;
    Owned<KeyInfo> credentialIdentifier;
    HxUtil::CMemBlob params{0, 64};
    _tqrv__CredDownloadRequest soapValue;
};

class DownloadResponseImpl : public CSoapBase {
public:
    DownloadResponseImpl() : CSoapBase(nullptr) {}
    explicit DownloadResponseImpl(soap* context);
    DownloadResponseImpl(const DownloadResponseImpl&) = default;
    NameIdentifier userID;
    HxUtil::CPtrList<CredentialBundle> bundles;
    _tqrv__CredDownloadResponse soapValue;
};

namespace DownloadResponse {
// One generated bundle as a new bundle in the response's context (the caller owns it).
CredentialBundle* readBundle(const DownloadResponseImpl& response,
                             const tqrv__CredentialWithMetadataType* value);
// A new generated bundle in the response's context, filled from the bundle.
tqrv__CredentialWithMetadataType* writeBundle(const DownloadResponseImpl& response,
                                              CredentialBundle& bundle);
bool isInvalidBundle(const CredentialBundle& bundle);
// The user and every bundle, in document order, appended to the response's own.
void read(DownloadResponseImpl& response, const _tqrv__CredDownloadResponse* value);
// The response's user and bundles, into its generated value.
_tqrv__CredDownloadResponse* write(DownloadResponseImpl& response);
// The first bundle whose checks fail, or null.
const CredentialBundle* firstInvalidBundle(const DownloadResponseImpl& response);
} // namespace DownloadResponse

} // namespace RC
