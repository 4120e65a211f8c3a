#pragma once

// Alerts: a message text, an informative text and fixed buttons. The answer of the first
// button is 1000, of the second 1001, and so on. Shown as a sheet on a window or modally.

#include <functional>
#include <string>
#include <vector>

#include "core/util/Message.h"

namespace quillet {

constexpr int kAlertFirstButtonReturn = 1000;
constexpr int kAlertSecondButtonReturn = 1001;
constexpr int kAlertThirdButtonReturn = 1002;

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
    // Blocks until the user answers; returns 1000 + index of the button chosen.
    virtual int runModal(const AlertRequest& alert) = 0;
    // A sheet on the window of `window` (an opaque window handle, may be null for none);
    // the completion runs with the answer once the user has chosen.
    virtual void beginSheet(const AlertRequest& alert, void* window, std::function<void(int)> completion) = 0;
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

    int runModal(const AlertRequest& alert) override;
    void beginSheet(const AlertRequest& alert, void* window, std::function<void(int)> completion) override;

    // Answers given in order to the next alerts; when the script runs out, `defaultAnswer` is used.
    void scriptAnswers(std::vector<int> answers) { script_ = std::move(answers); }
    int defaultAnswer = kAlertFirstButtonReturn;
    // When false, sheet completions are held until runPendingSheets().
    bool completeSheetsImmediately = true;
    void runPendingSheets();

    const std::vector<Shown>& shown() const { return shown_; }
    void clear() { shown_.clear(); }

  private:
    int nextAnswer();
    std::vector<int> script_;
    std::vector<Shown> shown_;
    std::vector<std::pair<std::function<void(int)>, int>> pending_;
};

}  // namespace quillet
