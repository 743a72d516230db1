// The small host services of TarvSigHostHFT.h, and what tests set of them.
#pragma once
#include <cstdint>
#include <string>

namespace tarv::host::sig {

// Answers of "CoreTool" 129, "FeatHFT" 5 and "XFA" 1 (0 until set; a new host resets them).
void SetTrustedMode(int32_t answer);
void SetFeatureQuery(int32_t answer);
void SetXFAPresent(int32_t answer);

// A verdict for the certification check ("TelvorPrivHFT" 29) of doc, taken before the handler
// validates: a certification that validates, changes nothing it forbids and is trusted for
// certification (false until set).
void SetCertificationValid(void* doc, bool valid);
// A verdict for every document read from the file at path (a document's own verdict wins).
void SetCertificationValidForFile(const std::string& path, bool valid);
// The verdict a test set for the document's certification, or for its file (false when none
// was set).
bool CertificationMarkedValid(void* doc);
// The next n opens of a named counter ("CoreTool" 411) answer null.
void RefuseCounters(int n);
// The uses of a named counter and the observers registered now.
int32_t CounterUses(const std::string& name);
size_t Observers();

} // namespace tarv::host::sig
