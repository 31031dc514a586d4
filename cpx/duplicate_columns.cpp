#include "cpx/duplicate_columns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "process/large_pages.h"

namespace cpx {

namespace {

uint64_t bits(double v) {
    if (v == 0) v = 0;  // -0 and 0 are the same cost
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// splitmix64's finaliser, once per column: the table's slot and tag come from its bits.
uint64_t scramble(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// One multiply per word: each step is a bijection of h for a given word, so columns that
// differ in one word never share a hash, and the chain stays short for the processor.
uint64_t step(uint64_t h, uint64_t v) {
    h = (h ^ v) * 0x9fb21c651e98df25ULL;
    return h ^ (h >> 32);
}

uint64_t columnHash(const ModelData& d, int j) {
    uint64_t h = step(d.isInteger(j) ? 1 : 2, bits(d.cost[j]));
    for (int k = d.colStart[j]; k < d.colStart[j + 1]; ++k)
        h = step(step(h, static_cast<uint64_t>(d.rowIndex[k])), bits(d.value[k]));
    return scramble(h);
}

bool sameColumn(const ModelData& d, int a, int b) {
    if (d.isInteger(a) != d.isInteger(b) || d.cost[a] != d.cost[b]) return false;
    const int la = d.colStart[a + 1] - d.colStart[a];
    if (la != d.colStart[b + 1] - d.colStart[b]) return false;
    for (int k = 0; k < la; ++k) {
        const int ka = d.colStart[a] + k, kb = d.colStart[b] + k;
        if (d.rowIndex[ka] != d.rowIndex[kb] || d.value[ka] != d.value[kb]) return false;
    }
    return true;
}

// A member's bounds as the group counts them.
double memberLower(const ModelData& d, int j) {
    return d.isInteger(j) ? std::ceil(d.colLower(j)) : d.colLower(j);
}
double memberUpper(const ModelData& d, int j) {
    return d.isInteger(j) ? std::floor(d.colUpper(j)) : d.colUpper(j);
}

struct Slot {
    uint32_t tag = 0;
    int group = -1;
};

// The tables, kept from one merge to the next: a large model's are megabytes that the system
// would otherwise clear and map again at every solve. Kept up to kKeptBytes.
struct Workspace {
    std::mutex mutex;
    std::vector<uint64_t> hash;  // of each column
    // Open addressing over the groups' hashes, read at random, so in 2 MB pages.
    proc::LargeTable<Slot> table;
    std::vector<int> first;  // the first member of each group
    size_t bytes() const {
        return hash.capacity() * sizeof(uint64_t) + table.bytes() + first.capacity() * sizeof(int);
    }
};
constexpr size_t kKeptBytes = size_t{64} << 20;
// A model this large is worth a second thread for the hashes.
constexpr size_t kEntriesForAThread = 100000;

Workspace& workspace() {
    static Workspace w;
    return w;
}

// The table is at least twice the column count.
size_t tableSlots(int n) {
    size_t size = 1;
    while (size < 2 * static_cast<size_t>(n)) size *= 2;
    return size;
}

void sizeWorkspace(Workspace& space, int n) {
    space.table.resize(tableSlots(n));
    proc::reserveLarge(space.hash, static_cast<size_t>(n));
    proc::reserveLarge(space.first, static_cast<size_t>(n));
}

}  // namespace

MergedModel mergeDuplicateColumns(const ModelData& d) {
    MergedModel m;
    const int n = d.ncols;
    Workspace& space = workspace();
    std::lock_guard<std::mutex> lock(space.mutex);
    // Let go of what is above the limit when this merge is done.
    struct Trim {
        Workspace& space;
        ~Trim() {
            if (space.bytes() > kKeptBytes) {
                std::vector<uint64_t>().swap(space.hash);
                space.table.release();
                std::vector<int>().swap(space.first);
            }
        }
    } trim{space};
    // The table is at least twice the column count. Every column's hash is worked out first,
    // in one pass over the model; then a slot keeps the upper half of its group's hash, so a
    // probe reads the table alone (columns are compared only when the slot's bits and these
    // agree), and the slot of the column a few turns ahead is fetched meanwhile: a large
    // model's table is far bigger than the cache.
    const size_t size = tableSlots(n);
    sizeWorkspace(space, n);
    proc::LargeTable<Slot>& table = space.table;
    std::vector<uint64_t>& hash = space.hash;
    hash.resize(n);
    // A large model's hashes are worked out on two threads, the columns split at half the
    // entries; the table is cleared meanwhile.
    auto hashes = [&d, &hash](int from, int to) {
        for (int j = from; j < to; ++j) hash[j] = columnHash(d, j);
    };
    int half = n;
    std::thread helper;
    if (d.value.size() >= kEntriesForAThread) {
        const int middle = d.colStart[n] / 2;
        half = static_cast<int>(std::lower_bound(d.colStart.begin(), d.colStart.end() - 1, middle) -
                                d.colStart.begin());
        try {
            helper = std::thread(hashes, half, n);
        } catch (const std::system_error&) {
            half = n;
        }
    }
    std::fill(table.data(), table.data() + size, Slot());
    hashes(0, half);
    if (helper.joinable()) helper.join();
    // Until some column meets its twin, every column is a group of its own, so the group of
    // column j and the first member of group g are j and g: they are written down only from
    // the first twin on, and a model without twins (the common case) never writes them.
    std::vector<int>& first = space.first;
    first.clear();
    bool twins = false;
    int groups = 0;
    const size_t mask = size - 1;
    constexpr int kAhead = 16;
    for (int j = 0; j < n; ++j) {
        if (j + kAhead < n) __builtin_prefetch(&table[hash[j + kAhead] & mask]);
        const uint64_t h = hash[j];
        const uint32_t tag = static_cast<uint32_t>(h >> 32);
        size_t slot = h & mask;
        int twin = -1;
        for (; table[slot].group >= 0; slot = (slot + 1) & mask) {
            const int g = table[slot].group;
            if (table[slot].tag == tag && sameColumn(d, twins ? first[g] : g, j)) {
                twin = g;
                break;
            }
        }
        if (twin >= 0 && !twins) {
            twins = true;
            proc::reserveLarge(m.groupOf, static_cast<size_t>(n));
            m.groupOf.resize(j);
            for (int i = 0; i < j; ++i) m.groupOf[i] = i;
            first.resize(groups);
            for (int g = 0; g < groups; ++g) first[g] = g;
        }
        if (twin >= 0) {
            m.groupOf.push_back(twin);
            continue;
        }
        if (twins) {
            m.groupOf.push_back(groups);
            first.push_back(j);
        }
        table[slot] = {tag, groups++};
    }
    m.changed = twins;
    if (!m.changed) return m;

    ModelData& out = m.data;
    out.name = d.name;
    out.ncols = groups;
    out.nrows = d.nrows;
    out.objsense = d.objsense;
    out.sense = d.sense;
    out.rhs = d.rhs;
    out.rngval = d.rngval;
    out.rowLower = d.rowLower;
    out.rowUpper = d.rowUpper;
    out.cost.resize(groups);
    out.lb.assign(groups, 0.0);
    out.ub.assign(groups, 0.0);
    if (!d.ctype.empty()) out.ctype.resize(groups);
    out.colStart.assign(1, 0);
    for (int g = 0; g < groups; ++g) {
        const int j = first[g];
        out.cost[g] = d.cost[j];
        if (!d.ctype.empty()) out.ctype[g] = d.isInteger(j) ? 'I' : 'C';
        for (int k = d.colStart[j]; k < d.colStart[j + 1]; ++k) {
            out.rowIndex.push_back(d.rowIndex[k]);
            out.value.push_back(d.value[k]);
        }
        out.colStart.push_back(static_cast<int>(out.rowIndex.size()));
    }
    // Sums of bounds: an infinite end stays infinite (no lower end is +inf here, no upper -inf).
    for (int j = 0; j < d.ncols; ++j) {
        out.lb[m.groupOf[j]] += memberLower(d, j);
        out.ub[m.groupOf[j]] += memberUpper(d, j);
    }

    // A start value for a group needs one for every member.
    std::vector<int> members(groups, 0), started(groups, 0);
    std::vector<double> startSum(groups, 0.0);
    for (int j = 0; j < d.ncols; ++j) ++members[m.groupOf[j]];
    for (size_t i = 0; i < d.startIndex.size(); ++i) {
        const int g = m.groupOf[d.startIndex[i]];
        ++started[g];
        startSum[g] += d.startValue[i];
    }
    for (int g = 0; g < groups; ++g) {
        if (started[g] != members[g]) continue;
        out.startIndex.push_back(g);
        out.startValue.push_back(startSum[g]);
    }
    return m;
}

std::vector<double> splitMergedPoint(const ModelData& d, const MergedModel& merged,
                                     const std::vector<double>& x) {
    if (!merged.changed) return x;
    std::vector<double> out(d.ncols);
    std::vector<double> rest(x.begin(), x.end());
    for (int j = 0; j < d.ncols; ++j) {
        const double lo = memberLower(d, j), up = memberUpper(d, j);
        out[j] = std::isfinite(lo) ? lo : std::isfinite(up) ? std::min(up, 0.0) : 0.0;
        rest[merged.groupOf[j]] -= out[j];
    }
    for (int j = 0; j < d.ncols; ++j) {
        double& r = rest[merged.groupOf[j]];
        if (r > 0) {
            const double take = std::min(r, memberUpper(d, j) - out[j]);
            out[j] += take;
            r -= take;
        } else if (r < 0) {
            const double take = std::min(-r, out[j] - memberLower(d, j));
            out[j] -= take;
            r += take;
        }
    }
    // What no member could take (a value outside the group's bounds, by a tolerance) goes to
    // the first member, so that the point's check sees it.
    std::vector<bool> seen(x.size(), false);
    for (int j = 0; j < d.ncols; ++j) {
        const int g = merged.groupOf[j];
        if (seen[g]) continue;
        seen[g] = true;
        out[j] += rest[g];
        rest[g] = 0;
    }
    return out;
}

}  // namespace cpx
