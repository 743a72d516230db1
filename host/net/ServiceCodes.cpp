// The network service's codes of libcurl's results.
#include "ServiceCodes.h"

#include <TarvInetAxesHFT.h>

namespace tarv::host::net {

// Folds many libcurl results into a few service codes. EndCode in Transfers.cpp deals with answers
// that are too large before it calls this, so CURLE_FILESIZE_EXCEEDED has no case here.
int32_t ServiceCode(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return 0;
    // AbortRead stores this result itself, so an aborted transfer reports its end the same way as
    // one that curl ended.
    case CURLE_ABORTED_BY_CALLBACK:
        return kTarvInetAborted;
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
        return kTarvInetAuthorization;
    case CURLE_OUT_OF_MEMORY:
        return kTarvInetNoMemory;
    case CURLE_OPERATION_TIMEDOUT:
        return kTarvInetTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
        return kTarvInetServerNotFound;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return kTarvInetProxy;
    case CURLE_COULDNT_CONNECT:
        return kTarvInetNoConnection;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    // Also the result of a redirect to a scheme other than http or https, which Start does not
    // allow.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING:
        return kTarvInetInvalidResponse;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return kTarvInetConnectionLost;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return kTarvInetSSLCertificate;
    case CURLE_TOO_MANY_REDIRECTS:
        return kTarvInetTooManyRedirects;
    // Results not named above, including ones a newer libcurl may add, still count as errors.
    default:
        return kTarvInetUnspecified;
    }
}

} // namespace tarv::host::net
