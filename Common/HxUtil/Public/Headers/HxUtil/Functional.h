// Polymorphic predicates and functions.
#pragma once

namespace HxUtil {

template <class Result> class virtual_nullary_function {
public:
    virtual Result operator()() const = 0;
    // The virtual destructor also makes kDeletedByDelete true, so HostNew and Destroy handle
    // derived objects with new and delete.
    virtual ~virtual_nullary_function() = default;
};

template <class Arg, class Result> class virtual_unary_function {
public:
    virtual Result operator()(Arg argument) const = 0;
    virtual ~virtual_unary_function() = default;
};

template <class Arg1, class Arg2, class Result> class virtual_binary_function {
public:
    // The call is const, so an implementation that accumulates results needs mutable members or
    // outside state.
    virtual Result operator()(Arg1 first, Arg2 second) const = 0;
    virtual ~virtual_binary_function() = default;
};

} // namespace HxUtil
