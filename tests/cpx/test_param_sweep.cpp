// Every parameter of the table at its range's corners, solved through the real CBC: a value
// inside the range must solve to a status the value explains, with a point that checks out; a
// value outside must be refused and leave the parameter as it was. Each parameter and sense is
// a test of its own, so that a crash names its case.
#include <gtest/gtest.h>

#include <CoinMpsIO.hpp>
#include <CoinPackedMatrix.hpp>
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "cpx/cpx_api.h"
#include "cpx/solver_params.h"
#include "tests/cpx/dense_model.h"

namespace {

using cpx::ParamInfo;
using cpx::ParamType;
using cpxtest::DenseModel;
using cpxtest::kInf;
using cpxtest::Session;

// Small, but its relaxation is fractional, so cuts, heuristics and branching all run. The
// optimum 18.5 lies at x = (0, 0, 4, 1, 0, 0.5); minimised, the costs are negated.
DenseModel sweepModel(int sense) {
    DenseModel m;
    m.sense = sense;
    m.c = {5, 4, 3, 7, 2, -1};
    if (sense == CPX_MIN)
        for (double& c : m.c) c = -c;
    m.rows = {{2, 3, 1, 4, 1, 1}, {4, 1, 2, 3, 5, 0}, {3, 4, 2, 1, 3, -1}};
    m.rhs = {9.5, 11, 8.5};
    m.ub = {kInf, kInf, kInf, kInf, kInf, 3};
    m.ctype = "IIIICC";
    return m;
}

double optimum(int sense) { return sense == CPX_MAX ? 18.5 : -18.5; }

struct Corner {
    std::string name;
    double value;
};

// min, max and default, the nearest values outside, and values that ended the host before.
std::vector<Corner> corners(const ParamInfo& p) {
    std::vector<Corner> v = {{"min", p.minValue}, {"max", p.maxValue}, {"default", p.defaultValue}};
    if (p.type == ParamType::Int) {
        if (p.minValue > INT_MIN) v.push_back({"below", p.minValue - 1});
        if (p.maxValue < INT_MAX) v.push_back({"above", p.maxValue + 1});
    } else {
        v.push_back({"below", std::nextafter(p.minValue, -kInf)});
        v.push_back({"above", std::nextafter(p.maxValue, kInf)});
    }
    std::vector<double> extra;
    switch (p.number) {
        case CPX_PARAM_THREADS:
            extra = {2, 99, 100, 200, 574, 1000, 2100, 5000};
            break;
        case CPX_PARAM_CUTLO:
        case CPX_PARAM_CUTUP:
            extra = {1e74,  1e40, 1e31,    1e30,  1e20,  9.9e19, 18.5,  18,
                     -18.5, -19,  -9.9e19, -1e20, -1e30, -1e31,  -1e40, -1e74};
            break;
        // CBC went wrong from these on (false infeasibility, a worse point called optimal).
        case CPX_PARAM_EPINT:
            extra = {0.49, 0.1, 3e-3};
            break;
        case CPX_PARAM_EPRHS:
            extra = {3e-3, 1e-4};
            break;
        case CPX_PARAM_EPOPT:
            extra = {1e-2};
            break;
        default:
            break;
    }
    for (double x : extra) v.push_back({"value " + std::to_string(x), x});
    return v;
}

// The statuses a value may lead to on the sweep model.
std::vector<int> allowedStatuses(int number, double inForce, int sense) {
    switch (number) {
        case CPX_PARAM_TILIM:
            if (inForce < 1) return {101, 107, 108};
            break;
        case CPX_PARAM_NODELIM:
            if (inForce < 100) return {101, 105, 106};
            break;
        case CPX_PARAM_INTSOLLIM:
            if (inForce < 100) return {101, 104};
            break;
        // CBC stopped on its iteration limit calls its bound final; the check refuses the claim.
        case CPX_PARAM_ITLIM:
            if (inForce < 1000) return {101, 105, 106, 109, 110};
            break;
        case CPX_PARAM_EPGAP:
        case CPX_PARAM_EPAGAP:
            if (inForce > 1e-3) return {101, 102};
            break;
        // A cutoff past the optimum leaves nothing to find; one at it may keep the optimum.
        case CPX_PARAM_CUTUP:
            if (sense == CPX_MIN && inForce < optimum(sense)) return {103};
            if (sense == CPX_MIN && inForce == optimum(sense)) return {101, 103};
            break;
        case CPX_PARAM_CUTLO:
            if (sense == CPX_MAX && inForce > optimum(sense)) return {103};
            if (sense == CPX_MAX && inForce == optimum(sense)) return {101, 103};
            break;
        default:
            break;
    }
    return {101};
}

std::string describe(const std::vector<int>& statuses) {
    std::string s;
    for (int x : statuses) s += (s.empty() ? "" : " or ") + std::to_string(x);
    return s;
}

bool setParam(CPXENVptr env, const ParamInfo& p, double value, int* code) {
    *code = p.type == ParamType::Int ? CPXsetintparam(env, p.number, static_cast<int>(value))
                                     : CPXsetdblparam(env, p.number, value);
    return *code == 0;
}

double getParam(CPXENVptr env, const ParamInfo& p) {
    if (p.type == ParamType::Int) {
        int v = 0;
        EXPECT_EQ(CPXgetintparam(env, p.number, &v), 0);
        return v;
    }
    double v = 0;
    EXPECT_EQ(CPXgetdblparam(env, p.number, &v), 0);
    return v;
}

// The point meets the model within the tolerances in force, and is no better than the optimum.
void checkPoint(CPXENVptr env, CPXLPptr lp, const DenseModel& m) {
    std::vector<double> x(m.ncols());
    ASSERT_EQ(CPXgetmipx(env, lp, x.data(), 0, m.ncols() - 1), 0);
    double feasibility = 0, integrality = 0, objective = 0;
    CPXgetdblparam(env, CPX_PARAM_EPRHS, &feasibility);
    CPXgetdblparam(env, CPX_PARAM_EPINT, &integrality);
    ASSERT_EQ(CPXgetmipobjval(env, lp, &objective), 0);
    double sum = 0;
    for (int j = 0; j < m.ncols(); ++j) {
        EXPECT_GE(x[j], -feasibility) << "column " << j;
        if (j == 5) {
            EXPECT_LE(x[j], 3 + feasibility);
        }
        if (m.ctype[j] == 'I') {
            EXPECT_LE(std::fabs(x[j] - std::round(x[j])), integrality + 1e-9) << "column " << j;
        }
        sum += m.c[j] * x[j];
    }
    EXPECT_NEAR(objective, sum, 1e-9);
    for (int i = 0; i < m.nrows(); ++i) {
        double ax = 0;
        for (int j = 0; j < m.ncols(); ++j) ax += m.rows[i][j] * x[j];
        EXPECT_LE(ax, m.rhs[i] + feasibility * 10) << "row " << i;
    }
    EXPECT_GE(m.sense * (objective - optimum(m.sense)), -1e-6) << "better than the optimum";
}

struct SweepCase {
    size_t param;
    int sense;
};

class ParamSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(ParamSweep, InsideSolvesOutsideIsRefused) {
    const ParamInfo& p = cpx::paramAt(GetParam().param);
    const int sense = GetParam().sense;
    const DenseModel m = sweepModel(sense);
    for (const Corner& c : corners(p)) {
        SCOPED_TRACE(c.name + " (" + std::to_string(c.value) + ")");
        Session s;
        const double before = getParam(s.env, p);
        int code = 0;
        if (c.value < p.minValue || c.value > p.maxValue) {
            EXPECT_FALSE(setParam(s.env, p, c.value, &code));
            EXPECT_EQ(code, c.value < p.minValue ? CPXERR_PARAM_TOO_SMALL : CPXERR_PARAM_TOO_BIG);
            EXPECT_EQ(getParam(s.env, p), before);
            continue;
        }
        ASSERT_TRUE(setParam(s.env, p, c.value, &code)) << code;
        const double inForce = getParam(s.env, p);
        ASSERT_EQ(m.load(s.env, s.lp), 0);
        ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
        const int status = CPXgetstat(s.env, s.lp);
        const std::vector<int> allowed = allowedStatuses(p.number, inForce, sense);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), status), allowed.end())
            << "status " << status << ", expected " << describe(allowed);
        if (status == 101 || status == 102 || status == 104 || status == 105 || status == 107) {
            checkPoint(s.env, s.lp, m);
        }
        if (status == 101) {
            double objective = 0;
            ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &objective), 0);
            EXPECT_NEAR(objective, optimum(sense), 1e-6);
        }
    }
}

std::vector<SweepCase> sweepCases() {
    std::vector<SweepCase> v;
    for (size_t i = 0; i < cpx::paramCount(); ++i)
        for (int sense : {CPX_MIN, CPX_MAX}) v.push_back({i, sense});
    return v;
}

INSTANTIATE_TEST_SUITE_P(EveryParameter, ParamSweep, ::testing::ValuesIn(sweepCases()),
                         [](const ::testing::TestParamInfo<SweepCase>& c) {
                             return std::to_string(cpx::paramAt(c.param.param).number) +
                                    (c.param.sense == CPX_MIN ? "_min" : "_max");
                         });

// enigma (feasible, optimum 0) came out infeasible with a loose integrality tolerance given to
// CBC as it is (through korvane also with feasibility 1e-4 and optimality 1e-2, which take
// seconds here); the tighter one runs instead and finds the optimum.
TEST(LooseTolerances, RunTighterAndKeepTheOptimum) {
    CoinMpsIO io;
    io.messageHandler()->setLogLevel(0);
    ASSERT_EQ(io.readMps(TEST_DATA "/miplib/enigma.mps.gz", ""), 0);
    const int n = io.getNumCols(), m = io.getNumRows();
    const CoinPackedMatrix& a = *io.getMatrixByCol();
    std::vector<int> beg(a.getVectorStarts(), a.getVectorStarts() + n);
    std::vector<int> cnt(a.getVectorLengths(), a.getVectorLengths() + n);
    std::string sense(io.getRowSense(), io.getRowSense() + m), ctype;
    // As korvane gets it from readmps: integer columns in [0, 1] are binary.
    for (int j = 0; j < n; ++j) {
        const bool binary = io.getColLower()[j] == 0 && io.getColUpper()[j] == 1;
        ctype += !io.isInteger(j) ? 'C' : binary ? 'B' : 'I';
    }
    ASSERT_EQ(sense.find_first_not_of("ELG"), std::string::npos) << "no ranges in this model";
    const struct {
        int number;
        double value;
    } kCases[] = {{CPX_PARAM_EPINT, 3e-3}, {CPX_PARAM_EPINT, 0.5}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.number) + " " + std::to_string(c.value));
        Session s;
        ASSERT_EQ(CPXsetdblparam(s.env, c.number, c.value), 0);
        ASSERT_EQ(
            CPXcopylp(s.env, s.lp, n, m, CPX_MIN, io.getObjCoefficients(), io.getRightHandSide(),
                      sense.c_str(), beg.data(), cnt.data(), a.getIndices(), a.getElements(),
                      io.getColLower(), io.getColUpper(), nullptr),
            0);
        ASSERT_EQ(CPXcopyctype(s.env, s.lp, ctype.c_str()), 0);
        ASSERT_EQ(CPXmipopt(s.env, s.lp), 0);
        EXPECT_EQ(CPXgetstat(s.env, s.lp), 101);
        double obj = -1;
        ASSERT_EQ(CPXgetmipobjval(s.env, s.lp, &obj), 0);
        EXPECT_NEAR(obj, 0, 1e-9);
    }
}

}  // namespace
