// What the layers hand over to the crypto layer's generator as seed material while recording.
#pragma once
#include <string>
#include <utility>
#include <vector>

// The bytes of one addition and the entropy they were counted as.
using AddedSeed = std::pair<std::string, double>;

// Drops what is waiting to be mixed in, so that only what follows is recorded; always true.
bool StartRecordingSeeds();
// What was handed over meanwhile and not yet mixed in (taken, so it is not mixed in).
std::vector<AddedSeed> StopRecordingSeeds();
