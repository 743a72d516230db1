// What is added to the crypto library's generator while recording, kept apart from the crypto
// object model's headers, whose names clash with the library's.
#pragma once
#include <string>
#include <utility>
#include <vector>

// The bytes of one addition and the entropy they were counted as.
using AddedSeed = std::pair<std::string, double>;

// Puts a generator method in place that records additions and forwards every call to the
// method it replaces; false when the library refuses it.
bool StartRecordingSeeds();
// Puts the earlier method back; what was added meanwhile.
std::vector<AddedSeed> StopRecordingSeeds();
