#pragma once

// Windows and Mac code pages through ICU converters, as RTF names them (\ansicpg, \fcharset,
// \mac) and as old plain-text files use them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quillet::codepage {

using Table = std::array<char16_t, 256>;

// The code page an RTF \fcharset stands for; 0 when the charset means "the document's page".
int forCharset(int charset);

// Byte -> UTF-16 table of a single-byte page; nullptr for multi-byte or unknown pages.
// Tables are built once and shared between threads.
const Table* singleByteTable(int codePage);

// Whether ICU knows the page and it uses more than one byte per character.
bool isMultiByte(int codePage);

// Whether b can start a two-byte character in a multi-byte page (the East Asian pages).
bool isLeadByte(int codePage, std::uint8_t b);

// Decodes bytes of any known page (U+FFFD for what cannot be decoded; Windows-1252 when the
// page is unknown).
std::u16string decode(int codePage, std::string_view bytes);

// Fonts whose bytes are glyph numbers, not characters of a code page.
enum class SymbolFont : std::uint8_t { None, Symbol, Wingdings };

// Which symbol font a font name stands for ("Symbol", "OpenSymbol", "Wingdings").
SymbolFont symbolFontNamed(std::u16string_view name);

// The character a byte of a symbol font shows (Wingdings has some beyond the BMP); 0 when it has
// no Unicode equivalent.
char32_t symbolCharacter(SymbolFont font, std::uint8_t b);

inline constexpr int kMacRoman = 10000;
inline constexpr int kWindowsLatin1 = 1252;

}  // namespace quillet::codepage
