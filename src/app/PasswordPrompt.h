#pragma once
#include <string>

#include "platform/Forms.h"

namespace drovaly {

// The password dialog as a restore uses it.
class IPasswordPrompt {
public:
    virtual ~IPasswordPrompt() = default;
    virtual bool IsShowing() const = 0;
    // Shows the dialog modally, with an empty field, and returns its result.
    virtual int ShowModal() = 0;
    // The text typed into the dialog's field, code page 932.
    virtual std::string TypedPassword() const = 0;
};

}  // namespace drovaly
