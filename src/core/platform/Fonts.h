#pragma once

// Fonts as the model sees them: a family name, a point size and the bold and italic traits.
// The font manager knows which families are installed and converts a font to its bold or
// italic face.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

struct FontDescription {
    std::string family;
    double size = 12;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontDescription&) const = default;
};

// The kinds of family a desktop names a font for.
enum class GenericFamily { Interface, SansSerif, Serif, Monospace };

class FontManager {
  public:
    virtual ~FontManager() = default;
    // The installed families, in the order menus list them.
    virtual std::vector<std::string> availableFontFamilies() const = 0;
    // The face of `font` with the trait, or `font` unchanged when its family has no such face.
    virtual FontDescription convertToBold(const FontDescription& font) const = 0;
    virtual FontDescription convertToItalic(const FontDescription& font) const = 0;
    // The font the system uses when none is chosen (or the chosen one is not installed).
    virtual FontDescription userFontOfSize(double size) const = 0;

    // The family the desktop uses for `kind` (the interface font; Fontconfig's sans-serif, serif
    // and monospace). By default the user font's family for all of them.
    virtual std::string genericFamily(GenericFamily kind) const;

    bool hasFamily(std::string_view family) const;
    // `family` when it is installed; otherwise the desktop's family of its kind: the interface
    // font for Lucida Grande (the registered default) and the other macOS interface fonts,
    // sans-serif for Helvetica and its like, serif for Times and its like, monospace for Monaco,
    // Menlo and Courier; the interface font for any other family.
    std::string closestInstalledFamily(std::string_view family) const;
    // The regular face of the preferred family, or of the closest installed one, at `size` (12
    // when not a positive number); the user font when no family is preferred.
    FontDescription preferredFont(const std::optional<std::string>& family, double size) const;
    // The regular face of an installed family at `size`; none when the family is not installed
    // or the size is not a positive number.
    std::optional<FontDescription> fontWithFamily(std::string_view family, double size) const;

    static const FontManager& shared();
    static void setShared(std::shared_ptr<const FontManager> manager);
};

// A fixed list of families, each with a bold and an italic face unless listed otherwise.
class HeadlessFontManager : public FontManager {
  public:
    HeadlessFontManager();
    explicit HeadlessFontManager(std::vector<std::string> families) : families_(std::move(families)) {}

    std::vector<std::string> availableFontFamilies() const override { return families_; }
    FontDescription convertToBold(const FontDescription& font) const override;
    FontDescription convertToItalic(const FontDescription& font) const override;
    FontDescription userFontOfSize(double size) const override;

    std::vector<std::string> familiesWithoutBold;
    std::vector<std::string> familiesWithoutItalic;
    std::string userFontFamily = "DejaVu Sans";

  private:
    std::vector<std::string> families_;
};

}  // namespace quillet
