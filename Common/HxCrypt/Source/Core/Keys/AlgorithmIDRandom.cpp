// The random bytes of parameter codecs (IVs, salts), drawn from the crypto back end's
// process-wide generator unless another source has been installed.
#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Algorithms/Random.h>

namespace HxCrypt {

namespace {
void BackEndRandom(uint8_t* out, uint32_t count) {
    generateRandom(out, count);
}

RandomFillProc gRandomFill = &BackEndRandom;
} // namespace

void SetRandomSource(RandomFillProc fill) {
    gRandomFill = fill ? fill : &BackEndRandom;
}

void RandomBlob(HxUtil::CMemBlob& buffer) {
    if (buffer.Size() == 0) return;
    gRandomFill(buffer.MakeUnique(), buffer.Size());
}

HxUtil::CMemBlob RandomBlob(uint32_t count) {
    HxUtil::CMemBlob out(count, 64);
    out.SetLength(count);
    RandomBlob(out);
    return out;
}

} // namespace HxCrypt
