#pragma once

// A text the user reads, kept as its English source text and arguments so that each front end shows
// it in the user's language: the window through its translation catalog (a context and the source
// text, as Qt's translator keys them; %1…%9 the arguments, %n the count of a plural text), the
// command-line tool in English. lupdate finds the source texts: it reads translatable() and
// translatablePlural() as translate() calls and QUILLET_TEXT() as QT_TRANSLATE_NOOP().

#include <string>
#include <vector>

// Marks a constant text for the catalog; the window looks it up under `context` when it shows it.
#define QUILLET_TEXT(context, source) source

namespace quillet {

struct Message {
    const char* context = nullptr;  // null: `plain` is shown as it is (a name, a system error)
    const char* source = "";
    // Of a plural text: the English singular (the catalog's disambiguation too) and the count.
    const char* one = nullptr;
    long long count = -1;
    std::vector<std::string> arguments;
    std::string plain;
    // Set: the message is these, one after another (a list of lines, each translated on its own).
    std::vector<Message> parts;

    bool isTranslatable() const { return context != nullptr || !parts.empty(); }
    bool empty() const { return context ? *source == '\0' : plain.empty() && parts.empty(); }
    // The message with `argument` as its next %-number, as QString::arg chains them.
    Message arg(std::string argument) const;
};

// lupdate reads these calls only as written here: string literals, and a plain count expression.
Message translatable(const char* context, const char* source);
// `source` is the English plural, `one` the English singular.
Message translatablePlural(const char* context, const char* source, const char* one, long long count);
Message plainText(std::string text);
// The messages one after another, each shown in the user's language.
Message concatenated(std::vector<Message> parts);

// `pattern` with %1…%9 replaced by the arguments and %n by `count`, in one pass: an argument's
// own "%1" stays as it is. A %-sequence without an argument stays too.
std::string substituteArguments(const std::string& pattern, const std::vector<std::string>& arguments,
                                long long count = -1);

// The message in English.
std::string toEnglish(const Message& message);

}  // namespace quillet
