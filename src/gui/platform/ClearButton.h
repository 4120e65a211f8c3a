#pragma once

// A line edit's clear button (QLineEdit::setClearButtonEnabled) with a name for screen readers:
// Qt's own button has none.

#include <QAction>
#include <QLineEdit>
#include <QToolButton>

namespace quillet::gui {

// Turns the field's clear button on and names it `name` ("Clear search").
inline void enableNamedClearButton(QLineEdit* field, const QString& name) {
    field->setClearButtonEnabled(true);
    for (QAction* a : field->actions()) {
        if (a->objectName() != QLatin1String("_q_qlineeditclearaction")) continue;
        a->setText(name);
        a->setToolTip(name);
    }
    for (QToolButton* b : field->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        b->setAccessibleName(name);
        b->setToolTip(name);
    }
}

}  // namespace quillet::gui
