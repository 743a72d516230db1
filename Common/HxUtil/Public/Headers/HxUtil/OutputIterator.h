// Polymorphic output sinks: a consumer supplies an IOutputIterator and the producer puts
// elements into it.  CVirtualInserter inserts copies into a container at a position.
#pragma once
#include "HxUtil/Base.h"
#include "HxUtil/VirtualDestructor.h"

#include <utility>

namespace HxUtil {

template <class T> class IOutputIterator : public VirtualDestructor {
public:
    virtual IOutputIterator* Clone() const = 0;
    virtual void Put(const T& element) = 0;
};

// How a copy of an element goes into a container (pointer lists specialise it).
template <class Container> struct InsertTraits {
    template <class It, class E> static It Insert(Container& c, It position, const E& element) {
        return c.insert(position, element);
    }
    static auto End(Container& c) { return c.end(); }
};

template <class Container, class It> class CVirtualInserterBase {
public:
    CVirtualInserterBase(Container& container, It position)
        : container_(&container), position_(std::move(position)) {}

protected:
    Container* container_;
    It position_;
};

// Puts copies before the position, so the elements arrive in the order put.
template <class T, class Container, class It = typename Container::iterator>
class CVirtualInserter : public CBase,
                         public IOutputIterator<T>,
                         public CVirtualInserterBase<Container, It> {
public:
    CVirtualInserter(Container& container, It position)
        : CVirtualInserterBase<Container, It>(container, std::move(position)) {}
    explicit CVirtualInserter(Container& container)
        : CVirtualInserter(container, InsertTraits<Container>::End(container)) {}

    IOutputIterator<T>* Clone() const override { return new CVirtualInserter(*this); }
    void Put(const T& element) override {
        this->position_ =
            InsertTraits<Container>::Insert(*this->container_, this->position_, element);
        ++this->position_;
    }
};

} // namespace HxUtil
