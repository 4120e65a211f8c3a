#pragma once

// What the shell's questions share: a warning with one button per choice, and the choice an
// answer stands for.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core/platform/Alert.h"

namespace quillet::gui {

inline AlertRequest warningPrompt(std::string message, std::string informative,
                                  std::vector<std::string> buttons) {
    AlertRequest a;
    a.messageText = std::move(message);
    a.informativeText = std::move(informative);
    a.buttons = std::move(buttons);
    a.style = AlertStyle::Warning;
    return a;
}

// The choice of the button answered, in the order the buttons were given; `otherwise` for
// Escape or any answer that is no button.
template <typename Choice, std::size_t N>
Choice choiceOfAnswer(AlertAnswer answer, const std::array<Choice, N>& byButton, Choice otherwise) {
    const std::size_t index = buttonIndex(answer);
    return index < N ? byButton[index] : otherwise;
}

}  // namespace quillet::gui
