// The options of tarvix sign and the checks they need before anything is signed
// (SignOptions.cpp): format and digest names, the rectangle of a new field, the formats that
// cannot take a digest or a time-stamp, and the format the profile chooses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvix {

struct Rect {
    size_t page = 0; // from 0
    double box[4] = {0, 0, 0, 0};
};

struct SignOptions {
    std::string id, passwordFile, passwordEnv, field, reason, format, digest, tsa, appearance;
    std::string snapshots; // where the dialogs' pictures go, none when empty
    bool hasRect = false;
    Rect rect;
    int32_t certify = 0; // 1 to 3: the permission; -1: a certification the handler asks for
};

// The format's name for "1" to "3" or a name; "" for anything else.
std::string FormatName(const std::string& v);
// The digest's name in capitals ("sha-1" is "SHA1"); "" for one that is not known.
std::string DigestName(std::string v);

// Why the digest or time-stamp asked for cannot go with format; "" when they can.  what names
// where the format comes from ("--format X", "the profile's format X").
std::string FormatConflict(const SignOptions& o, const std::string& format,
                           const std::string& what);

bool ParseNumber(const std::string& s, double& out);
// PAGE:X1,Y1,X2,Y2 with PAGE from 1.
bool ParseRect(const std::string& v, Rect& r);

// The format the profile signs with when --format names none: the signature layer's
// "SignFormat" of cabinet "RizOre" in section "Security"; "" when it names no known format.
// Runs while the bundle runs (the host's preference store is up).
std::string ProfileFormat();

} // namespace tarvix
