// The process random generator.
#include "CryptoTestSupport.h"

#include "BSafe/LibContext.h"

#include <HxCrypt/Algorithms/Random.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

using namespace cryptotest;

namespace {

// Checks that the generator gives differing output, respects a zero length and reseeds on request.
// Its output cannot be predicted, so draws are compared with each other and with a zero-filled
// buffer. Reseeding is observed through a counter in OpenSSL's primary generator, since the drawn
// bytes would not reveal it.
class Random : public CryptoTest {};

TEST_F(Random, DrawsFreshBytes) {
    EXPECT_TRUE(HxCrypt::ensureRandomGenerator());
    Bytes a(64, 0), b(64, 0);
    HxCrypt::generateRandom(a.data(), uint32_t(a.size()));
    HxCrypt::generateRandom(b.data(), uint32_t(b.size()));
    EXPECT_NE(a, Bytes(64, 0));
    EXPECT_NE(a, b);
}

TEST_F(Random, ZeroLengthWritesNothing) {
    uint8_t guard = 0xAB;
    HxCrypt::generateRandom(&guard, 0);
    EXPECT_EQ(guard, 0xAB);
}

TEST_F(Random, IdentifierBytesAreFresh) {
    Bytes a(32, 0), b(32, 0);
    HxCrypt::generateIdentifierBytes(a.data(), uint32_t(a.size()));
    HxCrypt::generateIdentifierBytes(b.data(), uint32_t(b.size()));
    EXPECT_NE(a, Bytes(32, 0));
    EXPECT_NE(a, b);
}

// How many times the layer's primary generator has been seeded.
unsigned ReseedCount() {
    // A get0 call lends the pointer, so it must not be freed here.
    EVP_RAND_CTX* primary = RAND_get0_primary(HxCrypt::BSafe::LibContext());
    unsigned count = 0;
    OSSL_PARAM params[] = {OSSL_PARAM_uint(OSSL_DRBG_PARAM_RESEED_COUNTER, &count), OSSL_PARAM_END};
    EXPECT_EQ(EVP_RAND_CTX_get_params(primary, params), 1);
    return count;
}

TEST_F(Random, ReseedsWithExtraMaterial) {
    // Setting the generator up before the first reading keeps that step out of the measured
    // difference.
    ASSERT_TRUE(HxCrypt::ensureRandomGenerator());
    // Each call reseeds the generator at once, with extra material and without.
    const unsigned before = ReseedCount();
    HxCrypt::reseedRandomGenerator(Blob(Pattern(48)));
    EXPECT_EQ(ReseedCount(), before + 1);
    // An empty blob adds no material but must still raise the counter by one.
    HxCrypt::reseedRandomGenerator(HxUtil::CMemBlob());
    EXPECT_EQ(ReseedCount(), before + 2);
    Bytes a(16, 0), b(16, 0);
    HxCrypt::generateRandom(a.data(), uint32_t(a.size()));
    HxCrypt::generateRandom(b.data(), uint32_t(b.size()));
    EXPECT_NE(a, b);
}

} // namespace
