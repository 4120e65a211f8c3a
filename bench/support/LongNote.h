#pragma once

// The long note the editor benchmarks type into and show again: about 900,000 characters of
// wrapping paragraphs with a picture every 60 of them. `variant` changes the picture's colours,
// so that notes made with different values are different notes.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <memory>
#include <string>

#include "core/text/AttributedText.h"
#include "core/text/Body.h"

namespace quillet::bench {

inline AttributedText longNoteWithPictures(int variant = 0) {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < 40; ++i)
        painter.fillRect(i * 8, i * 5, 60, 40, QColor::fromHsv((i * 9 + variant * 40) % 360, 200, 220));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto pngData = std::make_shared<const Bytes>(png.begin(), png.end());
    AttributedText text;
    const CharAttributes plain = defaultCharAttributes();
    const std::u16string paragraph =
        u"A paragraph of a long note, written to see how the editor copes with a large body. "
        u"It goes on for a while so that lines wrap and the layout has real work to do.\n";
    int pictures = 0;
    while (text.length() < 900000) {
        for (int k = 0; k < 60; ++k) text.append(paragraph, plain);
        Attachment a;
        a.fileName = "picture" + std::to_string(++pictures) + ".png";
        a.data = pngData;
        a.width = 240;
        a.height = 150;
        text.appendAttachment(a, plain);
        text.append(u"\n", plain);
    }
    text.endParagraphs(ParagraphAttributes{});
    return text;
}

}  // namespace quillet::bench
