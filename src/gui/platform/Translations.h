#pragma once

// The catalogs the window speaks: Quillet's own (built into the program from translations/*.ts)
// and Qt's for its standard dialogs and buttons (qtbase_*.qm where the system keeps Qt's
// translations). Messages from the core are looked up in the same catalog.

#include <QLocale>
#include <QString>
#include <string>

#include "core/util/Message.h"

class QCoreApplication;

namespace quillet::gui {

// Installs the catalogs for `locale` into the application (replacing any installed before).
// True when Quillet's own catalog for the language was found; English needs none.
bool installTranslations(const QLocale& locale);

// The message in the user's language: the catalog's translation with its arguments, else English.
QString translated(const Message& message);
// A constant text the core marked with QUILLET_TEXT(context, ...), translated when the catalog has it.
QString translatedText(const char* context, const std::string& text);

}  // namespace quillet::gui
