#include "Table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

namespace tarv::host {
namespace {

[[noreturn]] void Unimplemented(unsigned n) {
    std::fprintf(stderr, "tarvix host: entry %u of a table was called but is not implemented\n", n);
    std::abort();
}

template <unsigned N> void UnimplementedAt() {
    Unimplemented(N);
}

template <unsigned... N> constexpr auto MakeUnimplemented(std::integer_sequence<unsigned, N...>) {
    return std::array<TarvProc, sizeof...(N)>{&UnimplementedAt<N>...};
}

const auto kUnimplemented =
    MakeUnimplemented(std::make_integer_sequence<unsigned, Table::kSlots>{});

} // namespace

Table::Table(std::string name, uint32_t version, uint32_t report, unsigned slots)
    : name_(std::move(name)), version_(version), report_(report),
      // Copied whole from the stubs: tables are made by the dozen at every start.
      procs_(kUnimplemented.begin(), kUnimplemented.begin() + std::min<size_t>(slots, kSlots)),
      set_(slots, kFree) {
    procs_.resize(slots, nullptr);
    procs_[0] = nullptr;
}

EntryState& Table::State(unsigned n) {
    if (n >= procs_.size())
        throw std::out_of_range("no entry " + std::to_string(n) + " in table " + name_);
    // Entries are mostly set in ascending order: the search is short and the insert at the end.
    auto it = std::lower_bound(states_.begin(), states_.end(), n,
                               [](const auto& e, unsigned k) { return e.first < k; });
    if (it == states_.end() || it->first != n) {
        EntryState& state = stateStore_.emplace_back();
        state.table = name_;
        state.entry = n;
        it = states_.emplace(it, n, &state);
    }
    return *it->second;
}

} // namespace tarv::host
