#include "Language.h"

#include "core/Host.h"

#include <TarvViewLanguageHFT.h>

#include <cstdlib>
#include <cstring>

namespace tarv::host::view {
namespace {

std::string& Code() {
    static std::string code = "ENU";
    return code;
}

void GetLanguageCode(char* buffer) {
    if (!buffer) Host::Get().Raise(0x40000001u);
    const std::string& code = Code();
    const size_t n = std::min(code.size(), size_t(TarvViewLanguage::kLanguageCodeSize - 1));
    std::memcpy(buffer, code.data(), n);
    buffer[n] = 0;
}

std::string& Interface() {
    static std::string code = "en-us";
    return code;
}

void GetLanguageRecord(TarvViewLanguage::LanguageRecord* r) {
    if (!r || r->size < sizeof(TarvViewLanguage::LanguageRecord)) Host::Get().Raise(0x40000001u);
    std::memset(r->text, 0, sizeof r->text);
    // Kind 3 the whole code ("en-us"), kind 2 its language part ("en").
    std::string text;
    if (r->kind == 3) text = Interface();
    else if (r->kind == 2) text = Interface().substr(0, Interface().find('-'));
    std::memcpy(r->text, text.data(), std::min(text.size(), sizeof r->text - 1));
}

void Install(Host& h) {
    Interface() = "en-us";
    h.Define<&GetLanguageRecord>("TarvView", TarvViewLanguage::kGetLanguageRecord);
    const char* env = std::getenv("TARVIX_LANGUAGE");
    SetLanguageCode(env ? env : "ENU");
    h.Define<&GetLanguageCode>("TarvView", TarvViewLanguage::kGetLanguageCode);
}

const HostModule module("Language", &Install);

} // namespace

const std::string& LanguageCode() {
    return Code();
}

void SetInterfaceLanguage(const std::string& code) {
    Interface() = code.substr(0, 33);
}

void SetLanguageCode(const std::string& code) {
    Code() = code.substr(0, TarvViewLanguage::kLanguageCodeSize - 1);
}

} // namespace tarv::host::view
