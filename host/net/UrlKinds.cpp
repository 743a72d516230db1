// "InetAxes" entry 14: the kind of an address, parsed with libcurl's URL parser: 2 for https,
// 1 for http (the scheme compared without regard to case), 0 for any other scheme and for an
// address that does not parse.
#include "NetService.h"

#include "CurlLibrary.h"

#include <strings.h>

namespace tarv::host::net {

int32_t ClassifyURL(const char* address) {
    if (!address) return 0;
    CURLU* url = Curl().url();
    if (!url) return 0;
    int32_t kind = 0;
    char* scheme = nullptr;
    if (Curl().url_set(url, CURLUPART_URL, address, 0) == CURLUE_OK &&
        Curl().url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme) {
        kind = strcasecmp(scheme, "https") == 0 ? 2 : strcasecmp(scheme, "http") == 0 ? 1 : 0;
        Curl().free(scheme);
    }
    Curl().url_cleanup(url);
    return kind;
}

} // namespace tarv::host::net
