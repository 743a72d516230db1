// The ArcotID login's challenge to sign, and the ArcotID token a roaming server hands out.
#pragma once
#include "RC/MessageValue.h"

namespace RC {

class ArcotIDChallengeImpl : public CSoapBase {
public:
    // Passes a null context to the base, for the challenge that is created empty and assigned
    // later.
    ArcotIDChallengeImpl() : CSoapBase(nullptr) {}
    explicit ArcotIDChallengeImpl(soap* context);
    ArcotIDChallengeImpl(const ArcotIDChallengeImpl&) = default;
    RCString roamingURL;
    HxUtil::CMemBlob challengeToSign{0, 64};
    tqrv__ArcotIDChallenge soapValue;
};

class ArcotIDChallenge : public MessageValue<ArcotIDChallengeImpl> {
public:
    // Empty and without a context, to be assigned.
    ArcotIDChallenge();
    ArcotIDChallenge(soap* context, const tqrv__ArcotIDChallenge* value);
    void Validate() const;
    tqrv__ArcotIDChallenge* ToSoap();
    const RCString& GetRoamingURL() const { return d().roamingURL; }
    const HxUtil::CMemBlob& GetChallengeToSign() const { return d().challengeToSign; }
};

class ArcotIDTokenImpl : public CSoapBase {
public:
    explicit ArcotIDTokenImpl(soap* context);
    ArcotIDTokenImpl(const ArcotIDTokenImpl&) = default;
    HxUtil::CMemBlob arcotID{0, 64};
    // Starts at 0, the same number as an explicit "NO", so a reader of this field cannot tell an
    // unset option from a refused one. "ASK" is kept as 2, not as text.
    int32_t storageOption = 0; // 0 "NO", 1 "YES", 2 "ASK"
    tqrv__SecurityTokenArcotID soapValue;
};

// Can be built only from the generated token, not from bare ArcotID bytes, and a bag hands it out
// through GetArcotIDToken().
class ArcotIDToken : public MessageValue<ArcotIDTokenImpl> {
public:
    ArcotIDToken(soap* context, const tqrv__SecurityTokenArcotID* value);
    void Validate() const;
    tqrv__SecurityTokenArcotID* ToSoap();
    const HxUtil::CMemBlob& GetArcotID() const { return d().arcotID; }
    int32_t GetStorageOption() const { return d().storageOption; }
};

} // namespace RC
