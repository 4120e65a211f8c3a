#pragma once

// The bar above a window's content that says, without interrupting, that a background save or
// journal write failed or that the file on disk can no longer be read, with Retry and Save As….
// Each cause is said once until a save succeeds (SaveProblemNotice).

#include <QFrame>
#include <functional>

#include "core/window/SaveProblemNotice.h"

class QLabel;
class QPushButton;

namespace quillet::gui {

class SaveProblemBar : public QFrame {
    Q_OBJECT
  public:
    explicit SaveProblemBar(QWidget* parent = nullptr);

    // The document is called `displayName()`; `retry` and `saveAs` run the window's save commands
    // (true: saved, or started).
    void setActions(std::function<QString()> displayName, std::function<bool()> retry,
                    std::function<bool()> saveAs);

    // What the document's life cycle reports: a problem, a journal written, a save or a reload
    // (which clears the bar).
    void report(const SaveProblem& problem);
    void journalWritten();
    void clear();
    // Another program's version was merged with the window's: said when notes were kept twice,
    // until the user closes the bar (a save does not clear it).
    void merged(std::size_t conflicts);
    QString message() const;

    // The bar's sentence for a problem with the document `name`.
    static QString textFor(const SaveProblem& problem, const QString& name);

  private:
    void showCurrent();

    SaveProblemNotice notice_;
    QString mergeNotice_;
    std::function<QString()> displayName_;
    QLabel* label_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* saveAs_ = nullptr;
};

}  // namespace quillet::gui
