// The "TarvKeyStore" table over the file-backed key store.
#include "KeyStore.h"

#include "core/Host.h"

#include <TarvKeyStoreHFT.h>

#include <cstring>
#include <stdexcept>
#include <string.h>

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

// Runs f; a store that cannot be read or written raises the host's error.
template <class F> auto Guard(F&& f) {
    try {
        return f();
    } catch (const std::runtime_error&) {
        Host::Get().Raise(kTarvKeyStoreErrIO);
    }
}

TarvBool32 AddEntry(const char* name, const void* bytes, uint32_t length) {
    std::string n = NameArg(name);
    if (!bytes || length == 0 || length > kMaxValue) Host::Get().Raise(kTarvKeyStoreErrParameter);
    std::vector<uint8_t> value(static_cast<const uint8_t*>(bytes),
                               static_cast<const uint8_t*>(bytes) + length);
    bool added = Guard([&] { return Add(n, value); });
    explicit_bzero(value.data(), value.size());
    return added ? 1 : 0;
}

int32_t FindEntry(const char* name, void* buffer, uint32_t capacity) {
    std::string n = NameArg(name);
    auto value = Guard([&] { return Find(n); });
    if (!value) return -1;
    auto length = static_cast<int32_t>(value->size());
    if (buffer && capacity >= value->size()) std::memcpy(buffer, value->data(), value->size());
    explicit_bzero(value->data(), value->size());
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
