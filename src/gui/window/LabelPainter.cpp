#include "gui/window/LabelPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <cmath>

namespace quillet::gui {

namespace {

// The resolution fonts are laid out at on images made here and on the measuring device: a
// font of n points is set so that it is n logical pixels tall there.
qreal imageDpi() {
    static const qreal dpi = [] {
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        return static_cast<qreal>(probe.logicalDpiY());
    }();
    return dpi;
}

QRectF flipped(const LabelRect& r, double height) {
    return QRectF(r.x, height - r.y - r.height, r.width, r.height);
}

QPainterPath pathOf(const LabelShape& shape, double height) {
    QPainterPath path;
    switch (shape.kind) {
        case LabelShape::Kind::Rect:
            path.addRect(flipped(shape.rect, height));
            break;
        case LabelShape::Kind::Oval:
            path.addEllipse(flipped(shape.rect, height));
            break;
        case LabelShape::Kind::RoundedRect:
            path.addRoundedRect(flipped(shape.rect, height), shape.xRadius, shape.yRadius);
            break;
        case LabelShape::Kind::Polygon: {
            QPolygonF polygon;
            for (const auto& p : shape.points) polygon << QPointF(p.x, height - p.y);
            path.addPolygon(polygon);
            path.closeSubpath();
            break;
        }
    }
    return path;
}

}  // namespace

QFont labelQFont(const FontDescription& font) {
    QFont f(QString::fromStdString(font.family));
    const double size = font.size > 0 && std::isfinite(font.size) ? font.size : 12;
    f.setPointSizeF(size * 72.0 / imageDpi());
    f.setBold(font.bold);
    f.setItalic(font.italic);
    return f;
}

QColor toQColor(const Color& c) {
    auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    return QColor::fromRgbF(static_cast<float>(unit(c.r)), static_cast<float>(unit(c.g)),
                            static_cast<float>(unit(c.b)), static_cast<float>(unit(c.a)));
}

Color fromQColor(const QColor& color) {
    QColor rgb = color.toRgb();
    return Color{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

double LabelTextMeasurer::widthOfString(std::string_view utf8, const FontDescription& font) const {
    static const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    QFontMetricsF metrics(labelQFont(font), &device);
    return metrics.horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

const LabelTextMeasurer& LabelTextMeasurer::instance() {
    static const LabelTextMeasurer measurer;
    return measurer;
}

void paintLabel(QPainter& painter, const LabelDisplayList& list) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const auto& shape : list.shapes) {
        const QPainterPath path = pathOf(shape, list.height);
        if (shape.fill) painter.fillPath(path, toQColor(*shape.fill));
        if (shape.stroke) painter.strokePath(path, QPen(toQColor(*shape.stroke), shape.lineWidth));
    }
    for (const auto& run : list.texts) {
        const QRectF rect = flipped(run.rect, list.height);
        painter.setFont(labelQFont(run.font));
        painter.setPen(toQColor(run.color));
        // The rectangle hangs the line from the label's top edge, which suits a font whose line box
        // carries its leading above the letters. Linux fonts put their ascent at the top of the
        // line box, so hanging them there crowds the letters against the edge: the line is centred
        // in the label area instead. The rectangle still fixes where the text starts and how wide
        // it may be.
        const QFontMetricsF metrics(painter.font());
        const qreal lineHeight = metrics.ascent() + metrics.descent();
        const QRectF line(rect.left(), (list.height - lineHeight) / 2, rect.width(), lineHeight);
        painter.save();
        painter.setClipRect(QRectF(rect.left(), 0, rect.width(), list.height), Qt::IntersectClip);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                         QString::fromStdString(run.text));
        painter.restore();
    }
    painter.restore();
}

QImage renderLabelImage(const LabelDisplayList& list, QSizeF size, qreal devicePixelRatio) {
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const int w = std::max(1, static_cast<int>(std::ceil(size.width() * ratio - 1e-9)));
    const int h = std::max(1, static_cast<int>(std::ceil(size.height() * ratio - 1e-9)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintLabel(painter, list);
    painter.end();
    return image;
}

}  // namespace quillet::gui
