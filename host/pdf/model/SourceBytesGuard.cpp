/*
 * Keeps a fixed table of guarded address ranges and answers SIGBUS from it. Claim installs the
 * handler on first use, takes a free slot and publishes its range; OnBus searches the slots below
 * the high-water mark for the faulting address. The slot index is the caller's handle for Faulted,
 * MarkFaulted and Release.
 */
#include "SourceBytesGuard.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace tarv::pdf::guard {
namespace {

// The handler reads these without a lock: a slot is published by its end (set last, cleared
// first), so that a half-made or half-cleared slot matches no address.
struct Slot {
    std::atomic<uintptr_t> begin{0}, end{0};
    std::atomic<bool> used{false}, faulted{false};
};

// A static array, so the handler needs neither an allocation nor a lock.
constexpr size_t kSlots = 4096;
Slot gSlots[kSlots];
std::atomic<size_t> gHigh{0}; // no slot at or above this is used
uintptr_t gPageMask = 0;
struct sigaction gPrevious {};

// The SA_SIGINFO flag tells which of the two handler members the previous action set.
void Chain(int sig, siginfo_t* info, void* context) {
    if (gPrevious.sa_flags & SA_SIGINFO) {
        if (gPrevious.sa_sigaction) {
            gPrevious.sa_sigaction(sig, info, context);
            return;
        }
    } else if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
        gPrevious.sa_handler(sig);
        return;
    }
    // The default action: the faulting read runs again and ends the process as before.
    signal(sig, SIG_DFL);
}

void OnBus(int sig, siginfo_t* info, void* context) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    const size_t high = gHigh.load(std::memory_order_acquire);
    for (size_t i = 0; i < high; ++i) {
        Slot& s = gSlots[i];
        const uintptr_t end = s.end.load(std::memory_order_acquire);
        // The end is exclusive, so an unpublished slot, whose end is 0, is skipped here.
        if (at >= end || at < s.begin.load(std::memory_order_acquire)) continue;
        void* page = reinterpret_cast<void*>(at & gPageMask);
        if (mmap(page, ~gPageMask + 1, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) == MAP_FAILED)
            break;
        s.faulted.store(true, std::memory_order_release);
        return;
    }
    // Reached when no slot holds the address, or when the zero page could not be mapped.
    Chain(sig, info, context);
}

void Install() {
    // With pages of 4096 bytes the mask clears the low 12 bits, and ~gPageMask + 1 gives 4096
    // back.
    gPageMask = ~(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
    struct sigaction sa {};
    sa.sa_sigaction = &OnBus;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGBUS, &sa, &gPrevious);
}

} // namespace

int Claim(const void* base, size_t length) {
    static std::once_flag installed;
    std::call_once(installed, Install);
    for (size_t i = 0; i < kSlots; ++i) {
        Slot& s = gSlots[i];
        if (s.used.exchange(true, std::memory_order_acq_rel)) continue;
        // Clears what an earlier holder left, before the new range is published.
        s.faulted.store(false, std::memory_order_relaxed);
        s.begin.store(reinterpret_cast<uintptr_t>(base), std::memory_order_release);
        s.end.store(reinterpret_cast<uintptr_t>(base) + length, std::memory_order_release);
        size_t high = gHigh.load(std::memory_order_acquire);
        // Raises the mark to i + 1 unless another thread has already put it higher; Release does
        // not lower it.
        while (high <= i && !gHigh.compare_exchange_weak(high, i + 1, std::memory_order_acq_rel))
            ;
        return static_cast<int>(i);
    }
    return -1;
}

void Release(int slot) {
    if (slot < 0) return;
    Slot& s = gSlots[slot];
    s.end.store(0, std::memory_order_release);
    s.begin.store(0, std::memory_order_release);
    s.used.store(false, std::memory_order_release);
}

bool Faulted(int slot) {
    return slot >= 0 && gSlots[slot].faulted.load(std::memory_order_acquire);
}

void MarkFaulted(int slot) {
    if (slot >= 0) gSlots[slot].faulted.store(true, std::memory_order_release);
}

} // namespace tarv::pdf::guard
