#include "gui/platform/DesktopAppearance.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStyle>
#include <QStyleFactory>

namespace quillet::gui {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Read answers a variant holding the value's variant; unwrap however deep it is.
QVariant unwrapped(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

}  // namespace

DesktopAppearance::DesktopAppearance(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
    if (!bus_.isConnected()) return;
    // Subscribed before the read, so a change made while the answer is under way is not missed.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kNamespace << kKey;
    // Without a portal the bus answers with an error at once; a slow portal must not hold the start.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &DesktopAppearance::readAnswer);
}

void DesktopAppearance::readAnswer(QDBusPendingCallWatcher* watcher) {
    // Deferred, because the watcher is still emitting finished() here.
    watcher->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    if (reply.isError()) return;
    update(reply.argumentAt(0));
}

void DesktopAppearance::settingChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() == 3 && args[0].toString() == kNamespace && args[1].toString() == kKey) update(args[2]);
}

void DesktopAppearance::update(const QVariant& value) {
    const QVariant v = unwrapped(value);
    bool ok = false;
    const uint number = v.toUInt(&ok);
    // A value that is no number, or a number above 2 such as 3, counts as no preference, so the
    // cast yields just declared enumerators.
    const ColorScheme scheme =
        ok && number <= 2 ? static_cast<ColorScheme>(number) : ColorScheme::NoPreference;
    // scheme_ starts as NoPreference, so a first answer of 0 emits nothing.
    if (scheme == scheme_) return;
    scheme_ = scheme;
    emit colorSchemeChanged(scheme_);
}

QPalette DesktopAppearance::darkPalette() {
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230), disabled(127, 127, 127);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(40, 40, 43));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(90, 160, 255));
    p.setColor(QPalette::Highlight, QColor(38, 110, 200));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    // The bevel shades follow the dark window (a default palette keeps them light), and a
    // disabled text's etched shadow, drawn in Light, melts into the window instead of showing
    // as a bright double of every disabled menu item.
    p.setColor(QPalette::Light, window.lighter(130));
    p.setColor(QPalette::Midlight, window.lighter(115));
    p.setColor(QPalette::Mid, window.darker(130));
    p.setColor(QPalette::Dark, window.darker(160));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::Light, window);
    return p;
}

bool DesktopAppearance::isDark(const QPalette& palette) {
    // Compares background with text instead of using a fixed limit: darkPalette() has a window
    // lightness near 46 against 230 for its text, so it counts as dark.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

// The style's name is taken before apply() can replace the style, so that the way back from dark
// can recreate it.
DarkModeFollower::DarkModeFollower(DesktopAppearance* appearance, bool forceDark, QObject* parent)
    : QObject(parent), platformStyle_(QApplication::style()->name()) {
    // Forced dark connects to nothing, so later desktop changes leave it alone.
    if (forceDark) {
        apply(true);
        return;
    }
    // A platform theme that is dark already needs nothing from us.
    if (!appearance || DesktopAppearance::isDark(QApplication::palette())) return;
    auto follow = [this](DesktopAppearance::ColorScheme scheme) {
        apply(scheme == DesktopAppearance::ColorScheme::Dark);
    };
    connect(appearance, &DesktopAppearance::colorSchemeChanged, this, follow);
    // Takes up a scheme already known; an answer still under way comes through the signal.
    follow(appearance->colorScheme());
}

void DarkModeFollower::apply(bool dark) {
    // applied_ starts false, so a light or unset preference at the start leaves the platform's
    // style and palette untouched.
    if (dark == applied_) return;
    applied_ = dark;
    if (dark) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(DesktopAppearance::darkPalette());
    } else {
        QApplication::setStyle(QStyleFactory::create(platformStyle_));
        // An empty palette hands the colours back to the platform theme.
        QApplication::setPalette(QPalette());
    }
}

}  // namespace quillet::gui
