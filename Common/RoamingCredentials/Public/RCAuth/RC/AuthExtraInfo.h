// What a login's pages show besides the questions: the enrollment page, the authentication
// server, its own image and text and its account-management page.
#pragma once
#include <HxUtil/Base.h>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>

namespace RC {

inline constexpr const char* kAuthExtraInfoKey = "RC_AuthExtraInfo";

class AuthExtraInfo : public HxUtil::CBase {
public:
    AuthExtraInfo() = default;
    AuthExtraInfo(const AuthExtraInfo& other) = default;
    virtual ~AuthExtraInfo() = default;

    HxUtil::CText enrollmentURL;
    HxUtil::CText authServerURL;
    HxUtil::CText authServerBase;
    HxUtil::CText authServerHost;
    HxUtil::CText imageType;
    HxUtil::CMemBlob image{0, 64};
    HxUtil::CText customText;
    HxUtil::CText managementURL;
};

// Stores the record (which the cabinet's entry then owns) under key.
void PutAuthExtraInfo(HxUtil::CCab& cab, const char* key, AuthExtraInfo* record);
// The record stored under key, still owned by the cabinet; null when there is none.
const AuthExtraInfo* GetAuthExtraInfo(const HxUtil::CCab& cab, const char* key);

} // namespace RC
