#include "HxUtil/Exception.h"

namespace HxUtil {
namespace {

// Destroys a link unless it is the shared failure object (destructors do not throw).
void DestroyLink(ChainedException* link) noexcept {
    if (!link || link == &ChainingFailure::Instance()) return;
    delete link;
}

} // namespace

ChainedException::ChainedException(const ChainedException& other) noexcept
    : BaseVisitable(other), cause_(other.cause_ ? CloneCause(*other.cause_) : nullptr) {}

ChainedException::~ChainedException() {
    ReleaseCause();
}

void ChainedException::ReleaseCause() noexcept {
    ChainedException* old = cause_;
    cause_ = nullptr;
    DestroyLink(old);
}

void ChainedException::Accept(BaseVisitor& visitor) {
    AcceptAs(*this, visitor);
}
void ChainedException::Accept(BaseVisitor& visitor) const {
    AcceptAs(*this, visitor);
}

bool ChainedException::Matches(const ChainedException*) const {
    return false;
}

ChainedException* ChainedException::CloneCause(const ChainedException& cause) noexcept {
    try {
        if (ChainedException* copy = cause.Clone()) return copy;
    } catch (...) {
        // Clone is any link's own: whatever it throws (no memory, a failing copy), the chain
        // records that a cause was lost, as its contract says.
    }
    return &ChainingFailure::Instance();
}

void ChainedException::SetCause(const ChainedException& cause) noexcept {
    if (this == &ChainingFailure::Instance()) return; // the shared object never has a cause
    // The new cause may be part of the current chain: copy it before letting go of the old.
    ChainedException* fresh = CloneCause(cause);
    ReleaseCause();
    cause_ = fresh;

    ChainingFailure* shared = &ChainingFailure::Instance();
    ChainedException* holder = this;
    ChainedException* link = cause_;
    while (link) {
        if (link != shared && link->Matches(this) && Matches(link)) {
            holder->cause_ = link->cause_;
            link->cause_ = nullptr;
            DestroyLink(link);
            link = holder->cause_;
        } else {
            holder = link;
            link = link->cause_;
        }
    }
}

const ChainedException& ChainedException::Innermost() const {
    const ChainedException* link = this;
    while (link->cause_)
        link = link->cause_;
    return *link;
}

ChainedException::CauseIterator ChainedException::begin() const {
    return CauseIterator(this);
}
ChainedException::CauseIterator ChainedException::end() const {
    return CauseIterator();
}

const ChainedException& ChainedException::CauseIterator::operator*() const {
    if (link_) return *link_;
    return ChainingFailure::Instance();
}

void CErr::Accept(BaseVisitor& visitor) {
    AcceptAs(*this, visitor);
}
void CErr::Accept(BaseVisitor& visitor) const {
    AcceptAs(*this, visitor);
}
ChainedException* CErr::Clone() const {
    return new CErr(*this);
}

void SimpleException::Accept(BaseVisitor& visitor) {
    AcceptAs(*this, visitor);
}
void SimpleException::Accept(BaseVisitor& visitor) const {
    AcceptAs(*this, visitor);
}
ChainedException* SimpleException::Clone() const {
    return new SimpleException(*this);
}

bool SimpleException::Matches(const ChainedException* other) const {
    auto* simple = dynamic_cast<const SimpleException*>(other);
    return simple && simple->code_ == code_;
}

ChainingFailure& ChainingFailure::Instance() {
    static ChainingFailure shared;
    return shared;
}

void ChainingFailure::Accept(BaseVisitor& visitor) {
    AcceptAs(*this, visitor);
}
void ChainingFailure::Accept(BaseVisitor& visitor) const {
    AcceptAs(*this, visitor);
}

ChainedException* ChainingFailure::Clone() const {
    return &Instance();
}

bool ChainingFailure::Matches(const ChainedException* other) const {
    return other == &Instance();
}

void Check(bool condition, uint32_t innerCode, uint32_t outerCode, const char* file, int32_t line) {
    if (condition) return;
    ThrowChained(outerCode, file, line, SimpleException(innerCode, file, line));
}

void ThrowChained(uint32_t code, const char* file, int32_t line, const ChainedException& cause) {
    SimpleException e(code, file, line);
    e.SetCause(cause);
    throw e;
}

} // namespace HxUtil
