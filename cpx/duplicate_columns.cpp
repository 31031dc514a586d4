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

// A model with this many columns is merged on two threads: each takes the columns whose hash
// has one value of a bit, in a table of its own, and a last pass numbers the groups in the
// order of their first members, as one pass over all columns would.
constexpr int kColumnsForTwoThreads = 100000;

// Open addressing over the groups' hashes of one share of the columns. A slot keeps the upper
// half of its group's hash, so a probe reads the table alone (columns are compared only when
// the slot's bits and these agree), and the slot of the column a few turns ahead is fetched
// meanwhile: a large model's table is far bigger than the cache.
struct Share {
    std::vector<Slot> table;
    std::vector<int> first;   // the first member of each of the share's groups
    std::vector<int> number;  // each of those groups' number among all groups
};

// The tables, kept from one merge to the next: a large model's are megabytes that the system
// would otherwise clear and map again at every solve. Kept up to kKeptBytes.
struct Workspace {
    std::mutex mutex;
    std::vector<uint64_t> hash;  // of each column
    Share shares[2];
    std::vector<int> first;  // the first member of each group
    size_t bytes() const {
        size_t b = hash.capacity() * sizeof(uint64_t) + first.capacity() * sizeof(int);
        for (const Share& s : shares)
            b += s.table.capacity() * sizeof(Slot) +
                 (s.first.capacity() + s.number.capacity()) * sizeof(int);
        return b;
    }
};
constexpr size_t kKeptBytes = size_t{64} << 20;

Workspace& workspace() {
    static Workspace w;
    return w;
}

int shareOf(uint64_t hash, int shares) {
    return shares == 1 ? 0 : static_cast<int>(hash >> 31 & 1);
}

// Groups the columns of share t (of `shares`), writing each one's group within the share to
// groupOf. Allocates nothing: the caller has made room.
void groupShare(const ModelData& d, const std::vector<uint64_t>& hash, int t, int shares,
                Share& share, std::vector<int>& groupOf) {
    std::vector<Slot>& table = share.table;
    const size_t mask = table.size() - 1;
    constexpr int kAhead = 16;
    const int n = d.ncols;
    for (int j = 0; j < n; ++j) {
        if (j + kAhead < n && shareOf(hash[j + kAhead], shares) == t)
            __builtin_prefetch(&table[hash[j + kAhead] & mask]);
        const uint64_t h = hash[j];
        if (shareOf(h, shares) != t) continue;
        const uint32_t tag = static_cast<uint32_t>(h >> 32);
        size_t slot = h & mask;
        int group = -1;
        for (; table[slot].group >= 0; slot = (slot + 1) & mask) {
            const int g = table[slot].group;
            if (table[slot].tag == tag && sameColumn(d, share.first[g], j)) {
                group = g;
                break;
            }
        }
        if (group < 0) {
            group = static_cast<int>(share.first.size());
            table[slot] = {tag, group};
            share.first.push_back(j);
        }
        groupOf[j] = group;
    }
}

// f(0) here and f(1) on a thread of its own; both here when no thread can be started.
template <class F>
void onTwoThreads(F f) {
    std::thread other;
    try {
        other = std::thread(f, 1);
    } catch (const std::system_error&) {
    }
    f(0);
    if (other.joinable())
        other.join();
    else
        f(1);
}

}  // namespace

MergedModel mergeDuplicateColumns(const ModelData& d) {
    MergedModel m;
    const int n = d.ncols;
    proc::reserveLarge(m.groupOf, static_cast<size_t>(n));
    m.groupOf.assign(n, -1);
    Workspace& space = workspace();
    std::lock_guard<std::mutex> lock(space.mutex);
    // Let go of what is above the limit when this merge is done.
    struct Trim {
        Workspace& space;
        ~Trim() {
            if (space.bytes() > kKeptBytes) {
                std::vector<uint64_t>().swap(space.hash);
                std::vector<int>().swap(space.first);
                for (Share& s : space.shares) s = Share();
            }
        }
    } trim{space};
    const int shares = n >= kColumnsForTwoThreads ? 2 : 1;
    // Each share's table is at least twice the column count over the shares, and so larger
    // than any share's count of groups.
    size_t size = 1;
    while (size * shares < 2 * static_cast<size_t>(n)) size *= 2;
    for (int t = 0; t < shares; ++t) {
        Share& share = space.shares[t];
        proc::reserveLarge(share.table, size);
        share.table.assign(size, Slot());
        share.first.clear();
        proc::reserveLarge(share.first, static_cast<size_t>(n));
    }
    std::vector<uint64_t>& hash = space.hash;
    proc::reserveLarge(hash, static_cast<size_t>(n));
    hash.resize(n);
    std::vector<int>& first = space.first;
    first.clear();
    proc::reserveLarge(first, static_cast<size_t>(n));

    if (shares == 1) {
        for (int j = 0; j < n; ++j) hash[j] = columnHash(d, j);
        groupShare(d, hash, 0, 1, space.shares[0], m.groupOf);
        first.assign(space.shares[0].first.begin(), space.shares[0].first.end());
    } else {
        onTwoThreads([&](int t) {
            for (int j = t * (n / 2); j < (t == 0 ? n / 2 : n); ++j) hash[j] = columnHash(d, j);
        });
        onTwoThreads([&](int t) { groupShare(d, hash, t, 2, space.shares[t], m.groupOf); });
        for (Share& share : space.shares) share.number.assign(share.first.size(), -1);
        for (int j = 0; j < n; ++j) {
            int& number = space.shares[shareOf(hash[j], 2)].number[m.groupOf[j]];
            if (number < 0) {
                number = static_cast<int>(first.size());
                first.push_back(j);
            }
            m.groupOf[j] = number;
        }
    }
    const int groups = static_cast<int>(first.size());
    m.changed = groups < d.ncols;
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
