// The identifier of one exchange of data by FDF: "qvkline:" KIND ":" the current date and time
// (the host's date text form 5) ":" and 8 upper-case hexadecimal digits of 4 random bytes.
#pragma once
#include <string>

std::string MakePacketID(const char* kind); // kind: "certExport", "tsaConfig", ...
