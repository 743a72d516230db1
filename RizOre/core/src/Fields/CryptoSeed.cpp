#include "CryptoSeed.h"

#include <openssl/rand.h>

#include <climits>

void MixIntoCryptoGenerator(const void* bytes, size_t size) {
    while (size > 0) {
        const int n = size > INT_MAX ? INT_MAX : static_cast<int>(size);
        RAND_add(bytes, n, 0.0);
        bytes = static_cast<const unsigned char*>(bytes) + n;
        size -= static_cast<size_t>(n);
    }
}
