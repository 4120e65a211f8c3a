#pragma once

// Alerts: a message text, an informative text and fixed buttons. The answer names the button
// chosen by its place in the alert's order. Shown as a sheet on a window or modally.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/util/Message.h"

namespace quillet {

// The button chosen, by its place among the alert's buttons. Alerts with more buttons answer
// with answerForButton(); an answer past the last button stands for none of them.
enum class AlertAnswer : std::size_t { First = 0, Second = 1, Third = 2 };

constexpr AlertAnswer answerForButton(std::size_t index) {
    return static_cast<AlertAnswer>(index);
}
constexpr std::size_t buttonIndex(AlertAnswer answer) {
    return static_cast<std::size_t>(answer);
}

enum class AlertStyle { Warning, Informational, Critical };

// The texts are English; the core sets them with setMessage()/setInformative(), which keep the
// catalog message too, and marks button titles with QUILLET_TEXT("Alert", ...): the window shows all
// of them translated.
struct AlertRequest {
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;  // first is the default button
    AlertStyle style = AlertStyle::Warning;
    Message message;
    Message informative;

    void setMessage(Message m) {
        messageText = toEnglish(m);
        message = std::move(m);
    }
    void setInformative(Message m) {
        informativeText = toEnglish(m);
        informative = std::move(m);
    }
};

class AlertPresenter {
  public:
    virtual ~AlertPresenter() = default;
    // Blocks until the user answers; returns the button chosen.
    virtual AlertAnswer runModal(const AlertRequest& alert) = 0;
    // A sheet on the window of `window` (an opaque window handle, may be null for none);
    // the completion runs with the answer once the user has chosen.
    virtual void beginSheet(const AlertRequest& alert, void* window,
                            std::function<void(AlertAnswer)> completion) = 0;
};

// Records every alert and answers from a script (default: the first button). Used by the tests
// and by the command-line tool, where nobody can click.
class HeadlessAlertPresenter : public AlertPresenter {
  public:
    struct Shown {
        AlertRequest alert;
        bool asSheet = false;
        void* window = nullptr;
    };

    AlertAnswer runModal(const AlertRequest& alert) override;
    void beginSheet(const AlertRequest& alert, void* window,
                    std::function<void(AlertAnswer)> completion) override;

    // Answers given in order to the next alerts; when the script runs out, `defaultAnswer` is used.
    void scriptAnswers(std::vector<AlertAnswer> answers) { script_ = std::move(answers); }
    AlertAnswer defaultAnswer = AlertAnswer::First;
    // When false, sheet completions are held until runPendingSheets().
    bool completeSheetsImmediately = true;
    void runPendingSheets();

    const std::vector<Shown>& shown() const { return shown_; }
    void clear() { shown_.clear(); }

  private:
    AlertAnswer nextAnswer();
    std::vector<AlertAnswer> script_;
    std::vector<Shown> shown_;
    std::vector<std::pair<std::function<void(AlertAnswer)>, AlertAnswer>> pending_;
};

}  // namespace quillet
