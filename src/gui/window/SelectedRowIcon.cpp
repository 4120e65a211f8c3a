/*
 * Puts an icon behind an engine whose drawing all goes through scaledPixmap(): paint() calls it
 * with the painter's device pixel ratio, pixmap() with a ratio of 1. The palette is read on each
 * Selected request, so a changed colour scheme shows at the next drawing.
 */
#include "gui/window/SelectedRowIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace quillet::gui {

namespace {

class SelectedRowIconEngine : public QIconEngine {
  public:
    explicit SelectedRowIconEngine(QIcon icon) : icon_(std::move(icon)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, ratio));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        if (mode != QIcon::Selected) return icon_.pixmap(size, scale, mode, state);
        // Normal, not Selected, so that Qt's own selection tint is not in the pixmap; its alpha is
        // all that is kept.
        QPixmap shape = icon_.pixmap(size, scale, QIcon::Normal, state);
        QPainter p(&shape);
        // SourceIn multiplies the fill by the alpha already there: transparent pixels stay
        // transparent and soft edges stay soft.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), shape.deviceIndependentSize()),
                   QGuiApplication::palette().color(QPalette::HighlightedText));
        return shape;
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon_.actualSize(size, mode, state);
    }
    QIconEngine* clone() const override { return new SelectedRowIconEngine(icon_); }
    QString key() const override { return QStringLiteral("SelectedRowIconEngine"); }

  private:
    QIcon icon_;
};

}  // namespace

QIcon selectedRowIcon(const QString& file) {
    // The QIcon takes ownership of the engine.
    return QIcon(new SelectedRowIconEngine(QIcon(file)));
}

}  // namespace quillet::gui
