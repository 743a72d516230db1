// What the comparator and the signature walk learn of the revisions of a document's bytes,
// kept while the bytes stay the same: each revision (a prefix of the bytes, shared, not copied)
// opened once, its model built once, the data of its streams by place (CanonText.h), and the
// comparator's findings about each signed revision.  A revision or a model that fails, fails
// again the same way without being tried again.
//
// One cache belongs to each source of bytes (Document::Source()).  It is made anew when the
// bytes change (a save that the document reads from) and dropped once the document is gone,
// at the next use of any cache; it never keeps the document's source alive.
#pragma once
#include "CanonText.h"
#include "RevisionModel.h"

#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace tarv::host::sig {

class RevisionCache {
public:
    // The cache of the bytes doc reads; fails (tarv::pdf::Error) for a document without any.
    static RevisionCache& Of(const tarv::pdf::Document& doc);
    static RevisionCache& Of(const tarv::pdf::SourcePtr& source);

    // The revision made of the first end bytes, opened without repair.
    std::shared_ptr<tarv::pdf::Document> Open(int64_t end);
    // Its model (RevisionModel.h).
    const RevisionModel& Model(int64_t end);
    StreamPlaces& Streams() { return streams_; }
    // Lets go of that revision, its model and the finding about it once their reader is done
    // with them (a walk over the revision, a signature's line printed), so that a run holds a
    // few revisions, not all: a later use opens the revision and compares it again.
    void Release(int64_t end);
    // How many revisions were opened (or tried), for tests.
    size_t Opened() const { return opened_; }
    // How many findings are kept, for tests.
    size_t Findings() const { return findings_.size(); }
    // How many caches are kept, for tests.
    static size_t Kept();

    // The comparator's finding about the signed revision made of the first end bytes: made by
    // make the first time it is asked.  One type of finding per cache.
    template <class T> const T& Finding(int64_t end, const std::function<T()>& make) {
        std::shared_ptr<const void>& slot = findings_[end];
        if (!slot) slot = std::make_shared<const T>(make());
        return *static_cast<const T*>(slot.get());
    }

    RevisionCache(const RevisionCache&) = delete;
    RevisionCache& operator=(const RevisionCache&) = delete;

private:
    explicit RevisionCache(const tarv::pdf::SourcePtr& source) : source_(source) {}

    template <class T> struct Made {
        T value{};
        std::exception_ptr failure;
    };

    std::weak_ptr<const tarv::pdf::SourceBytes> source_;
    std::map<int64_t, Made<std::shared_ptr<tarv::pdf::Document>>> revisions_;
    std::map<int64_t, Made<std::unique_ptr<RevisionModel>>> models_;
    std::map<int64_t, std::shared_ptr<const void>> findings_;
    StreamPlaces streams_;
    size_t opened_ = 0;
};

} // namespace tarv::host::sig
