/*
 * Draws a colour as the button's icon and edits it through a colour dialog. A click runs
 * chooseColor(), the dialog's changes go through applyColor(), which updates the swatch and then
 * emits colorPicked, while setColor() updates it silently for the owner. On a cancel the button
 * keeps the last colour tried until the owner sets the old one.
 */
#include "gui/category/ColorSwatchButton.h"

#include <QColorDialog>
#include <QEvent>
#include <QPainter>
#include <QPixmap>

namespace quillet::gui {

ColorSwatchButton::ColorSwatchButton(const QString& text, const QString& accessibleName, QWidget* parent)
    : QToolButton(parent) {
    setText(text);
    setAccessibleName(accessibleName);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(28, 16));
    connect(this, &QToolButton::clicked, this, &ColorSwatchButton::chooseColor);
    setColor(QColor());
}

QColorDialog* ColorSwatchButton::colorDialog() const {
    return dialog_;
}

void ColorSwatchButton::setColor(const QColor& color) {
    color_ = color;
    setEnabled(color.isValid());
    // An opaque colour is described as #RRGGBB; one with alpha 128 gets the longer form, starting
    // with #80.
    setAccessibleDescription(
        color.isValid() ? color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb) : QString());
    updateSwatch();
}

void ColorSwatchButton::applyColor(const QColor& color) {
    if (!color.isValid()) return;
    setColor(color);
    emit colorPicked(color);
}

void ColorSwatchButton::chooseColor() {
    // One dialog at a time; dialog_ becomes null again once the closed dialog is deleted.
    if (dialog_ || !color_.isValid()) return;
    auto* dialog = new QColorDialog(color_, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog reports every change while it is open; the desktop's may only report the end.
    dialog->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
    dialog->setWindowTitle(accessibleName());
    dialog_ = dialog;
    // Sent before any change can be reported, so the owner can record the old colour first.
    emit pickingStarted();
    connect(dialog, &QColorDialog::currentColorChanged, this, &ColorSwatchButton::applyColor);
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& c) {
        // The final colour has normally been applied by currentColorChanged already; it is
        // reported only if it differs.
        if (c != color_) applyColor(c);
    });
    connect(dialog, &QDialog::rejected, this, &ColorSwatchButton::pickingCancelled);
    dialog->open();
}

void ColorSwatchButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // The frame is drawn in a palette colour, so the finished icon has to be painted again.
    if (event->type() == QEvent::PaletteChange) updateSwatch();
}

void ColorSwatchButton::updateSwatch() {
    const QSize size = iconSize();
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: 28 by 16 at a ratio of 2 makes a pixmap of 56 by 32, still painted
    // in logical units.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    if (color_.isValid()) {
        QPainter p(&pixmap);
        // The half-pixel inset puts the one-pixel frame on whole pixels, inside the icon.
        const QRectF area(0.5, 0.5, size.width() - 1, size.height() - 1);
        // A checkerboard shows through a colour that is not opaque.
        if (color_.alpha() < 255) {
            // At a height of 16 a cell is 4 wide, giving 4 rows of 7.
            const qreal cell = size.height() / 4.0;
            for (int y = 0; y * cell < size.height(); ++y)
                for (int x = 0; x * cell < size.width(); ++x)
                    p.fillRect(QRectF(x * cell, y * cell, cell, cell),
                               (x + y) % 2 ? Qt::lightGray : Qt::white);
        }
        p.fillRect(area, color_);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(area);
    }
    setIcon(QIcon(pixmap));
}

}  // namespace quillet::gui
