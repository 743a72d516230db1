// The system's private object-identifier arc.  Every identifier the system defines under
// its own arc (time-stamp server location, archived revocation information, the credential
// marker, the PKCS#12 secret types...) is this arc followed by its remaining arcs; writers
// and readers of every library take it from here.
#pragma once
#include <cstdint>
#include <string_view>

namespace HxCrypt {

inline constexpr std::string_view kOrvaneArc = "1.2.840.113583";
// The same arc as OBJECT IDENTIFIER contents octets.
inline constexpr uint8_t kOrvaneArcOctets[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x2F};

} // namespace HxCrypt
