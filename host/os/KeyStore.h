// The host's key store: small secrets under item names, kept in one file of the profile
// ("<profile>/KeyStore/items", folder 0700, file 0600) apart from the files they protect.
// Every operation reads the file afresh under an exclusive lock of the folder's lock file, so
// that several processes share the items; a change replaces the file through a temporary file
// in the same folder (osutil::AtomicFile).  Values and the file's bytes are held in wiped
// buffers only.
#pragma once
#include <osutil/SecretBytes.h>

#include <optional>
#include <string>
#include <vector>

namespace tarv::host::keystore {

// The file that holds the items.
std::string StorePath();

// False when the name is taken.  Throws std::runtime_error, naming the file and the cause,
// when the store cannot be read or written; the file is then as it was.
bool Add(const std::string& name, const osutil::SecretBytes& value);
// The value, or nothing.
std::optional<osutil::SecretBytes> Find(const std::string& name);
bool Remove(const std::string& name);
// Names of the items, in order.
std::vector<std::string> Names();

} // namespace tarv::host::keystore
