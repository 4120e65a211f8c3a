/*
 * Builds messages and renders them in English. Each factory fills its own fields of a Message, and
 * toEnglish tells the kinds apart by those fields: parts first, then plain text, then a pattern
 * for substituteArguments.
 */
#include "core/util/Message.h"

namespace quillet {

// Works on a copy, so the order of chained calls decides which argument is %1 and which is %2.
Message Message::arg(std::string argument) const {
    Message m = *this;
    m.arguments.push_back(std::move(argument));
    return m;
}

Message translatable(const char* context, const char* source) {
    Message m;
    m.context = context;
    m.source = source;
    return m;
}

Message translatablePlural(const char* context, const char* source, const char* one, long long count) {
    Message m = translatable(context, source);
    m.one = one;
    m.count = count;
    return m;
}

Message plainText(std::string text) {
    Message m;
    m.plain = std::move(text);
    return m;
}

Message concatenated(std::vector<Message> parts) {
    Message m;
    m.parts = std::move(parts);
    return m;
}

std::string substituteArguments(const std::string& pattern, const std::vector<std::string>& arguments,
                                long long count) {
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            const char next = pattern[i + 1];
            // Just one digit is read: "%12" is argument 1 followed by "2". With a single argument
            // "a", "%1 of %2" becomes "a of %2".
            if (next >= '1' && next <= '9' && static_cast<std::size_t>(next - '1') < arguments.size()) {
                out += arguments[static_cast<std::size_t>(next - '1')];
                ++i;
                continue;
            }
            // A negative count means the message has none, and "%n" then stays in the text.
            if (next == 'n' && count >= 0) {
                out += std::to_string(count);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string toEnglish(const Message& message) {
    // Parts must be tested first: isTranslatable() is true for them too, but their own `source` is
    // empty and would print nothing.
    if (!message.parts.empty()) {
        std::string out;
        for (const Message& part : message.parts) out += toEnglish(part);
        return out;
    }
    if (!message.isTranslatable()) return message.plain;
    const char* pattern = message.one && message.count == 1 ? message.one : message.source;
    return substituteArguments(pattern, message.arguments, message.count);
}

}  // namespace quillet
