#include "CertReuse.h"

#include <HxCrypt/Certificates/CertReuse.h>

#include <atomic>
#include <map>
#include <string_view>
#include <thread>

namespace HxCrypt {
namespace {

// Keyed by the input bytes, which the cached implementation itself holds.
using Decoded = std::map<std::string_view, HxUtil::COWPImpl<CCertImpl>, std::less<>>;

// The thread whose outermost scope is open (none while no scope is), and its certificates,
// which that thread alone touches.  No thread_local: the bundle is unloaded, and its dynamic
// thread storage would outlive it.
std::atomic<std::thread::id> gOwner{};
Decoded* gDecoded = nullptr;

bool Owner() {
    return gOwner.load(std::memory_order_acquire) == std::this_thread::get_id();
}

std::string_view Key(const HxUtil::IConstMem& bytes) {
    return {reinterpret_cast<const char*>(bytes.Data()), bytes.Size()};
}

} // namespace

CCertReuseScope::CCertReuseScope() : outermost_(false) {
    if (Owner()) return; // nested: the outer scope keeps the certificates
    auto* fresh = new Decoded();
    std::thread::id none;
    if (gOwner.compare_exchange_strong(none, std::this_thread::get_id())) {
        gDecoded = fresh;
        outermost_ = true;
    } else {
        delete fresh; // another thread's scope is open: no reuse on this one
    }
}

CCertReuseScope::~CCertReuseScope() {
    if (!outermost_) return;
    delete gDecoded;
    gDecoded = nullptr;
    gOwner.store(std::thread::id(), std::memory_order_release);
}

HxUtil::COWPImpl<CCertImpl> MakeCertImpl(const HxUtil::IConstMem& bytes) {
    const bool kept = bytes.Size() != 0 && Owner();
    if (kept)
        if (auto it = gDecoded->find(Key(bytes)); it != gDecoded->end()) return it->second;
    HxUtil::COWPImpl<CCertImpl> made(HxUtil::HostNew<CCertImpl>(bytes));
    if (kept) gDecoded->emplace(Key(made->Input()), made);
    return made;
}

} // namespace HxCrypt
