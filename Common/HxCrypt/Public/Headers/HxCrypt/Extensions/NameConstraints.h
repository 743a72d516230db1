// nameConstraints: the base general name of each permitted and excluded subtree.
#pragma once
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/PtrList.h>

namespace HxCrypt {

class CNameConstraints : public HxUtil::CBase, public ICodec {
public:
    using Names = HxUtil::CPtrList<CGeneralName>;
    using Iterator = HxUtil::IIterator<const CGeneralName>;

    CNameConstraints() = default;
    explicit CNameConstraints(const HxUtil::IConstMem& der) { decode(der); }
    CNameConstraints(const CNameConstraints& other) = default;

    // Subtrees are written with their base only.
    BER::CEncoderRef encode() const override;
    // Appends the subtrees read to those already held.
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CNameConstraints(*this); }

    const Names& permitted() const { return permitted_; }
    const Names& excluded() const { return excluded_; }
    Names& permitted() { return permitted_; }
    Names& excluded() { return excluded_; }
    // New iterators owned by the caller.
    Iterator* permittedBegin() const;
    Iterator* permittedEnd() const;
    Iterator* excludedBegin() const;
    Iterator* excludedEnd() const;

private:
    Names permitted_, excluded_;
};

} // namespace HxCrypt
