// intlinprog's solve on the solver layer, without a host: outcomes and their exitflags, the
// figures in the result, limits and a stop that keep the incumbent, progress lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include "cpx/cpx_api.h"
#include "cpx/fault_injection.h"
#include "intlin/intlinprog_solve.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Dense rows, column-major, as a SparseMatrix.
intlin::SparseMatrix rows(int m, int n, const std::vector<double>& colMajor) {
    intlin::SparseMatrix s;
    s.rows = m;
    s.cols = n;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            const double v = colMajor[i + j * m];
            if (v == 0) continue;
            s.rowIndex.push_back(i);
            s.value.push_back(v);
        }
        s.colStart.push_back(static_cast<int>(s.rowIndex.size()));
    }
    return s;
}

intlin::SparseMatrix none(int n) {
    intlin::SparseMatrix s;
    s.cols = n;
    s.colStart.assign(n + 1, 0);
    return s;
}

intlin::Problem problem(std::vector<double> f, std::vector<int> intcon, int m,
                        std::vector<double> a, std::vector<double> b, std::vector<double> lb,
                        std::vector<double> ub) {
    intlin::Problem p;
    p.n = static_cast<int>(f.size());
    p.f = std::move(f);
    p.intcon = std::move(intcon);
    p.A = m ? rows(m, p.n, a) : none(p.n);
    p.b = std::move(b);
    p.Aeq = none(p.n);
    p.lb = lb.empty() ? std::vector<double>(p.n, -kInf) : lb;
    p.ub = ub.empty() ? std::vector<double>(p.n, kInf) : ub;
    p.options.display = intlin::Display::Off;
    return p;
}

// Six market-share rows over 50 binaries (Cornuejols and Dawande's family): a feasible point
// is easy, the optimum out of reach for minutes. Rows a*x + s+ - s- = floor(sum(a)/2),
// minimise the slack.
intlin::Problem marketShare() {
    const int m = 6, nb = 50, n = nb + 2 * m;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coefficient(0, 99);
    std::vector<double> a(static_cast<size_t>(m) * n, 0.0), beq(m, 0.0);
    for (int j = 0; j < nb; ++j)
        for (int i = 0; i < m; ++i) a[i + j * m] = coefficient(random);
    for (int i = 0; i < m; ++i) {
        double sum = 0;
        for (int j = 0; j < nb; ++j) sum += a[i + j * m];
        beq[i] = std::floor(sum / 2);
        a[i + (nb + i) * m] = 1;
        a[i + (nb + m + i) * m] = -1;
    }
    std::vector<double> f(n, 0.0), lb(n, 0.0), ub(n, 1.0);
    for (int j = nb; j < n; ++j) {
        f[j] = 1;
        ub[j] = kInf;
    }
    std::vector<int> intcon;
    for (int j = 0; j < nb; ++j) intcon.push_back(j);
    intlin::Problem p = problem(f, intcon, 0, {}, {}, lb, ub);
    p.Aeq = rows(m, n, a);
    p.beq = beq;
    return p;
}

intlin::Result solved(const intlin::Problem& p, korvane::TextSink* console = nullptr,
                      const volatile int* stop = nullptr) {
    korvane::StringSink quiet;
    intlin::Result r;
    std::string error;
    EXPECT_TRUE(intlin::solve(p, console ? *console : quiet, stop, r, error)) << error;
    EXPECT_EQ(quiet.text(), "");
    return r;
}

class IntlinprogSolve : public ::testing::Test {
  protected:
    void TearDown() override {
        EXPECT_EQ(CPXopenenvcount(), 0);
        EXPECT_EQ(CPXopenprobcount(), 0);
    }
};

// min -5a - 4b - 3c over three rows, integer: -13 at (2, 0, 1).
intlin::Problem knapsack() {
    return problem({-5, -4, -3}, {0, 1, 2}, 3, {2, 4, 3, 3, 1, 4, 1, 2, 2}, {5, 11, 8}, {0, 0, 0},
                   {});
}

TEST_F(IntlinprogSolve, OutcomesAndTheirExitflags) {
    struct Case {
        const char* what;
        intlin::Problem p;
        int exitflag;
        bool point;
    };
    intlin::Problem firstPoint = knapsack();
    firstPoint.options.maxFeasiblePoints = 1;
    const Case cases[] = {
        {"optimal", knapsack(), 1, true},
        {"infeasible", problem({1}, {0}, 2, {1, -1}, {0.5, -0.2}, {}, {}), -2, false},
        {"unbounded", problem({-1}, {0}, 0, {}, {}, {0}, {}), -3, false},
        {"LP", problem({-1, -1}, {}, 2, {1, 3, 2, 1}, {4, 6}, {0, 0}, {}), 1, true},
        {"first point", firstPoint, 2, true},
    };
    for (const Case& c : cases) {
        const intlin::Result r = solved(c.p);
        EXPECT_EQ(r.exitflag, c.exitflag) << c.what << ": " << r.message;
        EXPECT_EQ(r.hasPoint, c.point) << c.what;
        EXPECT_FALSE(r.message.empty()) << c.what;
        if (!r.hasPoint) {
            EXPECT_TRUE(r.x.empty()) << c.what;
        }
    }
}

TEST_F(IntlinprogSolve, AnOptimumComesWithItsFigures) {
    const intlin::Result r = solved(knapsack());
    ASSERT_EQ(r.exitflag, 1);
    EXPECT_EQ(r.x, (std::vector<double>{2, 0, 1}));  // rounded exactly
    EXPECT_EQ(r.fval, -13);
    EXPECT_EQ(r.relativeGap, 0);
    EXPECT_EQ(r.absoluteGap, 0);
    EXPECT_NEAR(r.bestBound, -13, 1e-6);
    EXPECT_EQ(r.constrViolation, 0);
    EXPECT_GE(r.numFeasPoints, 1);

    const intlin::Result lp = solved(problem({-1, -1}, {}, 2, {1, 3, 2, 1}, {4, 6}, {0, 0}, {}));
    EXPECT_NEAR(lp.fval, -2.8, 1e-9);
    EXPECT_TRUE(std::isnan(lp.relativeGap) && std::isnan(lp.absoluteGap));
}

TEST_F(IntlinprogSolve, ATimeLimitKeepsTheIncumbentAndItsGap) {
    intlin::Problem p = marketShare();
    p.options.maxTime = 1;
    const auto started = std::chrono::steady_clock::now();
    const intlin::Result r = solved(p);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(r.exitflag, 2) << r.message;
    ASSERT_TRUE(r.hasPoint);
    EXPECT_LT(took, 3);
    EXPECT_GT(r.relativeGap, 0);
    EXPECT_LE(r.bestBound, r.fval);
    EXPECT_GE(r.numNodes, 0);  // a slow machine may still be at the root
    EXPECT_LE(r.constrViolation, 1e-6);
    for (int j : p.intcon) EXPECT_EQ(r.x[j], std::round(r.x[j]));
    EXPECT_NE(r.message.find("MaxTime"), std::string::npos) << r.message;
}

// Raises the stop at the first progress line that shows an incumbent: a stop at a fixed
// moment can come before the first point on a loaded machine.
class StopAtIncumbent : public korvane::TextSink {
  public:
    explicit StopAtIncumbent(volatile int* stop) : stop_(stop) {}
    void write(const char* text) override {
        const std::string line = text;
        if (*stop_ || line.find("nodes") != std::string::npos ||
            line.find(" none ") != std::string::npos)
            return;
        *stop_ = 1;
        raised = std::chrono::steady_clock::now();
    }
    std::chrono::steady_clock::time_point raised;

  private:
    volatile int* stop_;
};

TEST_F(IntlinprogSolve, AStopKeepsTheIncumbentAndTheNextSolveWorks) {
    volatile int stop = 0;
    StopAtIncumbent console(&stop);
    intlin::Problem p = marketShare();
    p.options.maxTime = 60;
    p.options.display = intlin::Display::Iter;
    const intlin::Result r = solved(p, &console, &stop);
    ASSERT_EQ(stop, 1) << r.message;
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - console.raised).count();
    EXPECT_EQ(r.exitflag, 2) << r.message;
    EXPECT_TRUE(r.interrupted);
    EXPECT_TRUE(r.hasPoint);
    EXPECT_LT(took, 2);
    EXPECT_NE(r.message.find("interrupted"), std::string::npos) << r.message;

    stop = 0;
    EXPECT_EQ(solved(knapsack(), nullptr, &stop).exitflag, 1);
}

TEST_F(IntlinprogSolve, IterDisplayShowsProgressAboutOnceASecond) {
    intlin::Problem p = marketShare();
    p.options.maxTime = 3.5;
    p.options.display = intlin::Display::Iter;
    korvane::StringSink console;
    const intlin::Result r = solved(p, &console);
    intlin::showOutcome(r, p.options, console);
    const std::string& text = console.text();
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(text.find("      nodes        incumbent       best bound        gap     time\n"), 0u)
        << text;
    // The header, a line a second at most (the root may take a while on a loaded machine),
    // the outcome.
    EXPECT_GE(lines, 3u) << text;
    EXPECT_LE(lines, 6u) << text;
    EXPECT_EQ(text.substr(text.size() - r.message.size() - 1), r.message + "\n");
}

TEST_F(IntlinprogSolve, AStartPointIsKept) {
    intlin::Problem p = marketShare();
    p.options.maxTime = 1;
    const intlin::Result first = solved(p);
    ASSERT_TRUE(first.hasPoint);
    // Partial: the binaries only; the solver fills in the slacks.
    p.x0.assign(p.n, std::numeric_limits<double>::quiet_NaN());
    for (int j : p.intcon) p.x0[j] = first.x[j];
    p.options.maxNodes = 1;
    const intlin::Result r = solved(p);
    ASSERT_TRUE(r.hasPoint) << r.message;
    EXPECT_LE(r.fval, first.fval + 1e-9);
}

#ifdef CPX_FAULT_INJECTION
// CBC dying in its worker: one death is answered by the second run, two end the call with
// the layer's failure, silently with Display off; the next solve works.
TEST_F(IntlinprogSolve, ASolverCrashIsContained) {
    cpxInjectFault("CBC run", SIGSEGV);
    EXPECT_EQ(solved(knapsack()).exitflag, 1);

    cpxInjectFault("CBC run", SIGABRT);
    cpxInjectFault("CBC run", SIGABRT);
    korvane::StringSink console;
    intlin::Result r;
    std::string error;
    EXPECT_FALSE(intlin::solve(knapsack(), console, nullptr, r, error));
    EXPECT_EQ(error.rfind("The solver failed. CBC failed: it stopped on signal 6", 0), 0u) << error;
    EXPECT_EQ(console.text(), "");
    cpxClearFaults();
    EXPECT_EQ(solved(knapsack()).exitflag, 1);
}
#endif

}  // namespace
