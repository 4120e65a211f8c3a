#pragma once

// The desktop's light or dark preference, as the XDG desktop portal tells it
// (org.freedesktop.portal.Settings, namespace "org.freedesktop.appearance", key "color-scheme":
// 0 no preference, 1 dark, 2 light), read once without blocking and followed through
// SettingChanged. Without a portal on the bus the preference stays "none".

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPalette>

class QDBusPendingCallWatcher;

namespace quillet::gui {

class DesktopAppearance : public QObject {
    Q_OBJECT
  public:
    enum class ColorScheme { NoPreference = 0, Dark = 1, Light = 2 };

    // Asks the portal on `bus`; the answer arrives through colorSchemeChanged.
    explicit DesktopAppearance(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                               QObject* parent = nullptr);

    ColorScheme colorScheme() const { return scheme_; }

    // The palette of the dark mode, used when the platform theme has no dark one of its own.
    static QPalette darkPalette();
    // True when the palette is a dark one already (a dark platform theme or style).
    static bool isDark(const QPalette& palette);

  signals:
    void colorSchemeChanged(quillet::gui::DesktopAppearance::ColorScheme scheme);

  private slots:
    // (namespace, key, value) of the setting that changed.
    void settingChanged(const QDBusMessage& message);

  private:
    void readAnswer(QDBusPendingCallWatcher* watcher);
    void update(const QVariant& value);

    QDBusConnection bus_;
    ColorScheme scheme_ = ColorScheme::NoPreference;
};

// Keeps the application's palette in step with the desktop: the dark palette (on the Fusion style,
// which draws every colour from the palette) while the desktop prefers dark and the platform's own
// palette is light, the platform's palette otherwise. `forceDark` (QUILLET_DARK=1) is dark always.
class DarkModeFollower : public QObject {
    Q_OBJECT
  public:
    DarkModeFollower(DesktopAppearance* appearance, bool forceDark, QObject* parent = nullptr);
    bool isDarkApplied() const { return applied_; }

  private:
    void apply(bool dark);

    QString platformStyle_;
    bool applied_ = false;
};

}  // namespace quillet::gui
