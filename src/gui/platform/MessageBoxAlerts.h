#pragma once

// Alerts as QMessageBox: a sheet is a window-modal box on the window behind the handle (or an
// application-modal one when there is none) that answers through its completion without
// blocking; runModal blocks in the box's own event loop. Buttons keep the alert's order for
// the answers (AlertAnswer::First for the first, and so on); the first is the default button
// and a button titled "Cancel" is the one Escape presses.

#include <QMessageBox>
#include <vector>

#include "core/platform/Alert.h"

namespace quillet::gui {

class MessageBoxAlerts : public AlertPresenter {
  public:
    AlertAnswer runModal(const AlertRequest& alert) override;
    // A sheet whose window goes away before it is answered is dropped without an answer.
    void beginSheet(const AlertRequest& alert, void* window,
                    std::function<void(AlertAnswer)> completion) override;

    // The box for `alert`, not shown. `buttons` receives its buttons in the alert's order.
    static QMessageBox* makeMessageBox(const AlertRequest& alert, QWidget* parent,
                                       std::vector<QAbstractButton*>& buttons);
    // The answer of a finished box: the clicked button's, else the Escape button's, else the first.
    static AlertAnswer answerOf(const QMessageBox& box, const std::vector<QAbstractButton*>& buttons);
};

}  // namespace quillet::gui
