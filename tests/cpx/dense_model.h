// Small models written densely in tests and loaded through the layer's C operations.
#ifndef TESTS_CPX_DENSE_MODEL_H
#define TESTS_CPX_DENSE_MODEL_H

#include <cmath>
#include <string>
#include <vector>

#include "cpx/cpx_api.h"

namespace cpxtest {

constexpr double kInf = INFINITY;

struct DenseModel {
    int sense = CPX_MIN;
    std::vector<double> c;
    std::vector<std::vector<double>> rows;  // one vector of n coefficients per row
    std::vector<double> rhs;
    std::string rowsense;  // empty: all L
    std::vector<double> rngval;
    std::vector<double> lb, ub;  // empty: [0, +inf)
    std::string ctype;           // empty: all C

    int ncols() const { return static_cast<int>(c.size()); }
    int nrows() const { return static_cast<int>(rows.size()); }

    // The members with their defaults filled in.
    std::string senses() const { return rowsense.empty() ? std::string(nrows(), 'L') : rowsense; }
    std::vector<double> ranges() const {
        return rngval.empty() ? std::vector<double>(nrows(), 0.0) : rngval;
    }
    std::vector<double> lower() const {
        return lb.empty() ? std::vector<double>(ncols(), 0.0) : lb;
    }
    std::vector<double> upper() const {
        return ub.empty() ? std::vector<double>(ncols(), kInf) : ub;
    }
    std::string types() const { return ctype.empty() ? std::string(ncols(), 'C') : ctype; }

    // The coefficients column by column, as a host matrix holds them.
    std::vector<double> columnMajor() const {
        std::vector<double> out;
        for (int j = 0; j < ncols(); ++j)
            for (int i = 0; i < nrows(); ++i) out.push_back(rows[i][j]);
        return out;
    }

    // Column-compressed form, as the packing hands it to the layer.
    struct Packed {
        std::vector<int> matbeg, matcnt, matind;
        std::vector<double> matval;
    };
    Packed pack() const {
        Packed p;
        for (int j = 0; j < ncols(); ++j) {
            p.matbeg.push_back(static_cast<int>(p.matind.size()));
            for (int i = 0; i < nrows(); ++i) {
                if (rows[i][j] == 0) continue;
                p.matind.push_back(i);
                p.matval.push_back(rows[i][j]);
            }
            p.matcnt.push_back(static_cast<int>(p.matind.size()) - p.matbeg.back());
        }
        return p;
    }

    // Loads the model into lp; returns the first nonzero code.
    int load(CPXENVptr env, CPXLPptr lp) const {
        Packed p = pack();
        const std::string s = senses();
        const std::vector<double> r = ranges(), lo = lower(), up = upper();
        int status = CPXcopylp(env, lp, ncols(), nrows(), sense, c.data(), rhs.data(), s.c_str(),
                               p.matbeg.data(), p.matcnt.data(), p.matind.data(), p.matval.data(),
                               lo.data(), up.data(), r.data());
        if (status) return status;
        return CPXcopyctype(env, lp, types().c_str());
    }
};

// An environment and one problem, released at the end of the scope.
struct Session {
    CPXENVptr env = nullptr;
    CPXLPptr lp = nullptr;
    Session() {
        int status = 0;
        env = CPXopenCPLEX(&status);
        lp = CPXcreateprob(env, &status, "test problem");
    }
    ~Session() {
        if (lp) CPXfreeprob(env, &lp);
        if (env) CPXcloseCPLEX(&env);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

}  // namespace cpxtest

#endif
