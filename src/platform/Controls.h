#pragma once
#include <string>
#include <utility>

namespace drovaly {

// An edit box's state as the handlers read and write it; code page 932 text.
class TEdit {
public:
    const std::string& Text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

}  // namespace drovaly
