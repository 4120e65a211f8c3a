#pragma once

// Help > About Quillet: the name, the statement, the release and build, a legal notice and the
// support links. One box per process, hidden and shown again.

#include <QDialog>

#include "core/app/AppController.h"
#include "gui/platform/WidgetWindow.h"

class QLabel;
class QPushButton;

namespace quillet::gui {

class AboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit AboutBox(AppControllerBase& delegate, QWidget* parent = nullptr);

    // Centred when it was hidden, then in front.
    void showBox();

    QLabel* nameLabel() const { return name_; }
    QLabel* statementLabel() const { return statement_; }
    QLabel* releaseLabel() const { return release_; }
    QPushButton* webSiteButton() const { return web_; }
    QPushButton* supportMailButton() const { return mail_; }

  private:
    AppControllerBase& delegate_;
    WidgetWindow handle_;
    QLabel* name_ = nullptr;
    QLabel* statement_ = nullptr;
    QLabel* release_ = nullptr;
    QPushButton* web_ = nullptr;
    QPushButton* mail_ = nullptr;
};

}  // namespace quillet::gui
