// The root of every interface of the libraries: deletable through an interface pointer.
#pragma once

namespace HxUtil {

class VirtualDestructor {
public:
    virtual ~VirtualDestructor() = default;
};

} // namespace HxUtil
