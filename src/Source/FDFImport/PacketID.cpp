/*
 * Builds an identifier from a fixed prefix, the kind, the current time and four random bytes,
 * which tell apart packets of the same moment.
 */
#include "PacketID.h"

#include "Jq_MemImpl.h"
#include "Jq_TimeDate.h"

#include <HxCrypt/Algorithms/Random.h>

#include <TarvDateHFT.h>

#include <cstdio>

std::string MakePacketID(const char* kind) {
    CHxDate now;
    now.SetToCurrent();
    char* date = now.Format(TarvHxDate::kFormGeneralizedTime);
    std::string id = std::string("qvkline:") + (kind ? kind : "") + ":" + (date ? date : "") + ":";
    // Freed only now, because id has copied the characters.
    if (date) Jq_MemFree(date);
    HxCrypt::ensureRandomGenerator();
    uint8_t random[4];
    HxCrypt::generateRandom(random, sizeof random);
    // Eight digits and the terminating null: bytes 0A FF 00 1B give "0AFF001B".
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", random[0], random[1], random[2], random[3]);
    return id + hex;
}
