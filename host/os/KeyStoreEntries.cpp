// The "TarvKeyStore" table over the file-backed key store.
#include "KeyStore.h"

#include "core/Host.h"

#include <TarvKeyStoreHFT.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tarv::host::keystore {
namespace {

constexpr size_t kMaxName = 1023;
constexpr uint32_t kMaxValue = 4096;

std::string NameArg(const char* name) {
    if (!name) Host::Get().Raise(kTarvKeyStoreErrParameter);
    size_t n = strnlen(name, kMaxName + 1);
    if (n == 0 || n > kMaxName) Host::Get().Raise(kTarvKeyStoreErrParameter);
    return std::string(name, n);
}

// Runs f; a store that cannot be read or written raises the host's error, after saying on
// stderr which file and why.
template <class F> auto Guard(F&& f) {
    try {
        return f();
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "tarvix host: %s\n", e.what());
        Host::Get().Raise(kTarvKeyStoreErrIO);
    }
}

TarvBool32 AddEntry(const char* name, const void* bytes, uint32_t length) {
    std::string n = NameArg(name);
    if (!bytes || length == 0 || length > kMaxValue) Host::Get().Raise(kTarvKeyStoreErrParameter);
    osutil::SecretBytes value(bytes, length);
    return Guard([&] { return Add(n, value); }) ? 1 : 0;
}

int32_t FindEntry(const char* name, void* buffer, uint32_t capacity) {
    std::string n = NameArg(name);
    auto value = Guard([&] { return Find(n); });
    if (!value) return -1;
    auto length = static_cast<int32_t>(value->size());
    if (buffer && capacity >= value->size()) std::memcpy(buffer, value->data(), value->size());
    return length;
}

TarvBool32 RemoveEntry(const char* name) {
    std::string n = NameArg(name);
    return Guard([&] { return Remove(n); }) ? 1 : 0;
}

void Install(Host& h) {
    if (!h.Find("TarvKeyStore")) h.Publish("TarvKeyStore", 1);
    h.Define<&AddEntry>("TarvKeyStore", TarvKeyStore::kAdd);
    h.Define<&FindEntry>("TarvKeyStore", TarvKeyStore::kFind);
    h.Define<&RemoveEntry>("TarvKeyStore", TarvKeyStore::kRemove);
}

const HostModule module("TarvKeyStore", &Install);

} // namespace
} // namespace tarv::host::keystore
