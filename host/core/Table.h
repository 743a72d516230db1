// One published host function table.
#pragma once
#include "Entries.h"

#include <deque>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace tarv::host {

class Table {
public:
    static constexpr unsigned kSlots = 1024;

    Table(std::string name, uint32_t version, uint32_t report, unsigned slots = kSlots);
    // Entry states hold a view of the name and thunks point at them: a table stays put.
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const std::string& Name() const { return name_; }
    uint32_t Version() const { return version_; }
    uint32_t Report() const { return report_; }
    TarvHFT Hft() { return procs_.data(); }
    unsigned Slots() const { return static_cast<unsigned>(procs_.size()); }

    // Sets entry n to the host function Fn, with logging and the fail switch.
    // Setting an entry another definition set already, with another function, is recorded.
    template <auto Fn> void Set(unsigned n) {
        TarvProc proc = Put<Fn>(n);
        if (set_.at(n) == kDefined && procs_[n] != proc) redefined_.push_back(n);
        set_[n] = kDefined;
        procs_[n] = proc;
    }
    // A stand-in that any later definition replaces without a record.
    template <auto Fn> void SetFallback(unsigned n) {
        procs_.at(n) = Put<Fn>(n);
        set_.at(n) = kFallback;
    }
    // A deliberate replacement of whatever the entry held (a wrapper over the earlier one).
    template <auto Fn> void Replace(unsigned n) {
        procs_.at(n) = Put<Fn>(n);
        set_.at(n) = kDefined;
    }
    // Sets entry n to a plain procedure (tables built for table servers).
    void SetRaw(unsigned n, TarvProc proc) { procs_.at(n) = proc; }
    EntryState& State(unsigned n);
    bool IsSet(unsigned n) const { return n < set_.size() && set_[n] != kFree; }
    // Entries set more than once, in the order of the later settings: two areas of the host
    // that claim one entry, the later silently winning.
    const std::vector<unsigned>& Redefined() const { return redefined_; }

private:
    enum : uint8_t { kFree, kFallback, kDefined };
    template <auto Fn> TarvProc Put(unsigned n) {
        EntryThunk<Fn>::state = &State(n);
        return reinterpret_cast<TarvProc>(&EntryThunk<Fn>::Call);
    }

    std::string name_;
    uint32_t version_;
    uint32_t report_;
    std::vector<TarvProc> procs_;
    // Only the entries set have a state (a few dozen of a thousand slots), by entry number;
    // the states themselves lie in blocks that never move them.
    std::vector<std::pair<unsigned, EntryState*>> states_;
    std::deque<EntryState> stateStore_;
    std::vector<uint8_t> set_;
    std::vector<unsigned> redefined_;
};

} // namespace tarv::host
