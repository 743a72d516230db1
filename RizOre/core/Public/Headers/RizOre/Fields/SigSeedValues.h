// The seed values of a signature field that the reasons logic reads: the reasons a signer may
// choose from and whether the signer may type one.
#pragma once
#include "CQelObj.h"

#include <cstdint>

struct SigSeedValues {
    CQelObj reasons; // the seed-value array of reasons, or the null object
    uint16_t reasonsEditable = 1;
};

void InitSigSeedValues(SigSeedValues& record);
void ReadSigSeedValues(SigSeedValues& record, const CQelObj& field);
