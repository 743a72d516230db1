#include "WebLink.h"

#include "core/Host.h"

#include <TarvWebLinkHFT.h>

namespace tarv::host::view {
namespace {

struct State {
    std::vector<WebLinkOpened> opened;
    bool opens = true;
};

State& S() {
    static State s;
    return s;
}

TarvBool32 OpenURL(void*, const char* url, TarvText, const TarvWebLinkOptions* options) {
    if (!url || (options && options->size < sizeof(TarvWebLinkOptions)))
        Host::Get().Raise(0x40000001u);
    S().opened.push_back(WebLinkOpened{url, options && options->target ? options->target : ""});
    return S().opens ? 1 : 0;
}

void Install(Host& h) {
    S() = State();
    h.Define<&OpenURL>("WebLink", TarvWebLink::kOpenURL);
}

const HostModule module("WebLink", &Install);

} // namespace

const std::vector<WebLinkOpened>& WebLinksOpened() {
    return S().opened;
}

void SetWebLinkAnswer(bool opens) {
    S().opens = opens;
}

} // namespace tarv::host::view
