/*
 * Flattens the outcome of a reading, its message and the model into one string of bytes and
 * restores them from it. Packer appends fields with no tags between them and Unpacker walks a
 * cursor over them, so packReading and unpackReading must name the same fields in the same order.
 * Numbers keep the machine's own layout, which both ends must share.
 */
#include "mps/model_serialiser.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace mps {

namespace {

class Packer {
  public:
    void number(double v) { raw(&v, sizeof v); }
    void integer(int64_t v) { raw(&v, sizeof v); }
    void text(const std::string& t) {
        integer(static_cast<int64_t>(t.size()));
        out_.append(t);
    }
    // Elements are copied as raw memory, so T must be trivially copyable. The count is of
    // elements: three doubles take 8 + 24 = 32 bytes.
    template <typename T>
    void list(const std::vector<T>& v) {
        integer(static_cast<int64_t>(v.size()));
        raw(v.data(), v.size() * sizeof(T));
    }
    std::string take() { return std::move(out_); }

  private:
    void raw(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
    std::string out_;
};

class Unpacker {
  public:
    explicit Unpacker(const std::string& in) : in_(in) {}
    bool number(double& v) { return raw(&v, sizeof v); }
    bool integer(int64_t& v) { return raw(&v, sizeof v); }
    bool text(std::string& t) {
        int64_t n = 0;
        if (!integer(n) || n < 0 || static_cast<uint64_t>(n) > in_.size() - pos_) return false;
        t.assign(in_, pos_, static_cast<size_t>(n));
        pos_ += static_cast<size_t>(n);
        return true;
    }
    template <typename T>
    bool list(std::vector<T>& v) {
        int64_t n = 0;
        // The count is held against the bytes left before anything is allocated, and by division
        // so that no product can overflow: with 20 bytes left, a list of doubles can have at most
        // 2.
        if (!integer(n) || n < 0 || static_cast<uint64_t>(n) > (in_.size() - pos_) / sizeof(T))
            return false;
        v.resize(static_cast<size_t>(n));
        return raw(v.data(), v.size() * sizeof(T));
    }
    bool done() const { return pos_ == in_.size(); }

  private:
    bool raw(void* p, size_t n) {
        if (n > in_.size() - pos_) return false;
        // An empty vector's data() may be null, which memcpy need not accept even for zero bytes.
        if (n > 0) std::memcpy(p, in_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    const std::string& in_;
    size_t pos_ = 0;
};

}  // namespace

std::string packReading(bool ok, const MpsModel& m, const std::string& error) {
    Packer p;
    p.integer(ok ? 1 : 0);
    p.text(error);
    p.text(m.name);
    p.integer(m.sense);
    p.integer(m.nrows);
    p.integer(m.ncols);
    p.list(m.c);
    p.list(m.colStart);
    p.list(m.rowIndex);
    p.list(m.value);
    p.list(m.b);
    p.text(m.ctype);
    p.list(m.lb);
    p.list(m.ub);
    p.list(m.rangevar);
    p.text(m.vartype);
    p.number(m.objectiveConstant);
    return p.take();
}

bool unpackReading(const std::string& bytes, bool& ok, MpsModel& m, std::string& error) {
    Unpacker u(bytes);
    int64_t flag = 0, sense = 0;
    // The chain stops at the first field that does not fit and leaves later ones as they were, so
    // the outputs count only when the result is true. done() turns away surplus bytes.
    const bool whole = u.integer(flag) && u.text(error) && u.text(m.name) && u.integer(sense) &&
                       u.integer(m.nrows) && u.integer(m.ncols) && u.list(m.c) &&
                       u.list(m.colStart) && u.list(m.rowIndex) && u.list(m.value) && u.list(m.b) &&
                       u.text(m.ctype) && u.list(m.lb) && u.list(m.ub) && u.list(m.rangevar) &&
                       u.text(m.vartype) && u.number(m.objectiveConstant) && u.done();
    ok = flag == 1;
    m.sense = static_cast<int>(sense);
    return whole;
}

}  // namespace mps
