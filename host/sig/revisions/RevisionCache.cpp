/*
 * Keeps one cache per source of bytes in a table keyed by the source's address, and within it
 * makes each revision and model once. Of clears out entries whose source is gone, then finds or
 * renews the one asked for. Model builds on Open, and both go through MadeOnce, which remembers a
 * failure as well as a value.
 */
#include "RevisionCache.h"

#include <unordered_map>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Document;
using tarv::pdf::SourceBytes;
using tarv::pdf::SourcePtr;

struct Held {
    std::weak_ptr<const SourceBytes> source;
    // The size shows growth in place, which the unchanged address would hide.
    size_t size = 0;
    std::unique_ptr<RevisionCache> cache;
};

std::unordered_map<const SourceBytes*, Held>& Caches() {
    static std::unordered_map<const SourceBytes*, Held> caches;
    return caches;
}

// The value that made is making, or the failure it ended with the first time.
template <class T, class Make> T& MadeOnce(T& value, std::exception_ptr& failure, Make make) {
    // A failure is thrown again without calling make, so a revision that could not be opened adds
    // to opened_ once.
    if (failure) std::rethrow_exception(failure);
    if (!value) {
        try {
            value = make();
        } catch (const std::exception&) {
            failure = std::current_exception();
            throw;
        }
    }
    return value;
}

} // namespace

RevisionCache& RevisionCache::Of(const Document& doc) {
    return Of(doc.Source());
}

RevisionCache& RevisionCache::Of(const SourcePtr& source) {
    if (!source) tarv::pdf::Fail(tarv::pdf::kErrParameter, "the document has no bytes");
    auto& caches = Caches();
    // Clearing first means a new source at the address of a gone one does not meet its old entry.
    for (auto it = caches.begin(); it != caches.end();)
        it = it->second.source.expired() ? caches.erase(it) : std::next(it);
    Held& held = caches[source.get()];
    // Bytes grown in place are other bytes: the last revision is not what it was.
    if (held.source.lock() != source || held.size != source->size() || !held.cache) {
        held.source = source;
        held.size = source->size();
        // This destroys the former cache, so references got from it end here.
        held.cache.reset(new RevisionCache(source));
    }
    return *held.cache;
}

size_t RevisionCache::Kept() {
    return Caches().size();
}

std::shared_ptr<Document> RevisionCache::Open(int64_t end) {
    Made<std::shared_ptr<Document>>& made = revisions_[end];
    return MadeOnce(made.value, made.failure, [&]() -> std::shared_ptr<Document> {
        // Counted inside the maker, so a repeated request adds nothing.
        ++opened_;
        SourcePtr source = source_.lock();
        if (!source || end <= 0) tarv::pdf::Fail(tarv::pdf::kErrParameter, "no such revision");
        tarv::pdf::OpenOptions options;
        options.repair = false;
        return Document::Open(SourceBytes::Prefix(source, static_cast<size_t>(end)), options);
    });
}

// References from Model or Finding for this end are invalid afterwards, while a document from Open
// lives on with its holders. Remembered failures go too, so a later use tries again.
void RevisionCache::Release(int64_t end) {
    models_.erase(end);
    revisions_.erase(end);
    findings_.erase(end);
}

const RevisionModel& RevisionCache::Model(int64_t end) {
    Made<std::unique_ptr<RevisionModel>>& made = models_[end];
    return *MadeOnce(made.value, made.failure, [&] {
        return std::make_unique<RevisionModel>(BuildModel(Open(end), streams_));
    });
}

} // namespace tarv::host::sig
