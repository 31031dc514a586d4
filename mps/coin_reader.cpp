#include "mps/coin_reader.h"

#include <CoinMessageHandler.hpp>
#include <CoinMpsIO.hpp>
#include <CoinPackedMatrix.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "mps/file_messages.h"

namespace mps {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// File values at or beyond this magnitude are infinite (the COIN-OR convention).
constexpr double kFileInfinity = 1e30;

double finiteOrInf(double v) {
    if (v >= kFileInfinity) return kInf;
    if (v <= -kFileInfinity) return -kInf;
    return v;
}

// Keeps CoinMpsIO's messages off standard output; the first one explains a failed read.
class CapturingHandler : public CoinMessageHandler {
  public:
    CapturingHandler() { setLogLevel(0); }
    int print() override {
        if (first_.empty()) {
            first_ = messageBuffer();
            while (!first_.empty() && std::isspace(static_cast<unsigned char>(first_.back())))
                first_.pop_back();
        }
        return 0;
    }
    CoinMessageHandler* clone() const override { return new CapturingHandler(*this); }
    const std::string& first() const { return first_; }

  private:
    std::string first_;
};

bool copyModel(const CoinMpsIO& io, const std::string& path, int sense, MpsModel& model,
               std::string& error) {
    const int nrows = io.getNumRows();
    const int ncols = io.getNumCols();
    if (ncols == 0) {
        error = quoted(path) + " has no columns";
        return false;
    }
    model.name = io.getProblemName() ? io.getProblemName() : "";
    model.sense = sense;
    model.nrows = nrows;
    model.ncols = ncols;
    model.objectiveConstant = io.objectiveOffset() == 0 ? 0.0 : -io.objectiveOffset();

    // CoinMpsIO takes a repeated row name with only a line on standard output; which row
    // then gets the entries is anyone's guess.
    std::unordered_set<std::string> seen;
    for (int i = 0; i < nrows; ++i) {
        const char* rowName = io.rowName(i);
        if (rowName && !seen.insert(rowName).second) {
            error = quoted(path) + ": row name " + quoted(rowName) + " is given twice";
            return false;
        }
    }
    seen.clear();
    for (int j = 0; j < ncols; ++j) {
        const char* colName = io.columnName(j);
        if (colName && !seen.insert(colName).second) {
            error = quoted(path) + ": column name " + quoted(colName) + " is given twice";
            return false;
        }
    }

    const double* obj = io.getObjCoefficients();
    const double* collb = io.getColLower();
    const double* colub = io.getColUpper();
    model.c.resize(ncols);
    model.lb.resize(ncols);
    model.ub.resize(ncols);
    model.vartype.assign(ncols, 'C');
    for (int j = 0; j < ncols; ++j) {
        const int kind = io.isIntegerOrSemiContinuous(j);
        if (kind >= 2) {  // 2 semi-continuous, 3 semi-continuous integer
            error = quoted(path) + ": column " + quoted(io.columnName(j)) +
                    " is semi-continuous, which korvane cannot express";
            return false;
        }
        model.c[j] = obj[j];
        model.lb[j] = finiteOrInf(collb[j]);
        model.ub[j] = finiteOrInf(colub[j]);
        if (kind == 1) model.vartype[j] = model.lb[j] == 0 && model.ub[j] == 1 ? 'B' : 'I';
    }

    const char* rowSense = io.getRowSense();
    const double* rowlb = io.getRowLower();
    const double* rowub = io.getRowUpper();
    model.b.resize(nrows);
    model.rangevar.assign(nrows, 0.0);
    model.ctype.assign(nrows, 'L');
    for (int i = 0; i < nrows; ++i) {
        const double lo = finiteOrInf(rowlb[i]);
        const double up = finiteOrInf(rowub[i]);
        char letter = rowSense[i];
        if (letter == 'R' || letter == 'N') {
            if (std::isinf(lo) && std::isinf(up)) {
                letter = 'L';
            } else if (std::isinf(lo)) {
                letter = 'L';
            } else if (std::isinf(up)) {
                letter = 'G';
            } else if (lo == up) {
                letter = 'E';
            } else {
                letter = 'R';
                model.rangevar[i] = up - lo;
            }
        }
        model.ctype[i] = letter;
        switch (letter) {
            case 'L':
                model.b[i] = up;
                break;
            case 'G':
            case 'E':
            case 'R':
                model.b[i] = lo;
                break;
        }
        if (letter == 'L' && std::isinf(lo) && std::isinf(up)) model.b[i] = kInf;
    }

    const CoinPackedMatrix* byCol = io.getMatrixByCol();
    model.colStart.assign(ncols + 1, 0);
    if (byCol && ncols > 0) {
        const CoinBigIndex* starts = byCol->getVectorStarts();
        const int* lengths = byCol->getVectorLengths();
        const int* rows = byCol->getIndices();
        const double* elems = byCol->getElements();
        const int stored = std::min(ncols, byCol->getNumCols());
        std::vector<std::pair<int, double>> entries;
        for (int j = 0; j < ncols; ++j) {
            entries.clear();
            if (j < stored) {
                for (CoinBigIndex k = starts[j]; k < starts[j] + lengths[j]; ++k)
                    if (elems[k] != 0) entries.emplace_back(rows[k], elems[k]);
            }
            std::sort(entries.begin(), entries.end(),
                      [](const auto& x, const auto& y) { return x.first < y.first; });
            for (size_t k = 0; k < entries.size(); ++k) {
                // CoinMpsIO sums a repeated entry but counts it as an error, so none
                // reaches here; merging keeps the host's sparse form valid regardless.
                if (k > 0 && entries[k].first == entries[k - 1].first) {
                    model.value.back() += entries[k].second;
                    continue;
                }
                model.rowIndex.push_back(entries[k].first);
                model.value.push_back(entries[k].second);
            }
            model.colStart[j + 1] = static_cast<int64_t>(model.rowIndex.size());
        }
    }
    return true;
}

// CoinMpsIO's message about the copy as one about the file: its name, and "at line N"
// counted in the file.
std::string aboutFile(std::string message, const CleanCopy& copy, const std::string& path) {
    for (size_t at = message.find(copy.path()); at != std::string::npos;
         at = message.find(copy.path(), at + path.size()))
        message.replace(at, copy.path().size(), path);
    static const std::string kAt = "at line ";
    const size_t at = message.find(kAt);
    if (at == std::string::npos) return message;
    const char* from = message.data() + at + kAt.size();
    const char* end = message.data() + message.size();
    long line = 0;
    const auto [to, fault] = std::from_chars(from, end, line);
    if (fault != std::errc()) return message;
    return message.substr(0, at + kAt.size()) + std::to_string(copy.fileLine(line)) +
           message.substr(static_cast<size_t>(to - message.data()));
}

}  // namespace

bool readWithCoinMpsIO(const CleanCopy& copy, const std::string& path, int sense, MpsModel& model,
                       std::string& error) {
    CapturingHandler handler;
    CoinMpsIO io;
    io.passInMessageHandler(&handler);
    // CoinMpsIO's own infinity stays at its default: set to 1e30 it turns a G row whose rhs
    // is -1e30 into a row >= 0. Values are mapped to +-Inf afterwards instead.
    // An empty extension keeps CoinMpsIO from adding ".mps" to the name.
    // What CoinMpsIO prints past its handler (a repeated name) goes nowhere: it reads in a
    // child process whose standard output is closed off.
    const int rc = io.readMps(copy.path().c_str(), "");
    if (rc != 0) {
        std::string what = handler.first().empty() ? std::string("not a readable MPS file")
                                                   : aboutFile(handler.first(), copy, path);
        // CoinMpsIO adds 100000 to the count when it gives up on the file's structure.
        if (rc > 0 && rc < 100000)
            error = quoted(path) + ": " + std::to_string(rc) + (rc == 1 ? " error" : " errors") +
                    " in the file, the first: " + what;
        else
            error = quoted(path) + " is not a valid MPS file: " + what;
        return false;
    }
    return copyModel(io, path, sense, model, error);
}

}  // namespace mps
