#include "cpx/fault_injection.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace cpx {

#ifdef CPX_FAULT_INJECTION

namespace {

struct Fault {
    std::string operation;
    int code;
    int skip;
};

struct FaultTable {
    std::mutex mutex;
    std::vector<Fault> faults;
};

FaultTable& faultTable() {
    static FaultTable table;
    return table;
}

}  // namespace

bool faultFires(const char* operation, int* code) {
    FaultTable& t = faultTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (auto it = t.faults.begin(); it != t.faults.end(); ++it) {
        if (it->operation != operation) continue;
        if (it->skip > 0) {
            --it->skip;
            return false;
        }
        *code = it->code;
        t.faults.erase(it);
        return true;
    }
    return false;
}

#else

bool faultFires(const char*, int*) { return false; }

#endif

}  // namespace cpx

#ifdef CPX_FAULT_INJECTION

void cpxInjectFault(const char* operation, int code, int skip) {
    cpx::FaultTable& t = cpx::faultTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.faults.push_back({operation, code, skip});
}

void cpxClearFaults() {
    cpx::FaultTable& t = cpx::faultTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.faults.clear();
}

#endif
