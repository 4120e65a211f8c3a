#include "gui/platform/SystemFonts.h"

#include <QCollator>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace quillet::gui {

namespace {

// NaN fails the first comparison and infinity the second, so both become 12, as do zero and
// negative sizes; setPointSizeF() needs a size above zero.
double validSize(double size) {
    return size > 0 && std::isfinite(size) ? size : 12.0;
}

}  // namespace

QFont qFontFromDescription(const FontDescription& font) {
    QFont f(QString::fromStdString(font.family));
    f.setPointSizeF(validSize(font.size));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    return f;
}

FontDescription descriptionFromQFont(const QFont& font) {
    FontDescription d;
    d.family = font.family().toStdString();
    // pointSizeF() is -1 for a font whose size was set in pixels; such a font is described as 12
    // points.
    d.size = font.pointSizeF() > 0 ? font.pointSizeF() : 12.0;
    // The description has just two flags, so DemiBold and Black both become bold and an oblique
    // font becomes italic. Converting back gives plain Bold or Italic.
    d.bold = font.weight() >= QFont::DemiBold;
    d.italic = font.style() != QFont::StyleNormal;
    return d;
}

double FontMetricsMeasurer::widthOfString(std::string_view utf8, const FontDescription& font) const {
    if (utf8.empty()) return 0;
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // Held until the width is computed, because another thread measuring in a different font would
    // replace last_.
    std::lock_guard lock(mutex_);
    if (!last_ || last_->first != font) last_.emplace(font, QFontMetricsF(qFontFromDescription(font)));
    return last_->second.horizontalAdvance(text);
}

std::vector<std::string> SystemFonts::availableFontFamilies() const {
    QStringList families;
    for (const QString& f : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(f)) continue;
        // "Family [Foundry]": the family is listed once, by its name (Qt finds it by that name).
        const qsizetype bracket = f.indexOf(QLatin1String(" ["));
        const QString name = bracket > 0 && f.endsWith(QLatin1Char(']')) ? f.left(bracket) : f;
        if (!families.contains(name)) families << name;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(families.begin(), families.end(),
              [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(families.size()));
    for (const QString& f : families) out.push_back(f.toStdString());
    return out;
}

bool SystemFonts::hasFace(const std::string& family, bool bold, bool italic) {
    const QString name = QString::fromStdString(family);
    const QStringList styles = QFontDatabase::styles(name);
    bool boldFace = false, italicFace = false;
    for (const QString& style : styles) {
        // Qt calls an oblique face upright: DejaVu Sans has Oblique and Bold Oblique, no Italic.
        const bool slanted = QFontDatabase::italic(name, style) ||
                             style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive) ||
                             style.contains(QLatin1String("Italic"), Qt::CaseInsensitive);
        const bool heavy = QFontDatabase::bold(name, style);
        if (heavy == bold && slanted == italic) return true;
        // With a Bold and an Italic face but no Bold Italic, asking for both traits finds no exact
        // match, yet both flags end up true and so does the result. A family without styles gives
        // true just for the plain request.
        boldFace = boldFace || heavy;
        italicFace = italicFace || slanted;
    }
    // No face with both traits: the trait asked for is kept when some face has it.
    return (!bold || boldFace) && (!italic || italicFace);
}

FontDescription SystemFonts::convertToBold(const FontDescription& font) const {
    FontDescription f = font;
    // The present slant is part of the question, so an italic font first looks for a bold italic
    // face.
    if (!font.bold && hasFace(font.family, true, font.italic)) f.bold = true;
    return f;
}

FontDescription SystemFonts::convertToItalic(const FontDescription& font) const {
    FontDescription f = font;
    if (!font.italic && hasFace(font.family, font.bold, true)) f.italic = true;
    return f;
}

FontDescription SystemFonts::userFontOfSize(double size) const {
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The family the name resolves to ("Sans Serif" is an alias without faces of its own), so
    // that its bold and italic faces are found.
    return FontDescription{QFontInfo(general).family().toStdString(), validSize(size), false, false};
}

std::string SystemFonts::genericFamily(GenericFamily kind) const {
    QFont font;
    switch (kind) {
        case GenericFamily::Interface:
            font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
            break;
        case GenericFamily::Monospace:
            font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            break;
        case GenericFamily::SansSerif:
            font = QFont(QStringLiteral("sans-serif"));
            font.setStyleHint(QFont::SansSerif);
            break;
        case GenericFamily::Serif:
            font = QFont(QStringLiteral("serif"));
            font.setStyleHint(QFont::Serif);
            break;
    }
    // The family the alias resolves to (Fontconfig's choice), which the font list holds.
    return QFontInfo(font).family().toStdString();
}

}  // namespace quillet::gui
