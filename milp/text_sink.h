// Where the listing and the solver run send their text. The plug-in points it at the host
// console; tests collect it.
#ifndef MILP_TEXT_SINK_H
#define MILP_TEXT_SINK_H

#include <string>
#include <vector>

namespace korvane {

class TextSink {
  public:
    virtual ~TextSink() = default;
    virtual void write(const char* text) = 0;
    // A warning with its identifier; the plug-in raises it through the host. Sinks that have
    // no warnings of their own print it.
    virtual void warn(const char* id, const std::string& text) {
        (void)id;
        write(("warning: " + text + "\n").c_str());
    }
    // Formats like printf and writes the result as one piece.
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Collects everything written, for tests and for callers that want the text.
class StringSink : public TextSink {
  public:
    void write(const char* text) override { text_ += text; }
    void warn(const char* id, const std::string& text) override {
        warnings_.push_back(std::string(id) + ": " + text);
    }
    const std::string& text() const { return text_; }
    // "identifier: text" of each warning, in order.
    const std::vector<std::string>& warnings() const { return warnings_; }

  private:
    std::string text_;
    std::vector<std::string> warnings_;
};

}  // namespace korvane

#endif
