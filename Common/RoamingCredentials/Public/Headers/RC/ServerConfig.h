// The server configuration exchange: the request, the answer and its server entries.
#pragma once
#include <HxUtil/Allocator.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>

#include "RC/MessageValue.h"
#include "RC/SoapTypes.h"

#include <utility>

namespace RC {

// Carries a version range and a language to the server and brings back what it supports, with its
// authentication and enrollment servers. The request is built from plain values and becomes a
// generated object through ToSoap; the response goes the other way, from a generated object into
// its own fields. Both kinds of entry share their fields and getters through one struct and one
// template. The response keeps its entries by value, so a copied response has entries of its own.
class ServerConfigRequestImpl : public CSoapBase {
public:
    explicit ServerConfigRequestImpl(soap* context);
    ServerConfigRequestImpl(const ServerConfigRequestImpl&) = default;
    float minVersion = 0;
    float maxVersion = 0;
    RCString language;
    _tqrv__ServerConfigRequest soapValue;
};

class ServerConfigRequest : public MessageValue<ServerConfigRequestImpl> {
public:
    ServerConfigRequest(soap* context, float minVersion, float maxVersion, const RCString& language);
    void Validate() const;
    _tqrv__ServerConfigRequest* ToSoap();
};

// What an auth and an enrollment entry share: type, URL and the custom image and text.
struct ServerEntryFields {
    RCString type;
    RCString url;
    RCString textLanguage;
    RCString imageType;
    HxUtil::CText text;
    HxUtil::CMemBlob image;
};

// The entry fields come in as a second base, so d().type and the rest resolve the same way here as
// in the enrollment entry.
class AuthServerConfigImpl : public CSoapBase, public ServerEntryFields {
public:
    explicit AuthServerConfigImpl(soap* context);
    AuthServerConfigImpl(const AuthServerConfigImpl&) = default;
    RCString acceptableMech;
    RCString mgmtURL;
    tqrv__AuthServerType soapValue;
};

class EnrollServerConfigImpl : public CSoapBase, public ServerEntryFields {
public:
    explicit EnrollServerConfigImpl(soap* context);
    EnrollServerConfigImpl(const EnrollServerConfigImpl&) = default;
    tqrv__EnrollmentServerType soapValue;
};

// Works with an Impl that has the members of ServerEntryFields. The getters write this->d()
// because the base class depends on Impl, and a plain d() would not be looked up there; the
// concrete classes below can call d() directly. There is no default constructor, so a derived
// entry must pass its Impl pointer up through the inherited constructor.
template <class Impl> class ServerEntry : public MessageValue<Impl> {
public:
    using MessageValue<Impl>::MessageValue;
    const RCString& GetType() const { return this->d().type; }
    const RCString& GetURL() const { return this->d().url; }
    const RCString& GetTextLanguage() const { return this->d().textLanguage; }
    const RCString& GetImageType() const { return this->d().imageType; }
    const HxUtil::CText& GetText() const { return this->d().text; }
    const HxUtil::CMemBlob& GetImage() const { return this->d().image; }
};

class AuthServerConfig : public ServerEntry<AuthServerConfigImpl> {
public:
    AuthServerConfig(soap* context, const tqrv__AuthServerType* value);
    void Validate() const;
    const RCString& GetAcceptableMech() const { return d().acceptableMech; }
    const RCString& GetMgmtURL() const { return d().mgmtURL; }
};

// True when the entry's own check fails, whatever it throws.
bool IsInvalidAuthServer(const AuthServerConfig& entry);

class EnrollServerConfig : public ServerEntry<EnrollServerConfigImpl> {
public:
    EnrollServerConfig(soap* context, const tqrv__EnrollmentServerType* value);
    void Validate() const;
};

// Keeps no generated value, unlike the request and the entries, since the response is read and not
// written.
class ServerConfigResponseImpl : public CSoapBase {
public:
    // The context is null, both versions are 0, the flags are false and both lists are empty, so a
    // default response offers no server.
    ServerConfigResponseImpl() : CSoapBase(nullptr) {}
    explicit ServerConfigResponseImpl(soap* context);
    ServerConfigResponseImpl(const ServerConfigResponseImpl&) = default;
    float minVersion = 0;
    float maxVersion = 0;
    bool credExchangeSupported = false;
    bool serverSigningSupported = false;
    bool autoEnrollmentSupported = false;
    bool decryptSupported = false;
    RCString mgmtURL;
    HxUtil::STLVector<EnrollServerConfig> enrollServers;
    HxUtil::STLVector<AuthServerConfig> authServers;
};

class ServerConfigResponse : public MessageValue<ServerConfigResponseImpl> {
public:
    ServerConfigResponse();
    ServerConfigResponse(soap* context, const _tqrv__ServerConfigResponse* value);
    void Validate() const;
    // The lower bound comes first: a minimum of 1 and a maximum of 3 give {1, 3}.
    std::pair<float, float> GetVersions() const { return {d().minVersion, d().maxVersion}; }
    bool IsCredExchangeSupported() const { return d().credExchangeSupported; }
    bool IsServerSigningSupported() const { return d().serverSigningSupported; }
    bool IsAutoEnrollmentSupported() const { return d().autoEnrollmentSupported; }
    bool IsDecryptSupported() const { return d().decryptSupported; }
    const RCString& GetMgmtURL() const { return d().mgmtURL; }
    const HxUtil::STLVector<AuthServerConfig>& GetAuthServers() const { return d().authServers; }
    const HxUtil::STLVector<EnrollServerConfig>& GetEnrollServers() const { return d().enrollServers; }
    // The entries in the server's order.
    HxUtil::CIterator<const AuthServerConfig> AuthServersBegin() const {
        // The entry type is spelled out because PositionIn cannot deduce it from a vector's
        // iterator. The position refers to the vector inside this response, so it must not be used
        // once the response is destroyed or assigned to; assignment replaces the whole
        // implementation object. For an empty list, begin and end wrap equal vector iterators.
        return PositionIn<AuthServerConfig>(d().authServers.begin());
    }
    HxUtil::CIterator<const AuthServerConfig> AuthServersEnd() const {
        return PositionIn<AuthServerConfig>(d().authServers.end());
    }
    HxUtil::CIterator<const EnrollServerConfig> EnrollServersBegin() const {
        return PositionIn<EnrollServerConfig>(d().enrollServers.begin());
    }
    HxUtil::CIterator<const EnrollServerConfig> EnrollServersEnd() const {
        return PositionIn<EnrollServerConfig>(d().enrollServers.end());
    }
};

} // namespace RC
