// "TelvorHFT" entry 9: a signature's status shown again.  The headless plug-in has nothing to
// draw: the call is only recorded (the call log holds it).
#include "core/Host.h"

#include <TarvRizOreHFT.h>

namespace tarv::host::sig {
namespace {

void UpdateDisplay(TarvPDDoc, int32_t) {}

void Install(Host& h) {
    h.Define<&UpdateDisplay>("TelvorHFT", TarvTelvorDisplay::kUpdateDisplay);
}

const HostModule module("TelvorHFT display", &Install);

} // namespace
} // namespace tarv::host::sig
