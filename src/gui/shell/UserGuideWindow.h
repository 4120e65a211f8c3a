#pragma once

// The user guide in a window of Quillet's own: the guide rendered to HTML at build time, in the
// language of the session where it is translated, with a search field. The PDF stays for
// printing (Open as PDF).

#include <QLocale>
#include <QMainWindow>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

namespace quillet::gui {

class UserGuideWindow : public QMainWindow {
    Q_OBJECT
  public:
    // `openPdf` opens the guide's PDF in the desktop's viewer (none: no such button).
    explicit UserGuideWindow(std::function<void()> openPdf = {}, const QLocale& locale = QLocale(),
                             QWidget* parent = nullptr);

    // The guide's page for the first of `locale`'s languages it is translated into; English
    // otherwise.
    static QString pageFor(const QLocale& locale);

    // Shows the window and brings it to the front with the focus in the search field.
    void showGuide();
    // Moves to the next (or previous) place of the search text, from the cursor, wrapping
    // around; false (and says so) when the guide does not hold it.
    bool find(bool backwards = false);

    QTextBrowser* browser() const { return browser_; }
    QLineEdit* searchField() const { return search_; }
    QLabel* searchStatus() const { return status_; }
    QPushButton* openPdfButton() const { return openPdf_; }

  private:
    QTextBrowser* browser_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* openPdf_ = nullptr;
};

}  // namespace quillet::gui
