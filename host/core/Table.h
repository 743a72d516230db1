// One published host function table.
#pragma once
#include "Entries.h"

#include <memory>
#include <string>
#include <vector>

namespace tarv::host {

class Table {
public:
    static constexpr unsigned kSlots = 1024;

    Table(std::string name, uint32_t version, uint32_t report, unsigned slots = kSlots);

    const std::string& Name() const { return name_; }
    uint32_t Version() const { return version_; }
    uint32_t Report() const { return report_; }
    TarvHFT Hft() { return procs_.data(); }
    unsigned Slots() const { return static_cast<unsigned>(procs_.size()); }

    // Sets entry n to the host function Fn, with logging and the fail switch.
    template <auto Fn> void Set(unsigned n) {
        EntryState& s = State(n);
        EntryThunk<Fn>::state = &s;
        procs_.at(n) = reinterpret_cast<TarvProc>(&EntryThunk<Fn>::Call);
    }
    // Sets entry n to a plain procedure (tables built for table servers).
    void SetRaw(unsigned n, TarvProc proc) { procs_.at(n) = proc; }
    EntryState& State(unsigned n);

private:
    std::string name_;
    uint32_t version_;
    uint32_t report_;
    std::vector<TarvProc> procs_;
    std::vector<std::unique_ptr<EntryState>> states_;
};

} // namespace tarv::host
