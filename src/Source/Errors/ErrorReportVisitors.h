// The visitors that showing an exception walks the chain with: special displays of a link
// (CustomDisplayVisitor) and the viewer document the chain names (WyDocFinderVisitor).
#pragma once
#include "Errors.h"
#include "ErrorsRmx.h"

#include "HxUtil/Base.h"
#include "HxUtil/Visitor.h"

#include <cstdint>

// Shows a link in its own way: a revision_error offers the update of the host component; a
// rights-management error 1296 offers the subscription update when the subscription-update
// hook is installed and runs.  `handled` is set once a link has been shown.
class CustomDisplayVisitor : public HxUtil::CBase,
                             public HxUtil::BaseVisitor,
                             public HxUtil::Visitor<const revision_error>,
                             public HxUtil::Visitor<const Rmx::RmxException> {
public:
    void Visit(const revision_error& e) override;
    void Visit(const Rmx::RmxException& e) override;

    int16_t handled = 0;
};

class WyDocFinderVisitor : public HxUtil::CBase,
                           public HxUtil::BaseVisitor,
                           public HxUtil::Visitor<const general_error>,
                           public HxUtil::Visitor<const validation_error>,
                           public HxUtil::Visitor<const revision_error> {
public:
    void Visit(const general_error& e) override { wyDoc = e.Document().wyDoc; }
    void Visit(const validation_error& e) override { wyDoc = e.Document().wyDoc; }
    void Visit(const revision_error& e) override { wyDoc = e.Document().wyDoc; }

    void* wyDoc = nullptr;
};
