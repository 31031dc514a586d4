// Routes CBC's and CLP's messages to the environment's log function, and keeps standard
// output silent while the screen indicator is off.
#ifndef CPX_SOLVER_LOG_H
#define CPX_SOLVER_LOG_H

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <CoinMessageHandler.hpp>

#include "cpx/environment.h"

namespace cpx {

// Lines reach the log function only on the thread that created the router; lines from
// CBC's worker threads wait until that thread speaks again or the router flushes.
class LogRouter {
public:
    LogRouter(LogFunction fn, void* handle, bool enabled);
    ~LogRouter();
    void emit(const char* text);  // one message, possibly several lines
    void flush();

private:
    void deliver(const std::string& line);

    LogFunction fn_;
    void* handle_;
    bool enabled_;
    std::thread::id owner_;
    std::mutex mutex_;
    std::vector<std::string> pending_;
};

// Each of CBC's model and its LP solver gets its own handler: a shared one loses lines when
// sub-solves turn the solver's log level down.
class ForwardingHandler : public CoinMessageHandler {
public:
    explicit ForwardingHandler(LogRouter* router) : router_(router) {}
    CoinMessageHandler* clone() const override { return new ForwardingHandler(*this); }
    int print() override;

private:
    LogRouter* router_;
};

// While alive, file descriptor 1 points at /dev/null: CBC prints some lines straight to
// standard output, bypassing every handler.
class SilencedStdout {
public:
    SilencedStdout();
    ~SilencedStdout();
    SilencedStdout(const SilencedStdout&) = delete;
    SilencedStdout& operator=(const SilencedStdout&) = delete;

private:
    int saved_ = -1;
};

}  // namespace cpx

#endif
