// libcurl, loaded when the network service first starts an exchange: a run that fetches
// nothing never maps it, nor the TLS, HTTP/2 and Kerberos libraries it brings.
#pragma once
#include <curl/curl.h>

namespace tarv::host::net {

#define TARV_CURL_ENTRIES(X)                                                                  \
    X(global_init) X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_getinfo) X(easy_pause)  \
    X(multi_init) X(multi_cleanup) X(multi_add_handle) X(multi_remove_handle)                 \
    X(multi_perform) X(multi_poll) X(multi_info_read) X(slist_append) X(slist_free_all)       \
    X(url) X(url_set) X(url_get) X(url_cleanup) X(free)

struct CurlLibrary {
#define TARV_CURL_MEMBER(name) decltype(&::curl_##name) name;
    TARV_CURL_ENTRIES(TARV_CURL_MEMBER)
#undef TARV_CURL_MEMBER
};

// The library's entries, loaded (and globally initialised) on the first call; a library that
// cannot be loaded raises kTarvInetUnspecified.
const CurlLibrary& Curl();

} // namespace tarv::host::net
