/*
 * Keeps up to two catalogs installed in the application, the program's and Qt's, and turns core
 * messages into display text through them. A new locale replaces both, and a catalog that fails to
 * load leaves its slot empty.
 */
#include "gui/platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace quillet::gui {

namespace {

struct Installed {
    std::unique_ptr<QTranslator> own;
    std::unique_ptr<QTranslator> qt;
};

Installed& installed() {
    static Installed translators;
    return translators;
}

// The old translator leaves the application before the assignment destroys it, and the new one is
// installed once the slot owns it.
void replace(std::unique_ptr<QTranslator>& slot, std::unique_ptr<QTranslator> next) {
    if (slot) QCoreApplication::removeTranslator(slot.get());
    slot = std::move(next);
    if (slot) QCoreApplication::installTranslator(slot.get());
}

}  // namespace

bool installTranslations(const QLocale& locale) {
    auto qt = std::make_unique<QTranslator>();
    if (!qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        qt.reset();
    // Qt searches the translator installed last first, so the program's catalog, installed below,
    // takes precedence over this one.
    replace(installed().qt, std::move(qt));

    auto own = std::make_unique<QTranslator>();
    if (!own->load(locale, QStringLiteral("quillet"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        own.reset();
    const bool found = own != nullptr;
    replace(installed().own, std::move(own));
    return found;
}

QString translated(const Message& message) {
    // A message with parts is the joined translation of those parts; its own text and arguments
    // are not looked at.
    if (!message.parts.empty()) {
        QString out;
        for (const Message& part : message.parts) out += translated(part);
        return out;
    }
    if (!message.isTranslatable()) return QString::fromStdString(message.plain);
    const QString source = QString::fromUtf8(message.source);
    const int count = static_cast<int>(message.count);
    const QString text = QCoreApplication::translate(message.context, message.source, message.one, count);
    // Without a catalog entry the translator hands back the source text: English, whose
    // singular only the message knows.
    QString untranslated = source;
    // Qt fills in %n even without a translation: "%n files" with a count of 3 comes back as "3
    // files". The same replacement here lets the comparison recognise it.
    if (message.count >= 0) untranslated.replace(QStringLiteral("%n"), QString::number(count));
    if (text == untranslated) return QString::fromStdString(toEnglish(message));
    return QString::fromStdString(substituteArguments(text.toStdString(), message.arguments));
}

QString translatedText(const char* context, const std::string& text) {
    return QCoreApplication::translate(context, text.c_str());
}

}  // namespace quillet::gui
