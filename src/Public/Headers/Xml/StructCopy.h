// Field-by-field copies from a structure being read into one being built, each under one key
// on both sides, and the iterators that walk a sequence as a range of texts or certificates
// and fill a sequence from one.  An absent key copies nothing.
#pragma once
#include "StructBuilder.h"

#include "HxUtil/Base.h"
#include "HxUtil/Iterator.h"
#include "HxUtil/OutputIterator.h"

#include <optional>
#include <string>

namespace StructureParser {

// The elements of a sequence, the first read when made; at the end it holds no sequence, and
// only two iterators at the end are equal.
template <class T> class InputIteratorImpl : public HxUtil::CBase, public HxUtil::IIterator<T> {
public:
    InputIteratorImpl() = default; // the end
    explicit InputIteratorImpl(const CSequence& sequence) : sequence_(sequence) { Next(); }

    HxUtil::IIterator<T>* Clone() const override { return new InputIteratorImpl(*this); }
    T& Get() const override { return current_; }
    bool Equals(const HxUtil::IIterator<T>* other) const override {
        auto* same = dynamic_cast<const InputIteratorImpl*>(other);
        return same && !same->sequence_ && !sequence_;
    }
    void Next() override {
        if (!sequence_) return;
        if (!sequence_->HasMore()) {
            sequence_.reset();
            return;
        }
        // Each element starts empty: a value of another kind must not repeat the last one.
        current_ = T();
        Read(*sequence_, current_);
    }

private:
    static void Read(CSequence& s, CHxText& out) { s.GetText(out); }
    static void Read(CSequence& s, HxCrypt::CCert& out) { s.GetCert(out); }

    std::optional<CSequence> sequence_;
    mutable T current_{};
};

} // namespace StructureParser

namespace StructureBuilder {

// Appends every element put to a sequence it does not own.
template <class T> class OutputIteratorImpl : public HxUtil::CBase, public HxUtil::IOutputIterator<T> {
public:
    explicit OutputIteratorImpl(Sequence* sequence) : sequence_(sequence) {}

    HxUtil::IOutputIterator<T>* Clone() const override { return new OutputIteratorImpl(*this); }
    void Put(const T& element) override { Append(*sequence_, element); }

private:
    static void Append(Sequence& s, const CHxText& x) { s.AppendText(x); }
    static void Append(Sequence& s, const HxCrypt::CCert& x) { s.AppendCert(x); }

    Sequence* sequence_;
};

} // namespace StructureBuilder

void CopyStructureText(const std::string& key, StructureParser::IMap& source,
                       StructureBuilder::Map& target);
// The certificate goes through the caller's buffer (start it as an empty certificate).
void CopyStructureCert(HxCrypt::CCert& buffer, const std::string& key,
                       StructureParser::IMap& source, StructureBuilder::Map& target);
// The sequence under key, as a new sequence the builder makes, under key in target.
void CopyStructureTextArray(const std::string& key, StructureParser::IMap& source,
                            StructureBuilder::Builder& builder, StructureBuilder::Map& target);
void CopyStructureCertArray(const std::string& key, StructureParser::IMap& source,
                            StructureBuilder::Builder& builder, StructureBuilder::Map& target);
StructureParser::CSequence GetStructureSequence(const std::string& key,
                                                StructureParser::IMap& source);
