// Where the listing and the solver run send their text. The plug-in points it at the host
// console; tests collect it.
#ifndef MILP_TEXT_SINK_H
#define MILP_TEXT_SINK_H

#include <string>

namespace korvane {

class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void write(const char* text) = 0;
    // Formats like printf and writes the result as one piece.
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Collects everything written, for tests and for callers that want the text.
class StringSink : public TextSink {
public:
    void write(const char* text) override { text_ += text; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace korvane

#endif
