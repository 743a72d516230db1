// The host's keychains ("TarvKeychain", sdk/core/TarvKeychainHFT.h): password-protected PKCS#12 files
// in the profile's "Keychains" folder, read with OpenSSL, locked until unlocked in this host.
// The state (loaded keychains, references handed out, callbacks, CSSM) belongs to the current
// host; a new host starts with every keychain locked.
#pragma once
#include <TarvKeychainHFT.h>

#include <osutil/SecretBytes.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tarv::host::keychain {

// "<profile>/Keychains" and the search-list file in it.
std::string Folder();
std::string SearchListPath();
// The names on the search list, in order.
std::vector<std::string> SearchList();

// The administration entries (kAddKeychain ...), for tarvix and tests.
OSStatus AddKeychain(const std::string& path);
OSStatus RemoveKeychain(const std::string& name);
OSStatus AddIdentity(const std::string& keychain, std::string_view pkcs12,
                     const osutil::SecretBytes& password);
OSStatus RemoveIdentity(const std::string& keychain, std::string_view certificate);

// Unlocks with a password, as SecKeychainUnlock with usePassword does; locks again.
OSStatus Unlock(const std::string& keychain, const osutil::SecretBytes& password);
OSStatus Lock(const std::string& keychain);
// The keychain's CSP refuses the signature algorithm at CSSM_SignDataInit (or accepts it
// again); kept while the host lives.
OSStatus RefuseAlgorithm(const std::string& keychain, uint32_t algorithm, bool refuse = true);

// What the plug-in holds: references not yet released, CSSM initialisations and contexts.
size_t LiveReferences();
uint32_t CSSMInitCount();
size_t LiveContexts();

// The description of the last failure of a keychain file (the file and the cause), for tarvix.
const std::string& LastFailure();

} // namespace tarv::host::keychain
