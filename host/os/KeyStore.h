// The host's key store: small secrets under item names, kept in one file of the profile
// ("<profile>/KeyStore/items", folder 0700, file 0600) apart from the files they protect.
// Every operation reads the file afresh under an exclusive lock of the folder's lock file, so
// that several processes share the items; a change is written to a temporary file in the same
// folder, flushed and renamed over the old one.  Values are wiped from memory after use.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarv::host::keystore {

// The file that holds the items.
std::string StorePath();

// False when the name is taken.  Throws std::runtime_error when the store cannot be read or
// written.
bool Add(const std::string& name, const std::vector<uint8_t>& value);
// The value, or nothing.  The caller wipes it.
std::optional<std::vector<uint8_t>> Find(const std::string& name);
bool Remove(const std::string& name);
// Names of the items, in order.
std::vector<std::string> Names();

} // namespace tarv::host::keystore
