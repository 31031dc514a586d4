// An in-process host for driving plug-in entry points from C++ tests.
//
// It implements every operation of host/host_api.h the way the real host behaves where
// callers depend on it, and records what a call did: console text, warnings and the ending
// error in order (with their identifiers), every mxCalloc/mxFree, every array created and
// destroyed.
#ifndef TESTS_TESTHOST_TEST_HOST_H
#define TESTS_TESTHOST_TEST_HOST_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/host_api.h"

namespace testhost {

struct ArrayDeleter {
    void operator()(mxArray* a) const;
};
using Array = std::unique_ptr<mxArray, ArrayDeleter>;

// ---- Building host values (owned by the test through Array) ----

Array scalar(double v);
Array column(const std::vector<double>& values);  // n-by-1 double
Array row(const std::vector<double>& values);     // 1-by-n double
// m-by-n double, values column-major (size m*n; empty vector gives zeros).
Array matrix(size_t m, size_t n, const std::vector<double>& colMajor = {});
Array empty();  // 0-by-0 double
// Any numeric class, any dimensions; values are converted to the class (column-major).
// With imag given, the array is complex.
Array numeric(mxClassID cls, const std::vector<mwSize>& dims, const std::vector<double>& real,
              const std::vector<double>* imag = nullptr);
Array complexColumn(const std::vector<double>& real, const std::vector<double>& imag);
Array logical(const std::vector<mwSize>& dims, const std::vector<bool>& values);
Array charColumn(const std::string& text);  // text.size()-by-1
Array charRow(const std::string& text);     // 1-by-text.size()
Array charMatrix(size_t m, size_t n, const std::string& colMajor);
// m-by-n sparse double with 64-bit jc (n + 1 entries) and ir; values pr, optional imaginary.
Array sparse(size_t m, size_t n, const std::vector<mwIndex>& jc, const std::vector<mwIndex>& ir,
             const std::vector<double>& pr, const std::vector<double>* pi = nullptr);
// Sparse from a dense column-major block, storing exactly the nonzeros.
Array sparseFromDense(size_t m, size_t n, const std::vector<double>& colMajor);
// 1-by-1 struct; takes ownership of the field values.
Array structure(std::vector<std::pair<std::string, Array>> fields);
Array cell(std::vector<Array> items);  // 1-by-k cell

// Braced lists cannot hold move-only arrays, so lists of owned arrays are made with these:
//   call(entry, 1, args(scalar(1), nullptr, charRow("ab")))
//   structure(fields("int", matrix(1, 2, {1, 5}), "double", empty()))
template <class... T>
std::vector<Array> args(T&&... items) {
    std::vector<Array> list;
    list.reserve(sizeof...(items));
    (list.emplace_back(std::forward<T>(items)), ...);
    return list;
}
namespace detail {
inline void addFields(std::vector<std::pair<std::string, Array>>&) {}
template <class... T>
void addFields(std::vector<std::pair<std::string, Array>>& out, std::string name, Array value,
               T&&... rest) {
    out.emplace_back(std::move(name), std::move(value));
    addFields(out, std::forward<T>(rest)...);
}
}  // namespace detail
template <class... T>
std::vector<std::pair<std::string, Array>> fields(T&&... items) {
    std::vector<std::pair<std::string, Array>> list;
    detail::addFields(list, std::forward<T>(items)...);
    return list;
}

// ---- Calling an entry point ----

enum class EventKind { Print, Warning, Error };
struct Event {
    EventKind kind;
    std::string text;  // formatted, without the prefix the real host adds
    std::string id;    // identifier of mexWarnMsgIdAndTxt or mexErrMsgIdAndTxt; "" otherwise
};

struct CallResult {
    std::vector<Event> events;  // console text, warnings and the ending error, in order
    bool ended_by_error = false;
    std::string error;     // text of the ending error
    std::string error_id;  // its identifier ("" for mexErrMsgTxt)
    // The output list as the host handed it over (max(nlhs, 1) slots); the result owns them.
    std::vector<Array> outputs;

    // Host memory accounting of this call.
    size_t callocs = 0;           // successful mxCalloc calls
    size_t frees = 0;             // mxFree calls on blocks of this call
    size_t held_at_end = 0;       // blocks neither freed by the plug-in (reclaimed by the host)
    size_t double_frees = 0;      // mxFree on a block already freed
    size_t foreign_frees = 0;     // mxFree on a pointer the host never gave out
    size_t arrays_created = 0;    // arrays the plug-in created
    size_t arrays_destroyed = 0;  // of those, destroyed by the plug-in
    size_t arrays_leaked = 0;     // created, neither destroyed nor placed in the output list
    // Misuse of arrays: destroying an input, a cell's element or a dead handle; mxSetCell
    // with a bad index or a value it cannot own; a dead handle in the output list.
    size_t array_faults = 0;
    bool inputs_modified = false;  // an input's contents differ after the call
    // Host errors raised during the call, and of those the ones the plug-in caught itself (a
    // catch of std::exception around a host error), so that the call did not end by them.
    size_t errors_raised = 0;
    size_t swallowed_errors = 0;

    std::string console() const;                   // all Print text concatenated
    std::vector<std::string> warnings() const;     // warning texts in order
    std::vector<std::string> warning_ids() const;  // their identifiers, in the same order
    // Nothing taken and not given back, nothing freed twice or foreign, inputs untouched, no
    // host error swallowed.
    bool clean() const {
        return held_at_end == 0 && double_frees == 0 && foreign_frees == 0 && arrays_leaked == 0 &&
               array_faults == 0 && !inputs_modified && swallowed_errors == 0;
    }
};

// Calls entry with an output list of exactly max(nlhs, 1) slots (heap-allocated, so a write
// past it is caught by AddressSanitizer) and the given inputs. mexErrMsgTxt and
// mexErrMsgIdAndTxt end the call as Octave's do: they throw a std::runtime_error whose what()
// is the message, and the plug-in's frames unwind. Whatever the call still holds afterwards is
// reclaimed.
CallResult call(MexEntry entry, int nlhs, const std::vector<const mxArray*>& inputs);
// Convenience: inputs given as owned arrays (a null Array stands for a null input slot).
CallResult call(MexEntry entry, int nlhs, const std::vector<Array>& inputs);

// Values of a real double output, column-major.
std::vector<double> values(const mxArray* a);

// Runs the functions registered with mexAtExit, as the host does when it unloads a plug-in.
void unloadPlugins();

// Makes the identified warning an error, as warning('error', id) does in Octave: raising it
// ends the call with its identifier and text. An empty id lifts it.
void setWarningAsError(const std::string& id);

}  // namespace testhost

#endif
