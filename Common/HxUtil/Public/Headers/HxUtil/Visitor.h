// The acyclic visitor: a visitable accepts any visitor and calls it only when the visitor
// handles the visitable's exact type; otherwise the visitor's Unhandled runs.
#pragma once

namespace HxUtil {

class BaseVisitor {
public:
    virtual void Unhandled() {}
    virtual ~BaseVisitor() = default;
};

// One per visited type.  T is const X for read-only visits.
template <class T> class Visitor {
public:
    virtual void Visit(T& visited) = 0;

protected:
    ~Visitor() = default;
};

class BaseVisitable {
public:
    virtual ~BaseVisitable() = default;
    virtual void Accept(BaseVisitor& visitor) = 0;
};

// The body of every Accept: visits `self` as exactly T (T may be const-qualified).
template <class T> void AcceptAs(T& self, BaseVisitor& visitor) {
    if (auto* v = dynamic_cast<Visitor<T>*>(&visitor))
        v->Visit(self);
    else
        visitor.Unhandled();
}

} // namespace HxUtil
