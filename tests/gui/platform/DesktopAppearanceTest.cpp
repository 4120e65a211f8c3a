/*
 * Checks how the desktop's colour scheme is read over D-Bus, how DarkModeFollower turns it into
 * the application's palette, and whether the dark palette is legible. The bus tests start a
 * private dbus-daemon, put a fake portal on one connection and give DesktopAppearance another, so
 * calls and signals cross a real bus and arrive through the event loop. The drawing tests need no
 * bus: they paint icons and a menu into images and judge the pixels. Style and palette belong to
 * the whole application, so the bus tests note the style beforehand and check or restore both
 * afterwards.
 */
#include "gui/platform/DesktopAppearance.h"
#include "gui/window/SelectedRowIcon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <cmath>
#include <memory>

namespace quillet::gui {
namespace {

// A session bus of the test's own, so that neither the desktop's portal nor its absence decides.
class PrivateBus {
  public:
    // An empty address_ is the one sign of failure, whether the daemon is missing, does not start
    // or prints nothing; running() reports it and the tests then skip.
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) return;
        // With --nofork the daemon remains this process's child, so terminate() reaches it. The
        // argument --print-address=1 makes it write its address to standard output, where the loop
        // below reads it.
        process_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        if (!process_.waitForStarted(5000)) return;
        // Blank lines are passed over. The loop gives up when five seconds bring no output.
        while (address_.isEmpty() && process_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateBus() {
        // Qt keeps connections by name for the whole process, so each one is released here, before
        // its daemon stops.
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        process_.terminate();
        process_.waitForFinished(5000);
    }
    bool running() const { return !address_.isEmpty(); }
    // Names must differ within a process, because Qt returns the existing connection for a name it
    // already knows. Separate names for the two sides make the messages really pass through the
    // bus.
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

  private:
    QProcess process_;
    QString address_;
    QStringList names_;
};

// org.freedesktop.portal.Settings as the portal answers Read: a variant in a variant.
class FakePortal : public QDBusVirtualObject {
  public:
    // The tests use 1 for dark, 2 for light and 0 for no preference.
    uint scheme = 0;
    // Counts each Read call, also one that asks for a setting the portal does not have.
    int reads = 0;

    QString introspect(const QString&) const override { return {}; }
    // Returning false reports the message as unhandled, while true means that a reply, be it a
    // value or an error, has been sent.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.portal.Settings") ||
            message.member() != QLatin1String("Read"))
            return false;
        ++reads;
        const QVariantList args = message.arguments();
        // QList::value gives an invalid QVariant for a missing argument, so a call with too few
        // arguments gets the NotFound error as well.
        if (args.value(0).toString() != QLatin1String("org.freedesktop.appearance") ||
            args.value(1).toString() != QLatin1String("color-scheme")) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
            return true;
        }
        // The number is wrapped twice, uint in variant in variant, so a reader has to unwrap two
        // layers to reach it.
        const QDBusVariant inner(QVariant::fromValue(scheme));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
        return true;
    }
    // The stored value changes before the signal goes out, so a Read made in response agrees with
    // it. The signal wraps the number in one variant only, unlike the reply to Read.
    void change(const QDBusConnection& connection, uint next) {
        scheme = next;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(next)));
        connection.send(signal);
    }
};

using Scheme = DesktopAppearance::ColorScheme;

// The portal answers through the event loop.
bool becomes(const DesktopAppearance& appearance, Scheme scheme) {
    // Processes events while waiting and returns as soon as the scheme matches, or false after
    // five seconds.
    return QTest::qWaitFor([&] { return appearance.colorScheme() == scheme; }, 5000);
}

TEST(DesktopAppearance, FollowsThePortalsColorSchemeAndItsChanges) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not installed";
    QDBusConnection portalSide = bus.connect(QStringLiteral("fake-portal"));
    FakePortal portal;
    portal.scheme = 1;
    // The object is registered before the service name, so whoever finds the name on the bus also
    // finds the object behind it.
    ASSERT_TRUE(portalSide.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));
    ASSERT_TRUE(portalSide.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    const QPalette lightPalette = QApplication::palette();
    // The test must start from a light palette, or the switch to dark and back would show nothing.
    ASSERT_FALSE(DesktopAppearance::isDark(lightPalette));
    const QString style = QApplication::style()->name();
    {
        DesktopAppearance appearance(bus.connect(QStringLiteral("app-side")));
        // Declared after the appearance it points to, so it is destroyed first.
        DarkModeFollower follower(&appearance, false);
        // The answer comes without blocking the start.
        EXPECT_EQ(appearance.colorScheme(), Scheme::NoPreference);
        ASSERT_TRUE(becomes(appearance, Scheme::Dark));
        // One Read fetches the initial value; later changes arrive as signals.
        EXPECT_EQ(portal.reads, 1);
        EXPECT_TRUE(follower.isDarkApplied());
        EXPECT_TRUE(DesktopAppearance::isDark(QApplication::palette()));

        portal.change(portalSide, 2);
        ASSERT_TRUE(becomes(appearance, Scheme::Light));
        EXPECT_FALSE(follower.isDarkApplied());
        // Leaving dark has to bring back the palette and the style the application had before, not
        // merely some light ones.
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), lightPalette.color(QPalette::Window));
        EXPECT_EQ(QApplication::style()->name(), style);

        // Other settings of the portal change nothing.
        QSignalSpy changed(&appearance, &DesktopAppearance::colorSchemeChanged);
        // The key is the same but the namespace is another, and the value 1 would mean dark in the
        // namespace that counts.
        QDBusMessage other = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                        QStringLiteral("org.freedesktop.portal.Settings"),
                                                        QStringLiteral("SettingChanged"));
        other << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("color-scheme")
              << QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)));
        portalSide.send(other);
        portal.change(portalSide, 1);
        ASSERT_TRUE(becomes(appearance, Scheme::Dark));
        EXPECT_EQ(changed.size(), 1);
        EXPECT_TRUE(follower.isDarkApplied());
        portal.change(portalSide, 0);
        ASSERT_TRUE(becomes(appearance, Scheme::NoPreference));
        EXPECT_FALSE(follower.isDarkApplied());
    }
    EXPECT_FALSE(DesktopAppearance::isDark(QApplication::palette()));
}

TEST(DesktopAppearance, NoPortalMeansNoPreferenceAndForcedDarkStaysDark) {
    PrivateBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not installed";
    DesktopAppearance appearance(bus.connect(QStringLiteral("lonely")));
    QSignalSpy changed(&appearance, &DesktopAppearance::colorSchemeChanged);
    // The bus answers that nobody owns the portal's name.
    QTest::qWait(200);
    EXPECT_EQ(appearance.colorScheme(), Scheme::NoPreference);
    EXPECT_EQ(changed.size(), 0);

    const QString style = QApplication::style()->name();
    {
        // The second argument forces dark, so the palette changes at construction although the
        // scheme is still NoPreference.
        DarkModeFollower forced(&appearance, true);
        EXPECT_TRUE(forced.isDarkApplied());
        EXPECT_TRUE(DesktopAppearance::isDark(QApplication::palette()));
    }
    // Style and palette would otherwise carry over into tests that run later in the same process.
    QApplication::setStyle(style);
    QApplication::setPalette(QPalette());
}

}  // namespace
}  // namespace quillet::gui

namespace {

// Relative luminance as WCAG defines it: each channel is turned from sRGB to linear light, then
// weighted. The weights add up to 1, so black gives 0 and white gives 1.
double luminance(QColor c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The lighter colour goes on top whichever way the arguments come, so the ratio is at least 1.
// White against black gives (1 + 0.05) / (0 + 0.05) = 21.
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// The lock icons of the note table read on the light rows and on the dark palette's rows, and
// on a selected row of either: most of each icon stands 3:1 or more from the row behind it, as
// a control's picture should.
TEST(DesktopAppearance, TheLockIconsStandOutOnLightDarkAndSelectedRows) {
    const QPalette dark = quillet::gui::DesktopAppearance::darkPalette();
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_TRUE(fusion);
    // Each row colour is paired with the icon mode used on it; the highlight colours of both
    // palettes take the Selected mode.
    const std::pair<QColor, QIcon::Mode> rows[] = {
        {Qt::white, QIcon::Normal},
        {QColor(245, 245, 245), QIcon::Normal},
        {dark.color(QPalette::Base), QIcon::Normal},
        {dark.color(QPalette::AlternateBase), QIcon::Normal},
        {dark.color(QPalette::Window), QIcon::Normal},
        {fusion->standardPalette().color(QPalette::Highlight), QIcon::Selected},
        {dark.color(QPalette::Highlight), QIcon::Selected},
    };
    for (const char* icon : {":/icons/editableNo.svg", ":/icons/editableYes.svg"}) {
        const QIcon picture = quillet::gui::selectedRowIcon(QString::fromLatin1(icon));
        ASSERT_FALSE(picture.isNull()) << icon;
        for (const auto& [row, mode] : rows) {
            SCOPED_TRACE(std::string(icon) + " on " + row.name().toStdString() +
                         (mode == QIcon::Selected ? " (selected)" : ""));
            QImage image(32, 32, QImage::Format_ARGB32);
            // The row's colour is laid down first, so the icon's soft edges blend with it as they
            // would in the table.
            image.fill(row);
            {
                // The inner block ends the painter before the pixels are read.
                QPainter p(&image);
                picture.paint(&p, image.rect(), Qt::AlignCenter, mode);
            }
            int drawn = 0, standing = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // A pixel that still has the row's colour counts as not drawn.
                    if (c == row) continue;
                    ++drawn;
                    if (contrast(c, row) >= 3.0) ++standing;
                }
            // Without this floor an icon that draws nothing would pass below, since 0 >= 0 holds.
            ASSERT_GT(drawn, 100);
            // Doubling avoids the rounding of an integer half: of 401 drawn pixels 201 must stand
            // out, whereas 401 / 2 would ask for 200.
            EXPECT_GE(standing * 2, drawn) << standing << " of " << drawn;
        }
    }
}

// A disabled menu item of the dark palette reads as one dim text: no bright etched double of
// it (Fusion draws a disabled item's shadow in the palette's Light colour).
TEST(DesktopAppearance, DisabledMenuItemsOfTheDarkPaletteHaveNoBrightShadow) {
    const QPalette dark = quillet::gui::DesktopAppearance::darkPalette();
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_TRUE(fusion);
    // Declared after the style because setStyle does not take ownership; the menu has to be
    // destroyed before the style it uses.
    QMenu menu;
    menu.setStyle(fusion.get());
    menu.setPalette(dark);
    menu.addAction(QStringLiteral("Insert Row Above"))->setEnabled(false);
    // The menu is never shown, so it is polished by hand before its size is asked for.
    menu.ensurePolished();
    QImage image(menu.sizeHint(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    menu.render(&image);
    // The disabled text's lightness, from 0 to 255, is the reference for both counts below.
    const int dim = dark.color(QPalette::Disabled, QPalette::Text).lightness();
    int text = 0, bright = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int l = image.pixelColor(x, y).lightness();
            // Each comparison adds 0 or 1. If dim were 120, pixels from 100 to 140 would count as
            // text and those above 160 as bright; the gap between belongs to neither.
            text += l >= dim - 20 && l <= dim + 20;
            bright += l > dim + 40;
        }
    // A menu that drew no text would have no bright pixels either, so the text has to be found
    // first.
    EXPECT_GT(text, 20) << "the item's text is drawn";
    EXPECT_EQ(bright, 0);
}
