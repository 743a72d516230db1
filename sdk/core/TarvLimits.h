// The bound both sides keep on one object read whole into memory: a certificate, a CRL or a
// server's answer, from a file or from the network.  Anything larger is refused, and the
// refusal names this bound.
#pragma once
#include <cstdint>

constexpr uint32_t kTarvMaxObjectSize = 16u << 20;
