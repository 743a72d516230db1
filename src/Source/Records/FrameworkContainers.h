// Data objects that other components hand over as broker containers: the instance a container
// holds for its signature, and the registries of the method tables of three kinds of data
// object (data stores, sized data stores, data-block streams), kept per instance and read
// again once the broker's unregister counter has moved.
#pragma once
#include "Framework.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

namespace Fyb_T_NMT {

// The instance that the container holds for its own signature.  CFybError "couldn't get
// signature" when the container has none, "invalid container" when the instance lookup fails;
// the broker's out-of-memory error throws std::bad_alloc.
void* FybContainerInstance(void* container);

// The method tables of one kind of data object, one per instance, in a list that counts them.
class TDelVTabList {
public:
    TDelVTabList(size_t count, const FybProcPair* methods);
    TDelVTabList(const TDelVTabList&) = delete;
    TDelVTabList& operator=(const TDelVTabList&) = delete;

    // The methods of the container's instance, in the order of the list (a method the instance
    // lacks is null).  Read through the broker on first use and again when the broker's
    // counter differs from the one seen when they were read.
    void* const* Methods(void* container);
    // Forgets every table.
    void Clear();
    size_t Count() const { return tables_.size(); }
    size_t MethodCount() const { return count_; }

private:
    struct Table {
        void* instance;
        int32_t counter;
        std::vector<void*> procs;
    };
    size_t count_;
    const FybProcPair* methods_;
    std::list<Table> tables_;
};

// The process-wide registries: data-block streams (GetNextBlock, Rewind), sized data stores
// (GetSize) and data stores (GetBlock).
TDelVTabList& DataBlockStreamVTabs();
TDelVTabList& SizedDataStoreVTabs();
TDelVTabList& DataStoreVTabs();

// Elements of the client's registry that let go of the stream tables when the client stops:
// a simple stream reads its blocks from a data store, a rewindable stream is a data-block
// stream, a positionable stream knows its size.
class CFybSimpleStreamTerminate : public LazyTerminate {
public:
    void Terminate() override { DataStoreVTabs().Clear(); }
};
class CFybRewindableStreamTerminate : public LazyTerminate {
public:
    void Terminate() override { DataBlockStreamVTabs().Clear(); }
};
class CFybPositionableStreamTerminate : public LazyTerminate {
public:
    void Terminate() override { SizedDataStoreVTabs().Clear(); }
};

} // namespace Fyb_T_NMT
