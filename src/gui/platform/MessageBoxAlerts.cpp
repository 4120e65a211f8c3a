/*
 * Builds a QMessageBox from an alert request and turns the way it was closed back into an answer.
 * The blocking runModal() and the beginSheet() that calls back both take their box from
 * makeMessageBox() and their result from answerOf(). The vector of buttons links the two steps: a
 * button's position in it decides the answer, so it has to stay with its box, unchanged, until the
 * answer is read.
 */
#include "gui/platform/MessageBoxAlerts.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <optional>

#include "gui/platform/Translations.h"
#include "gui/platform/WindowHandles.h"

namespace quillet::gui {

namespace {

// Warning leaves the switch for the shared return, which also covers a value outside the
// enumerators. With no default case, compilers can warn about a style added later.
QMessageBox::Icon iconOf(AlertStyle style) {
    switch (style) {
        case AlertStyle::Informational:
            return QMessageBox::Information;
        case AlertStyle::Critical:
            return QMessageBox::Critical;
        case AlertStyle::Warning:
            break;
    }
    return QMessageBox::Warning;
}

}  // namespace

namespace {

// `title` with an Alt key of its own ("&Don't Save"): the first letter no earlier button of the
// box took; an ampersand of the title itself shows as one.
QString withMnemonic(QString title, QString& taken) {
    // Doubling comes before the mnemonic is inserted, or the mnemonic's own ampersand would be
    // doubled too.
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // After "OK" has taken the o, "Open" becomes "O&pen". A title whose letters and digits are all
    // taken gets no mnemonic.
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i).toLower();
        if (!c.isLetterOrNumber() || taken.contains(c)) continue;
        taken += c;
        title.insert(i, QLatin1Char('&'));
        break;
    }
    return title;
}

}  // namespace

// Without a parent nothing else owns the box, so the caller must delete it.
QMessageBox* MessageBoxAlerts::makeMessageBox(const AlertRequest& alert, QWidget* parent,
                                              std::vector<QAbstractButton*>& buttons) {
    auto* box = new QMessageBox(parent);
    box->setIcon(iconOf(alert.style));
    box->setWindowTitle(QGuiApplication::applicationDisplayName());
    // Note titles and file names end up in these texts: never read them as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.message.isTranslatable() ? translated(alert.message)
                                                : translatedText("Alert", alert.messageText));
    if (!alert.informativeText.empty()) {
        box->setInformativeText(alert.informative.isTranslatable()
                                    ? translated(alert.informative)
                                    : translatedText("Alert", alert.informativeText));
        // The text format set above reaches only the main label. The informative label exists once
        // its text is set and is found by Qt's internal name, hence the null check.
        if (auto* info = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            info->setTextFormat(Qt::PlainText);
    }

    std::vector<std::string> titles = alert.buttons;
    // At least one button is needed for the front() below.
    if (titles.empty()) titles.emplace_back("OK");
    buttons.clear();
    QAbstractButton* cancel = nullptr;
    QString taken;  // the mnemonic letters given so far
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // The untranslated title is compared, so this works in any language. "Save", "Cancel",
        // "Don't Save" get the accept, reject and action roles; a "Cancel" in first place keeps
        // the accept role but is still the Escape button.
        const bool isCancel = titles[i] == "Cancel" && !cancel;
        QMessageBox::ButtonRole role = i == 0     ? QMessageBox::AcceptRole
                                       : isCancel ? QMessageBox::RejectRole
                                                  : QMessageBox::ActionRole;
        QPushButton* b = box->addButton(withMnemonic(translatedText("Alert", titles[i]), taken), role);
        if (isCancel) cancel = b;
        // The order is recorded here because the box lays its buttons out by role, which may
        // differ from the alert's order.
        buttons.push_back(b);
    }
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    // Without a Cancel button the box keeps Qt's choice: the only button, else none.
    if (cancel) box->setEscapeButton(cancel);
    return box;
}

AlertAnswer MessageBoxAlerts::answerOf(const QMessageBox& box, const std::vector<QAbstractButton*>& buttons) {
    auto indexOf = [&](const QAbstractButton* b) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (b && buttons[i] == b) return i;
        return std::nullopt;
    };
    // A box with "Save" and "Cancel" that nobody has clicked has no clicked button, so the Escape
    // button gives index 1; with no Escape button set the answer falls back to index 0.
    std::optional<std::size_t> i = indexOf(box.clickedButton());
    if (!i) i = indexOf(box.escapeButton());
    return answerForButton(i.value_or(0));
}

AlertAnswer MessageBoxAlerts::runModal(const AlertRequest& alert) {
    std::vector<QAbstractButton*> buttons;
    // The active window owns the box and may be destroyed inside exec(). The QPointer then becomes
    // null, which keeps the box from being used or deleted again.
    QPointer<QMessageBox> box = makeMessageBox(alert, QApplication::activeWindow(), buttons);
    box->setWindowModality(Qt::ApplicationModal);
    // A box destroyed under its loop (its window closed) answers as Escape would.
    const AlertAnswer unanswered = answerOf(*box, buttons);
    box->exec();
    if (!box) return unanswered;
    const AlertAnswer answer = answerOf(*box, buttons);
    delete box;
    return answer;
}

void MessageBoxAlerts::beginSheet(const AlertRequest& alert, void* window,
                                  std::function<void(AlertAnswer)> completion) {
    QWidget* parent = WindowHandles::widgetForHandle(window);
    // The vector is shared with the handler because this method returns while the box is still
    // open.
    auto buttons = std::make_shared<std::vector<QAbstractButton*>>();
    QMessageBox* box = makeMessageBox(alert, parent, *buttons);
    QObject::connect(box, &QDialog::finished, box, [box, buttons, completion = std::move(completion)](int) {
        const AlertAnswer answer = answerOf(*box, *buttons);
        // Deletion is deferred since this runs inside a signal of the box itself. The answer is
        // read beforehand, and the completion comes last.
        box->deleteLater();
        if (completion) completion(answer);
    });
    if (parent) {
        // open() makes the box window-modal by itself, while show() keeps the modality it finds,
        // so the other branch sets it first.
        box->open();
    } else {
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
}

}  // namespace quillet::gui
