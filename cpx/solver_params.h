// The one table of solver parameters: number, type, range, default, what the value runs as,
// the options it gives CBC, and its line in the user's documentation.
#ifndef CPX_SOLVER_PARAMS_H
#define CPX_SOLVER_PARAMS_H

#include <cstddef>
#include <vector>

namespace cpx {

enum class ParamType { Int, Double };

class ParamValues;

// One option on CBC's command line; its text is made where the command line is built.
struct CbcOption {
    enum Kind { Real, Whole, Word } kind;
    const char* flag;
    double value = 0;            // Real: shortest text that reads back; Whole: plain digits
    const char* word = nullptr;  // Word
};

// What a parameter's options may depend on beyond its own value.
struct CbcContext {
    int objsense;  // 1 minimise, -1 maximise
    const ParamValues& params;
};

struct ParamInfo {
    int number;
    ParamType type;
    double defaultValue;
    double minValue;
    double maxValue;
    const char* name;  // in refusal texts
    const char* help;  // its meaning in the documentation's parameter tables
    // The value an accepted one runs as, where CBC cannot take it as given; null: as given.
    double (*inForce)(double value);
    // Appends the options the value in force gives CBC; null: none (the layer itself acts on
    // it, or it is stored only).
    void (*toCbc)(double value, const CbcContext& context, std::vector<CbcOption>& options);
    // The options' place on the command line, lower first; ties keep the table's order.
    int cbcPlace;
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

// What the automatic default looks at, known before the search: the model as CBC gets it.
struct ModelShape {
    int columns = 0;
    int integers = 0;
    size_t nonzeros = 0;
};
// The threads setting a run of this model uses: an explicit one as given; the automatic one
// as threadsToRun(0) for a large model or one of mostly continuous columns, else (and for an
// LP) 1.
constexpr size_t kNonzerosForThreads = 20000;
int threadsForModel(double setting, const ModelShape& shape);

// CBC's log level and CLP's for the screen indicator and the display level; 0 with the
// screen off.
struct LogLevels {
    int cbc;
    int lp;
};
LogLevels logLevels(const ParamValues& params);

// The options every parameter gives CBC, in their places on the command line.
std::vector<CbcOption> cbcOptions(const ParamValues& params, int objsense);

// Current values of every parameter, starting at the defaults.
class ParamValues {
  public:
    ParamValues();
    double get(int number) const;  // number must be in the table
    void set(const ParamInfo* info, double value) { values_[paramIndex(info)] = value; }
    double get(const ParamInfo* info) const { return values_[paramIndex(info)]; }
    // Back to the table's default.
    void reset(int number);

  private:
    double values_[32];
};

}  // namespace cpx

#endif
