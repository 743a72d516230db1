// The generator method of the library's older interface: the one way to see additions.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "SeedRecorder.h"

#include <openssl/rand.h>

namespace {

const RAND_METHOD* gForward = nullptr;
std::vector<AddedSeed> gAdded;

int Seed(const void* b, int n) {
    return gForward->seed ? gForward->seed(b, n) : 1;
}
int Bytes(unsigned char* b, int n) {
    return gForward->bytes(b, n);
}
void Cleanup() {}
int Add(const void* b, int n, double entropy) {
    gAdded.emplace_back(std::string(static_cast<const char*>(b), static_cast<size_t>(n)), entropy);
    return gForward->add ? gForward->add(b, n, entropy) : 1;
}
int Status() {
    return gForward->status ? gForward->status() : 1;
}

const RAND_METHOD kRecorder{&Seed, &Bytes, &Cleanup, &Add, &Bytes, &Status};

} // namespace

bool StartRecordingSeeds() {
    gAdded.clear();
    gForward = RAND_get_rand_method();
    return gForward && RAND_set_rand_method(&kRecorder) == 1;
}

std::vector<AddedSeed> StopRecordingSeeds() {
    RAND_set_rand_method(gForward);
    std::vector<AddedSeed> out;
    out.swap(gAdded);
    return out;
}
