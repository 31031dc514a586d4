// The one table of solver parameters: number, type, default, range, and what CBC does with it.
#ifndef CPX_SOLVER_PARAMS_H
#define CPX_SOLVER_PARAMS_H

#include <cstddef>

namespace cpx {

enum class ParamType { Int, Double };

struct ParamInfo {
    int number;
    ParamType type;
    double defaultValue;
    double minValue;
    double maxValue;
    const char* name;
    const char* cbcMapping;  // what the value does in CBC; "stored only" when nothing
    // The value an accepted one runs as, where CBC cannot take it as given; null: as given.
    double (*inForce)(double value);
};

// Null when the number is not in the table.
const ParamInfo* findParam(int number);
// Position of info in the table, for per-environment value arrays.
size_t paramIndex(const ParamInfo* info);
size_t paramCount();
const ParamInfo& paramAt(size_t index);

// What an accepted value of info runs as (and reads back as).
double valueInForce(const ParamInfo* info, double value);
// The most threads a run gets: the processors this process may use, at most 99 (CBC reads
// 100 and more as mode flags plus a count).
int threadCap();
// The threads a run uses for a setting of the threads parameter: 0 (the default) is
// automatic, the usable processors but at most kAutomaticThreads; 1 is serial.
constexpr int kAutomaticThreads = 8;
int threadsToRun(double setting);

// Current values of every parameter, starting at the defaults.
class ParamValues {
public:
    ParamValues();
    double get(int number) const;  // number must be in the table
    void set(const ParamInfo* info, double value) { values_[paramIndex(info)] = value; }
    double get(const ParamInfo* info) const { return values_[paramIndex(info)]; }

private:
    double values_[32];
};

}  // namespace cpx

#endif
