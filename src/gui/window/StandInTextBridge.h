#pragma once

// Temporary plain-text passage between the core's attributed text and a QTextDocument, until the
// rich-text bridge is in.

#include <QFont>
#include <QTextDocument>

#include "text/AttributedText.h"
#include "text/Body.h"

namespace quillet::standin {

inline void fillDocument(QTextDocument& document, const AttributedText& text) {
    document.setPlainText(QString::fromStdU16String(text.text()));
}

inline AttributedText attributedTextFromDocument(const QTextDocument& document) {
    return AttributedText(document.toPlainText().toStdU16String(), defaultCharAttributes());
}

}  // namespace quillet::standin
