#pragma once

// A button that shows a colour as a swatch and edits it with the colour dialog. While the
// dialog is open every colour chosen in it is reported at once (colorPicked), as a colour well
// does; Cancel reports pickingCancelled so that the owner can put back what was there before.

#include <QColor>
#include <QPointer>
#include <QToolButton>

class QColorDialog;

namespace quillet::gui {

class ColorSwatchButton : public QToolButton {
    Q_OBJECT

  public:
    // `text` is shown beside the swatch; `accessibleName` names the colour for assistive tools.
    ColorSwatchButton(const QString& text, const QString& accessibleName, QWidget* parent = nullptr);

    // The colour shown; an invalid colour shows no swatch and disables the button.
    void setColor(const QColor& color);
    QColor color() const { return color_; }

    // The colour dialog while it is open, else null.
    QColorDialog* colorDialog() const;

  public slots:
    // Opens the colour dialog on the window, starting from the colour shown.
    void chooseColor();
    // Shows the colour and reports it as picked.
    void applyColor(const QColor& color);

  signals:
    // The colour dialog opens: what is changed from now on may be cancelled.
    void pickingStarted();
    void colorPicked(const QColor& color);
    void pickingCancelled();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void updateSwatch();

    QColor color_;
    QPointer<QColorDialog> dialog_;
};

}  // namespace quillet::gui
