// Tells whether an object is exactly of one type: Cast answers the object as P (a pointer
// to a const type), or null when it is of any other type, derived types included.
#pragma once
#include "HxUtil/Visitor.h"

#include <type_traits>

namespace HxUtil {

template <class P>
class CastingVisitor : public BaseVisitor, public Visitor<std::remove_pointer_t<P>> {
    static_assert(std::is_pointer_v<P> && std::is_const_v<std::remove_pointer_t<P>>,
                  "P is a pointer to a const type");

public:
    void Visit(std::remove_pointer_t<P>& visited) override { recorded_ = &visited; }

    // object is any visitable with a read-only Accept.
    template <class V> P Cast(const V& object) {
        recorded_ = nullptr;
        object.Accept(*this);
        return recorded_;
    }

private:
    P recorded_ = nullptr;
};

} // namespace HxUtil
