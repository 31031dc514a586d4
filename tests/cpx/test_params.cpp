#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cpx/cpx_api.h"
#include "cpx/solver_params.h"
#include "tests/cpx/dense_model.h"

namespace {

using cpx::ParamType;

std::string errorText(int code) {
    char buf[CPXMESSAGEBUFSIZE] = "";
    CPXgeterrorstring(nullptr, code, buf);
    return buf;
}

// Through the operations: every parameter of the table reads back its default, takes its
// range's ends, refuses the values just outside them and keeps its old value then, and is
// unknown to the other type's operations.
TEST(Params, DefaultsSetAndReadBackAndRangeErrors) {
    cpxtest::Session s;
    for (size_t k = 0; k < cpx::paramCount(); ++k) {
        const cpx::ParamInfo& p = cpx::paramAt(k);
        SCOPED_TRACE(p.number);
        if (p.type == ParamType::Int) {
            int v = -7;
            ASSERT_EQ(CPXgetintparam(s.env, p.number, &v), 0);
            EXPECT_EQ(v, p.defaultValue);
            for (double end : {p.minValue, p.maxValue}) {
                ASSERT_EQ(CPXsetintparam(s.env, p.number, static_cast<int>(end)), 0);
                ASSERT_EQ(CPXgetintparam(s.env, p.number, &v), 0);
                EXPECT_EQ(v, cpx::valueInForce(&p, end));
            }
            EXPECT_EQ(CPXsetintparam(s.env, p.number, static_cast<int>(p.minValue) - 1),
                      CPXERR_PARAM_TOO_SMALL);
            if (p.maxValue < 2147483647) {
                EXPECT_EQ(CPXsetintparam(s.env, p.number, static_cast<int>(p.maxValue) + 1),
                          CPXERR_PARAM_TOO_BIG);
            }
            ASSERT_EQ(CPXgetintparam(s.env, p.number, &v), 0);
            EXPECT_EQ(v, cpx::valueInForce(&p, p.maxValue))
                << "a refused value must leave the old one";
            double d = 0;
            EXPECT_EQ(CPXsetdblparam(s.env, p.number, p.defaultValue), CPXERR_BAD_PARAM_NUM);
            EXPECT_EQ(CPXgetdblparam(s.env, p.number, &d), CPXERR_BAD_PARAM_NUM);
        } else {
            double v = -7;
            ASSERT_EQ(CPXgetdblparam(s.env, p.number, &v), 0);
            EXPECT_EQ(v, p.defaultValue);
            for (double end : {p.minValue, p.maxValue}) {
                ASSERT_EQ(CPXsetdblparam(s.env, p.number, end), 0);
                ASSERT_EQ(CPXgetdblparam(s.env, p.number, &v), 0);
                EXPECT_EQ(v, cpx::valueInForce(&p, end));
            }
            EXPECT_EQ(CPXsetdblparam(s.env, p.number, p.minValue - 1e-10 - std::fabs(p.minValue)),
                      CPXERR_PARAM_TOO_SMALL);
            EXPECT_EQ(CPXsetdblparam(s.env, p.number, p.maxValue * 2 + 1), CPXERR_PARAM_TOO_BIG);
            EXPECT_EQ(CPXsetdblparam(s.env, p.number, NAN), CPXERR_BAD_ARGUMENT);
            ASSERT_EQ(CPXgetdblparam(s.env, p.number, &v), 0);
            EXPECT_EQ(v, cpx::valueInForce(&p, p.maxValue))
                << "a refused value must leave the old one";
            int i = 0;
            EXPECT_EQ(CPXsetintparam(s.env, p.number, 0), CPXERR_BAD_PARAM_NUM);
            EXPECT_EQ(CPXgetintparam(s.env, p.number, &i), CPXERR_BAD_PARAM_NUM);
        }
    }
}

void collect(void* handle, const char* line) {
    static_cast<std::vector<std::string>*>(handle)->push_back(line);
}

// CBC's log of one solve of a small integer program with the screen on, serial unless
// the settings say otherwise; the first run's command line comes first.
struct CbcLog {
    std::string commandLine;  // the options as CBC echoes them, between spaces
    std::string all;
};

cpxtest::DenseModel smallIntegerProgram(int sense) {
    cpxtest::DenseModel m;
    m.sense = sense;
    m.c = {5, 4};
    m.rows = {{6, 4}, {1, 2}};
    m.rhs = {24, 6};
    m.ctype = "II";
    return m;
}

CbcLog solveLogged(int sense, const std::vector<std::pair<int, double>>& settings,
                   const cpxtest::DenseModel& model) {
    cpxtest::Session s;
    std::vector<std::string> lines;
    EXPECT_EQ(CPXsetlogfunction(s.env, &lines, collect), 0);
    EXPECT_EQ(CPXsetintparam(s.env, CPX_PARAM_SCRIND, 1), 0);
    EXPECT_EQ(CPXsetintparam(s.env, CPX_PARAM_THREADS, 1), 0);
    for (const auto& [number, value] : settings) {
        const int code = cpx::findParam(number)->type == ParamType::Int
                             ? CPXsetintparam(s.env, number, static_cast<int>(value))
                             : CPXsetdblparam(s.env, number, value);
        EXPECT_EQ(code, 0) << number;
    }
    cpxtest::DenseModel m = model;
    m.sense = sense;
    EXPECT_EQ(m.load(s.env, s.lp), 0);
    EXPECT_EQ(CPXmipopt(s.env, s.lp), 0);
    CbcLog log;
    const std::string echo = "command line - ";
    for (const std::string& line : lines) {
        log.all += line;
        if (log.commandLine.empty() && line.compare(0, echo.size(), echo) == 0) {
            // Without the program's name, which is the layer's client's business.
            const size_t options = line.find(' ', echo.size());
            log.commandLine = line.substr(options, line.find(" (default") - options) + " ";
        }
    }
    return log;
}

CbcLog solveLogged(int sense, const std::vector<std::pair<int, double>>& settings) {
    return solveLogged(sense, settings, smallIntegerProgram(sense));
}

// What each setting makes CBC do: the options it is given and its word that it took them.
TEST(Params, EachSettingReachesCbc) {
    const struct {
        int number;
        double value;
        int sense;
        const char* given;  // in the command line
        const char* taken;  // CBC's note, or null when CBC's own value is meant
        const char* absent;
    } kCases[] = {
        {CPX_PARAM_EPGAP, 0.5, CPX_MIN, " -ratioGap 0.5 ", "ratioGap was changed from 0 to 0.5",
         nullptr},
        {CPX_PARAM_EPAGAP, 2.5, CPX_MIN, " -allowableGap 2.5 ",
         "allowableGap was changed from 1e-10 to 2.5", nullptr},
        {CPX_PARAM_EPINT, 0, CPX_MIN, " -integerTolerance 1e-20 ", nullptr, nullptr},
        {CPX_PARAM_EPINT, 0.3, CPX_MIN, " -integerTolerance 0.0001 ",
         "integerTolerance was changed from 1e-07 to 0.0001", nullptr},
        {CPX_PARAM_EPRHS, 1e-7, CPX_MIN, " -primalTolerance 1e-07 ", nullptr, nullptr},
        {CPX_PARAM_EPRHS, 0.05, CPX_MIN, " -primalTolerance 1e-05 ", nullptr, nullptr},
        {CPX_PARAM_EPOPT, 1e-4, CPX_MIN, " -dualTolerance 0.0001 ",
         "dualTolerance was changed from 1e-07 to 0.0001", nullptr},
        {CPX_PARAM_NODELIM, 5, CPX_MIN, " -maxNodes 5 ",
         "maxNodes was changed from 2147483647 to 5", nullptr},
        {CPX_PARAM_INTSOLLIM, 3, CPX_MIN, " -maxSolutions 3 ", nullptr, nullptr},
        {CPX_PARAM_ITLIM, 500, CPX_MIN, " -maxIterations 500 ", nullptr, nullptr},
        {CPX_PARAM_TILIM, 25, CPX_MIN, " -timeMode elapsed -seconds 25 ",
         "seconds was changed from 1e+100 to 25", nullptr},
        {CPX_PARAM_TILIM, 1e75, CPX_MIN, nullptr, nullptr, " -seconds "},
        // CBC minimises: the cutoff of the model's sense goes, a maximisation's negated.
        {CPX_PARAM_CUTUP, 123, CPX_MIN, " -cutoff 123 ", nullptr, nullptr},
        {CPX_PARAM_CUTUP, 100, CPX_MAX, nullptr, nullptr, " -cutoff "},
        {CPX_PARAM_CUTLO, -123, CPX_MAX, " -cutoff 123 ", nullptr, nullptr},
        {CPX_PARAM_CUTLO, -100, CPX_MIN, nullptr, nullptr, " -cutoff "},
        {CPX_PARAM_CUTUP, 1e20, CPX_MIN, nullptr, nullptr, " -cutoff "},
        {CPX_PARAM_RANDOMSEED, 7, CPX_MIN, " -randomCbcSeed 7 -randomSeed 7 ",
         "randomSeed was changed from 1234567 to 7", nullptr},
        {CPX_PARAM_RANDOMSEED, 0, CPX_MIN, nullptr, nullptr, " -randomSeed "},
        {CPX_PARAM_THREADS, 1, CPX_MIN, nullptr, nullptr, " -threads "},
        {CPX_PARAM_MIPDISPLAY, 3, CPX_MIN, " -log 2 -slog 1 ", nullptr, nullptr},
        {CPX_PARAM_MIPDISPLAY, 4, CPX_MIN, " -log 3 -slog 1 ", nullptr, nullptr},
        {CPX_PARAM_MIPDISPLAY, 5, CPX_MIN, " -log 4 -slog 2 ", nullptr, nullptr},
        {CPX_PARAM_PREIND, 0, CPX_MIN, " -presolve off -preprocess off ", nullptr, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.number) + " at " + std::to_string(c.value));
        const CbcLog log = solveLogged(c.sense, {{c.number, c.value}});
        ASSERT_FALSE(log.commandLine.empty());
        if (c.given) {
            EXPECT_NE(log.commandLine.find(c.given), std::string::npos) << log.commandLine;
        }
        if (c.taken) {
            EXPECT_NE(log.all.find(c.taken), std::string::npos) << c.taken;
        }
        if (c.absent) {
            EXPECT_EQ(log.commandLine.find(c.absent), std::string::npos) << log.commandLine;
        }
    }
    // The default, automatic: serial on a small model of integer columns; on a large model or
    // one of mostly continuous columns the usable processors up to the cap in CBC's repeatable
    // mode, 100 + N (with root-cut threads, 300 + N, runs differ; with sub-tree threads CBC
    // aborts). An explicit count holds on every model.
    cpxtest::Session fresh;
    int threads = -1;
    ASSERT_EQ(CPXgetintparam(fresh.env, CPX_PARAM_THREADS, &threads), 0);
    ASSERT_EQ(threads, 0);
    const cpxtest::DenseModel small = smallIntegerProgram(CPX_MIN);
    cpxtest::DenseModel mostlyContinuous = small;
    mostlyContinuous.c = {5, 4, 1, 1};
    mostlyContinuous.rows = {{6, 4, 1, 0}, {1, 2, 0, 1}};
    mostlyContinuous.ctype = "ICCC";
    // 20 dense rows of 1000 distinct binary columns (none merged), each row slack at all ones.
    cpxtest::DenseModel large;
    large.rows.assign(20, std::vector<double>(1000));
    for (int j = 0; j < 1000; ++j) {
        large.c.push_back(-1000.0 - j);
        for (int i = 0; i < 20; ++i) large.rows[i][j] = 1 + (i * 31 + j * 17 + i * j) % 101;
    }
    for (const auto& row : large.rows)
        large.rhs.push_back(std::accumulate(row.begin(), row.end(), 0.0));
    large.ub.assign(1000, 1);
    large.ctype.assign(1000, 'I');
    const int n = std::min(cpx::threadCap(), cpx::kAutomaticThreads);
    const std::string parallel = n > 1 ? " -threads " + std::to_string(100 + n) + " " : "";
    const struct {
        const char* what;
        const cpxtest::DenseModel& model;
        double setting;
        std::string threads;  // empty: serial
    } kThreads[] = {
        {"small, integer", small, 0, ""},
        {"small, mostly continuous", mostlyContinuous, 0, parallel},
        {"large, integer", large, 0, parallel},
        {"large, serial asked", large, 1, ""},
        {"small, two asked", small, 2, cpx::threadCap() >= 2 ? " -threads 102 " : ""},
    };
    for (const auto& c : kThreads) {
        SCOPED_TRACE(c.what);
        const std::string line =
            solveLogged(CPX_MIN, {{CPX_PARAM_THREADS, c.setting}}, c.model).commandLine;
        ASSERT_FALSE(line.empty());
        if (c.threads.empty()) {
            EXPECT_EQ(line.find(" -threads "), std::string::npos) << line;
        } else {
            EXPECT_NE(line.find(c.threads), std::string::npos) << line;
        }
    }
}

// The options go in one order whatever order they were set in, the log levels first (CBC
// notes each later option at the level in force); parameters that are stored only leave the
// command line as it is.
TEST(Params, CommandLineInCbcsOrder) {
    const CbcLog log = solveLogged(CPX_MIN, {{CPX_PARAM_RANDOMSEED, 7},
                                             {CPX_PARAM_CUTUP, 123},
                                             {CPX_PARAM_TILIM, 25},
                                             {CPX_PARAM_ITLIM, 500},
                                             {CPX_PARAM_INTSOLLIM, 3},
                                             {CPX_PARAM_NODELIM, 5},
                                             {CPX_PARAM_EPOPT, 1e-4},
                                             {CPX_PARAM_EPRHS, 1e-7},
                                             {CPX_PARAM_EPINT, 1e-6},
                                             {CPX_PARAM_EPAGAP, 2.5},
                                             {CPX_PARAM_EPGAP, 0.5},
                                             {CPX_PARAM_MIPDISPLAY, 4}});
    EXPECT_EQ(log.commandLine,
              " -log 3 -slog 1 -ratioGap 0.5 -allowableGap 2.5 -integerTolerance 1e-06 "
              "-primalTolerance 1e-07 -dualTolerance 0.0001 -maxNodes 5 -maxSolutions 3 "
              "-maxIterations 500 -timeMode elapsed -seconds 25 -cutoff 123 -randomCbcSeed 7 "
              "-randomSeed 7 -solve -quit ");
    // At their defaults the tolerances run as CBC's own; a value set next to one is the user's.
    const std::string plain = solveLogged(CPX_MIN, {}).commandLine;
    EXPECT_EQ(plain,
              " -log 1 -slog 1 -ratioGap 0.0001 -allowableGap 1e-06 -integerTolerance "
              "1e-07 -primalTolerance 1e-07 -dualTolerance 1e-07 -solve -quit ");
    EXPECT_EQ(
        solveLogged(CPX_MIN,
                    {{CPX_PARAM_EPINT, 2e-5}, {CPX_PARAM_EPRHS, 2e-6}, {CPX_PARAM_EPOPT, 2e-6}})
            .commandLine,
        " -log 1 -slog 1 -ratioGap 0.0001 -allowableGap 1e-06 -integerTolerance "
        "2e-05 -primalTolerance 2e-06 -dualTolerance 2e-06 -solve -quit ");
    EXPECT_EQ(
        solveLogged(CPX_MIN,
                    {{CPX_PARAM_MIPEMPHASIS, 3}, {CPX_PARAM_TRELIM, 5}, {CPX_PARAM_WORKMEM, 9}})
            .commandLine,
        plain);
}

// Values CBC cannot take run as the nearest it can, and read back so.
TEST(Params, ValuesCbcCannotTakeRunAndReadBackAsTheTableSays) {
    const double cap = cpx::threadCap();
    ASSERT_GE(cap, 1);
    ASSERT_LE(cap, 99) << "CBC reads 100 and more as mode flags";
    if (std::thread::hardware_concurrency() > 0) {
        EXPECT_LE(cap, std::thread::hardware_concurrency());
    }
    const struct {
        int number;
        double set, readBack;
    } kCases[] = {
        {1067, 0, 0},
        {1067, 1, 1},
        {1067, 2, std::min(2.0, cap)},
        {1067, 99, cap},
        {1067, 200, cap},
        {1067, 574, cap},
        {1067, 5000, cap},
        {1067, 2147483647, cap},
        {2010, 0, 0},
        {2010, 1e-4, 1e-4},
        {2010, 3e-3, 1e-4},
        {2010, 0.5, 1e-4},
        {1016, 1e-5, 1e-5},
        {1016, 1e-4, 1e-5},
        {1016, 0.1, 1e-5},
        {1014, 1e-3, 1e-3},
        {1014, 1e-2, 1e-3},
        {1014, 0.1, 1e-3},
        // Cutoffs: beyond the infinity on the open side none, on the closed side the infinity.
        {2007, 1e20, 1e75},
        {2007, 1e40, 1e75},
        {2007, 9.9e19, 9.9e19},
        {2007, -9.9e19, -9.9e19},
        {2007, -1e20, -1e20},
        {2007, -1e75, -1e20},
        {2006, -1e20, -1e75},
        {2006, -1e40, -1e75},
        {2006, -9.9e19, -9.9e19},
        {2006, 9.9e19, 9.9e19},
        {2006, 1e40, 1e20},
        {2006, 1e75, 1e20},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.number) + " set to " + std::to_string(c.set));
        cpxtest::Session s;
        if (cpx::findParam(c.number)->type == ParamType::Int) {
            int v = -7;
            ASSERT_EQ(CPXsetintparam(s.env, c.number, static_cast<int>(c.set)), 0);
            ASSERT_EQ(CPXgetintparam(s.env, c.number, &v), 0);
            EXPECT_EQ(v, c.readBack);
        } else {
            double v = -7;
            ASSERT_EQ(CPXsetdblparam(s.env, c.number, c.set), 0);
            ASSERT_EQ(CPXgetdblparam(s.env, c.number, &v), 0);
            EXPECT_EQ(v, c.readBack);
        }
    }
}

// 0, the default, runs as many threads as the process may use, up to the automatic cap, on a
// model that takes threads; a count set by the user runs as set (already capped above).
TEST(Params, ThreadsRunAutomaticUnlessSet) {
    const int cap = cpx::threadCap();
    EXPECT_EQ(cpx::threadsToRun(0), std::min(cap, cpx::kAutomaticThreads));
    EXPECT_GE(cpx::threadsToRun(0), 1);
    EXPECT_EQ(cpx::threadsToRun(1), 1);
    EXPECT_EQ(cpx::threadsToRun(2), 2);
    EXPECT_EQ(cpx::threadsToRun(cap), cap);
}

// The automatic default by the model's shape: threads from kNonzerosForThreads nonzeros on,
// or with fewer than a third of the columns integer; serial otherwise and without integers.
// An explicit setting holds whatever the model.
TEST(Params, AutomaticThreadsByModelShape) {
    const int many = cpx::threadsToRun(0);
    const size_t big = cpx::kNonzerosForThreads;
    const struct {
        double setting;
        cpx::ModelShape shape;  // columns, integers, nonzeros
        int threads;
    } kCases[] = {
        {0, {104, 58, 266}, 1},          // bell5
        {0, {151, 150, 1640}, 1},        // mas76
        {0, {2025, 1800, 12150}, 1},     // 10teams
        {0, {7195, 7195, 52121}, many},  // air05
        {0, {840, 48, 3432}, many},      // qiu
        {0, {240, 64, 480}, many},       // pp08a
        {0, {1000, 1000, big - 1}, 1},  {0, {1000, 1000, big}, many},
        {0, {300, 100, 900}, 1},                               // a third exactly
        {0, {301, 100, 900}, many},     {0, {50, 0, 100}, 1},  // an LP
        {0, {50, 0, big}, 1},           {1, {7195, 7195, 52121}, 1},
        {3, {104, 58, 266}, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.setting) + ": " + std::to_string(c.shape.columns) + " " +
                     std::to_string(c.shape.integers) + " " + std::to_string(c.shape.nonzeros));
        EXPECT_EQ(cpx::threadsForModel(c.setting, c.shape), c.threads);
    }
}

TEST(Params, RefusalTextNamesTheParameterAndWhatItTakes) {
    cpxtest::Session s;
    auto text = [&s](int code) {
        char buf[CPXMESSAGEBUFSIZE] = "";
        CPXgeterrorstring(s.env, code, buf);
        return std::string(buf);
    };
    EXPECT_EQ(CPXsetintparam(s.env, CPX_PARAM_MIPDISPLAY, 7), CPXERR_PARAM_TOO_BIG);
    EXPECT_EQ(text(CPXERR_PARAM_TOO_BIG),
              "CPLEX Error  1015: Parameter value too big. 2012 (MIP display level) takes 0 to "
              "5, not 7.\n");
    EXPECT_EQ(CPXsetintparam(s.env, CPX_PARAM_THREADS, -1), CPXERR_PARAM_TOO_SMALL);
    EXPECT_EQ(text(CPXERR_PARAM_TOO_SMALL),
              "CPLEX Error  1014: Parameter value too small. 1067 (threads) takes 0 to "
              "2147483647, not -1.\n");
    EXPECT_EQ(CPXsetdblparam(s.env, CPX_PARAM_EPRHS, 0), CPXERR_PARAM_TOO_SMALL);
    EXPECT_EQ(text(CPXERR_PARAM_TOO_SMALL),
              "CPLEX Error  1014: Parameter value too small. 1016 (feasibility tolerance) takes "
              "1e-09 to 0.1, not 0.\n");
    EXPECT_EQ(CPXsetdblparam(s.env, CPX_PARAM_TILIM, 2e75), CPXERR_PARAM_TOO_BIG);
    EXPECT_EQ(text(CPXERR_PARAM_TOO_BIG),
              "CPLEX Error  1015: Parameter value too big. 1039 (time limit, seconds) takes 0 to "
              "1e+75, not 2e+75.\n");
    EXPECT_EQ(CPXsetdblparam(s.env, CPX_PARAM_EPGAP, NAN), CPXERR_BAD_ARGUMENT);
    EXPECT_EQ(text(CPXERR_BAD_ARGUMENT),
              "CPLEX Error  1003: Invalid argument. 2009 (relative MIP gap) takes 0 to 1, not "
              "NaN.\n");
    EXPECT_EQ(CPXsetintparam(s.env, CPX_PARAM_EPGAP, 0), CPXERR_BAD_PARAM_NUM);
    EXPECT_EQ(text(CPXERR_BAD_PARAM_NUM),
              "CPLEX Error  1013: Bad parameter number. 2009 (relative MIP gap) is a double "
              "parameter, not an int one.\n");
    EXPECT_EQ(CPXsetdblparam(s.env, 4242, 0), CPXERR_BAD_PARAM_NUM);
    EXPECT_EQ(text(CPXERR_BAD_PARAM_NUM),
              "CPLEX Error  1013: Bad parameter number. No parameter has the number 4242.\n");
    // The detail belongs to the last operation only, and to its code.
    EXPECT_EQ(text(CPXERR_PARAM_TOO_BIG), "CPLEX Error  1015: Parameter value too big.\n");
    ASSERT_EQ(CPXsetintparam(s.env, CPX_PARAM_MIPDISPLAY, 3), 0);
    EXPECT_EQ(text(CPXERR_BAD_PARAM_NUM), "CPLEX Error  1013: Bad parameter number.\n");
}

TEST(Params, UnknownNumbersAndBadHandles) {
    cpxtest::Session s;
    int i = 0;
    double d = 0;
    for (int number : {0, 2, -1, 1013, 9999}) {
        EXPECT_EQ(CPXsetintparam(s.env, number, 1), CPXERR_BAD_PARAM_NUM) << number;
        EXPECT_EQ(CPXgetintparam(s.env, number, &i), CPXERR_BAD_PARAM_NUM) << number;
        EXPECT_EQ(CPXsetdblparam(s.env, number, 1), CPXERR_BAD_PARAM_NUM) << number;
        EXPECT_EQ(CPXgetdblparam(s.env, number, &d), CPXERR_BAD_PARAM_NUM) << number;
    }
    EXPECT_EQ(CPXsetintparam(nullptr, CPX_PARAM_SCRIND, 1), CPXERR_NO_ENVIRONMENT);
    EXPECT_EQ(CPXgetintparam(s.env, CPX_PARAM_SCRIND, nullptr), CPXERR_NULL_POINTER);
    // Each environment keeps its own values.
    cpxtest::Session other;
    ASSERT_EQ(CPXsetintparam(s.env, CPX_PARAM_MIPDISPLAY, 4), 0);
    ASSERT_EQ(CPXgetintparam(other.env, CPX_PARAM_MIPDISPLAY, &i), 0);
    EXPECT_EQ(i, 2);
}

TEST(ErrorStrings, TextsForParameterErrorsAndUnknownCodes) {
    EXPECT_EQ(errorText(1013), "CPLEX Error  1013: Bad parameter number.\n");
    EXPECT_EQ(errorText(1014), "CPLEX Error  1014: Parameter value too small.\n");
    EXPECT_EQ(errorText(1015), "CPLEX Error  1015: Parameter value too big.\n");
    char buf[CPXMESSAGEBUFSIZE];
    EXPECT_EQ(CPXgeterrorstring(nullptr, 1013, buf), buf);
    // An unknown code still leaves a printable text, but reports that it has none.
    EXPECT_EQ(CPXgeterrorstring(nullptr, 4242, buf), nullptr);
    EXPECT_STREQ(buf, "CPLEX Error  4242: Unknown error code.\n");
}

}  // namespace
