// Random-seed material: bytes of the system's random source and a digest of momentary
// system state.
#include "CUtil.h"
#include "PluginUtils.h"

#include "CHxDate.h"
#include "HostStrings.h"
#include "Jq_MemImpl.h"

#include "HxCrypt/Keys/AlgorithmID.h"
#include "HxCrypt/Algorithms/DigestContext.h"

#include <TarvDateHFT.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>

namespace {

uint32_t Low32(uint64_t v) {
    return static_cast<uint32_t>(v);
}

} // namespace

HxUtil::CMemBlob CUtil::DigestSystemState(uint32_t salt) {
    HxCrypt::CDigestContext md5(
        HxCrypt::CAlgorithmID(HxCrypt::COID::fromDotted("1.2.840.113549.2.5")));
    md5.updateUInt32(salt);

    CHxDate now;
    now.SetToNow();
    if (char* text = now.Format(TarvHxDate::kFormGeneral)) {
        md5.update(HxUtil::CConstMem(text, TextByteLength(text)));
        Jq_MemFree(text);
    }

    // Then what changes from moment to moment: the clocks at their finest grain, the
    // process's identity and usage figures, free memory and a stack address, each as four
    // bytes, most significant first.
    timespec monotonic{}, real{};
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    clock_gettime(CLOCK_REALTIME, &real);
    md5.updateUInt32(Low32(static_cast<uint64_t>(real.tv_nsec)));
    md5.updateUInt32(Low32(static_cast<uint64_t>(monotonic.tv_sec) * 1000000000u +
                           static_cast<uint64_t>(monotonic.tv_nsec)));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const uint64_t process[] = {
        static_cast<uint64_t>(getpid()),
        static_cast<uint64_t>(getppid()),
        static_cast<uint64_t>(usage.ru_utime.tv_usec),
        static_cast<uint64_t>(usage.ru_stime.tv_usec),
        static_cast<uint64_t>(usage.ru_maxrss),
        static_cast<uint64_t>(usage.ru_minflt),
        static_cast<uint64_t>(usage.ru_nvcsw),
    };
    for (uint64_t v : process)
        md5.updateUInt32(Low32(v));
    md5.updateUInt32(Low32(static_cast<uint64_t>(sysconf(_SC_AVPHYS_PAGES))));
    md5.updateUInt32(Low32(reinterpret_cast<uintptr_t>(&usage)));
    return md5.final();
}

HxUtil::CMemBlob CUtil::MakeRandomSeed(uint32_t salt) {
    HxUtil::CMemBlob seed = CollectSystemRandomSeed();
    seed.Append(DigestSystemState(salt));
    return seed;
}
