#include "BlockList.h"

#include <cstdlib>

namespace tarv::host {
namespace {

constexpr uint64_t kLiveMark = 0x6b636f6c42767261; // "arvBlock"

} // namespace

BlockList::~BlockList() {
    while (first_) {
        Header* h = first_;
        first_ = h->next;
        h->mark = 0;
        std::free(h);
    }
}

void BlockList::Link(Header* h) {
    h->mark = kLiveMark;
    h->prev = nullptr;
    h->next = first_;
    if (first_) first_->prev = h;
    first_ = h;
    ++count_;
}

void BlockList::Unlink(Header* h) {
    (h->prev ? h->prev->next : first_) = h->next;
    if (h->next) h->next->prev = h->prev;
    h->mark = 0;
    --count_;
}

void* BlockList::Add(uint32_t size) {
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + (size ? size : 1)));
    if (!h) return nullptr;
    Link(h);
    return h + 1;
}

void* BlockList::Resize(void* block, uint32_t size) {
    Header* h = HeaderOf(block);
    Unlink(h);
    auto* moved = static_cast<Header*>(std::realloc(h, sizeof(Header) + (size ? size : 1)));
    Link(moved ? moved : h);
    return moved ? moved + 1 : nullptr;
}

void BlockList::Remove(void* block) {
    Header* h = HeaderOf(block);
    Unlink(h);
    std::free(h);
}

bool BlockList::Live(const void* block) {
    return HeaderOf(block)->mark == kLiveMark;
}

} // namespace tarv::host
