// Submitting a URL post request: the address checked, the form delivered, and the outcome
// told in one alert.
#include "PostInternal.h"

#include "AlertRecord.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "NetworkState.h"
#include "StringTable.h"

#include <TarvInetAxesHFT.h>

namespace {

constexpr int32_t kPlainHTTP = 1, kHTTPS = 2;
constexpr int32_t kIconNote = 2, kIconQuestion = 4;
const char* const kHTTPWarningKey = "qvkline:httpWarn";
const char* const kSucceededKey = "wyCertRequestViaUriDNSA";

int32_t Message(const char* name) {
    return StringTableNumber(name);
}

void Tell(const char* name) {
    QuickOKAlertFromID(nullptr, Message(name), nullptr, kIconNote, 0);
}

int32_t AddressKind(const std::string& address) {
    if (!gInetAxesHFT.hft) return -1;
    return WithHostFrame(
        [&] {
            return HostEntry<TarvInetAxes::URLKindProc>(gInetAxesHFT,
                                                        TarvInetAxes::kURLKind)(address.c_str());
        },
        [](uint32_t) { return -1; });
}

} // namespace

bool CheckPostURL(const URLPostRequest& request) {
    const int32_t kind = AddressKind(URLPostAddress(request));
    if (kind == kHTTPS) return true;
    if (kind != kPlainHTTP) return false;
    if (!request.warnPlainHTTP) return true;
    return QuickYesNoAlertFromID(nullptr, Message("IDS_HTTPSWarning"), kHTTPWarningKey,
                                 kIconQuestion, 0);
}

void ShowAlertOKStringWithKey(int32_t messageID, const char* key, int32_t icon, uint16_t flags) {
    QuickOKAlertFromID(nullptr, messageID, key, icon, flags);
}

bool WarnBeforeURLSubmit(URLPostRequest& request, bool viaBrowser) {
    if (!CheckPostURL(request)) {
        Tell("IDS_FDFREQUEST_EVIL");
        return false;
    }
    if (viaBrowser) {
        OpenAutoPostPage(request);
        return true;
    }
    if (!IsNetworkAvailable()) {
        Tell("IDS_FDFREQUEST_OFFLINE");
        return true;
    }
    if (!PostFormData(request)) {
        Tell("IDS_FDFREQUEST_FAILED");
        return true;
    }
    ShowAlertOKStringWithKey(Message("IDS_FDFREQUEST_SUCCEEDED"), kSucceededKey, kIconNote, 0);
    return true;
}

bool PostFDFRequest(const CHxText& url, const std::string& packetID, const CHxCab& data) {
    URLPostRequest request;
    InitURLPostRequest(request);
    request.url = url;
    request.packetID = packetID;
    request.formData = &data;
    return WarnBeforeURLSubmit(request, false);
}
