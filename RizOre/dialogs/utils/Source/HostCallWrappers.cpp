// The host memory holders.
#include <RizOreDialogs/HostCallWrappers.h>

#include <HostAccess.h>

void HostMemHolder::release() {
    if (block_) HxUtil::HostFree(block_);
    block_ = nullptr;
}
