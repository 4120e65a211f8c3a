/*
 * Turns the model's AttributedText into the contents of a QTextDocument and reads it back. Writing
 * keeps, beside a Qt property that rounds or cannot hold a value, the model's exact value under a
 * property of its own; reading takes the exact value while the Qt property still equals what
 * writing would derive from it, and otherwise converts what Qt holds, so an edit made through Qt
 * wins. DocumentWriter walks the character runs with a cursor, opening and leaving tables as the
 * paragraphs' cells change, and DocumentReader walks blocks and fragments, with a map of the table
 * cells made on first need. Pictures reach the document through a resource provider that decodes
 * them when asked. A change to how a value is written needs the same change where it is read,
 * since the two sides recognise each other's values by comparing them.
 */
#include "gui/text/TextBridge.h"

#include <QBrush>
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/model/NoteEditor.h"
#include "core/platform/Fonts.h"
#include "core/text/HtmlWriter.h"
#include "gui/text/QtStrings.h"

namespace quillet::gui {

namespace fp = format_property;

namespace {

// Writers and readers both convert through here: the readers compare the result with == against
// the pixels Qt holds, so a second formula that rounds differently would make untouched lengths
// look edited.
double toPx(double points) {
    return points * kPixelsPerPoint;
}
double toPt(double pixels) {
    return pixels / kPixelsPerPoint;
}

// The length goes along, so zero bytes and bytes that are not valid UTF-8 come back as they were;
// a detour through QString would replace the latter.
QByteArray qbytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}
std::string stdString(const QByteArray& b) {
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// --- Colours

QVariant colorVariant(const Color& c) {
    // The order red, green, blue, alpha is the one colorFromVariant reads back. Doubles are kept
    // because a QColor holds its components with less precision.
    return QVariant::fromValue(QList<double>{c.r, c.g, c.b, c.a});
}

std::optional<Color> colorFromVariant(const QVariant& v) {
    if (!v.isValid()) return std::nullopt;
    // A property that holds something else converts to an empty list, so the size test below
    // covers a wrong type as well as a wrong length.
    const auto l = v.value<QList<double>>();
    if (l.size() != 4) return std::nullopt;
    return Color{l[0], l[1], l[2], l[3]};
}

// Clamps a component for display only: 1.2 shows as 1, while the list made by colorVariant keeps
// 1.2 where the caller stores one.
float unit(double v) {
    if (!(v >= 0)) return 0;  // also NaN
    return static_cast<float>(std::min(v, 1.0));
}

QColor displayColor(const Color& c) {
    return QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a));
}

// A colour given as HSV or CMYK is turned into RGB first, since the model holds just red, green,
// blue and alpha.
Color modelColor(const QColor& q) {
    const QColor rgb = q.toRgb();
    return Color{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

// The colour a brush or colour property shows; invalid when none.
QColor shownColor(const QTextFormat& f, int property) {
    // An invalid QColor stands for no colour at all; readColor turns it into an empty optional. It
    // must stay distinct from black, which is a colour the text may have been given.
    if (!f.hasProperty(property)) return {};
    const QVariant v = f.property(property);
    // Qt keeps foreground and background as brushes but the underline's colour as a plain QColor,
    // so both types are accepted here.
    if (v.typeId() == QMetaType::QBrush) {
        const QBrush b = v.value<QBrush>();
        return b.style() == Qt::NoBrush ? QColor() : b.color();
    }
    if (v.typeId() == QMetaType::QColor) return v.value<QColor>();
    return {};
}

// The model colour behind what Qt shows: the exact one while Qt still shows what it was given.
std::optional<Color> readColor(const QColor& shown, const QTextFormat& f, int exactProperty) {
    if (!shown.isValid()) return std::nullopt;
    // The comparison is made between displayed colours, not between doubles. A red of 1.2 was
    // shown as 1: while Qt still shows 1 the model gets 1.2 back, and once another colour is
    // picked the two differ and the picked one is read.
    if (auto exact = colorFromVariant(f.property(exactProperty)); exact && displayColor(*exact) == shown)
        return exact;
    return modelColor(shown);
}

// --- Fonts

QString faceKey(const QString& family, bool bold, bool italic) {
    // A PostScript name belongs to one family, weight and slant. The key records which: Helvetica
    // in bold and upright gives the family, a line break and "10". A reader that computes another
    // key knows that the stored name no longer fits.
    return family + QLatin1Char('\n') + QLatin1Char(bold ? '1' : '0') + QLatin1Char(italic ? '1' : '0');
}

// Qt wants the baseline offset as a percentage of the font size: 3 points at a size of 12 make 25.
// A size of zero or less gives 0 instead of a division by zero; the offset itself is kept in its
// own property.
double baselinePercent(double offsetPoints, double fontSize) {
    return fontSize > 0 ? offsetPoints / fontSize * 100 : 0;
}

// Depends on the palette at the moment of the call, so a reader cannot ask again later and expect
// the same answer; the writer stores the colour it used with the format.
QColor linkColor() {
    return QGuiApplication::palette().color(QPalette::Link);
}

// --- Paragraphs

bool isParagraphSeparator(char16_t u) {
    // These are the characters at which QTextCursor::insertText begins a block by itself; U+FDD0
    // and U+FDD1 are Qt's marks for the start and end of a frame. The writer must split at each of
    // them, or Qt would make a paragraph that has not been given the model's attributes. A
    // carriage return followed by a line feed counts as two separators here.
    return u == u'\n' || u == u'\r' || u == u'\u2029' || u == u'\uFDD0' || u == u'\uFDD1';
}

// The switch has no default, so a compiler can warn when a kind is added; the return after it
// serves values outside the enumeration.
QTextOption::TabType tabType(TabStop::Kind kind) {
    switch (kind) {
        case TabStop::Kind::Left:
            return QTextOption::LeftTab;
        case TabStop::Kind::Center:
            return QTextOption::CenterTab;
        case TabStop::Kind::Right:
            return QTextOption::RightTab;
        case TabStop::Kind::Decimal:
            return QTextOption::DelimiterTab;
    }
    return QTextOption::LeftTab;
}

TabStop::Kind tabKind(QTextOption::TabType type) {
    switch (type) {
        case QTextOption::LeftTab:
            return TabStop::Kind::Left;
        case QTextOption::CenterTab:
            return TabStop::Kind::Center;
        case QTextOption::RightTab:
            return TabStop::Kind::Right;
        case QTextOption::DelimiterTab:
            return TabStop::Kind::Decimal;
    }
    return TabStop::Kind::Left;
}

QList<QTextOption::Tab> qtTabs(const std::vector<TabStop>& stops) {
    QList<QTextOption::Tab> tabs;
    for (const auto& t : stops) {
        // Only a decimal stop carries a delimiter, a full stop whatever the locale. Qt compares
        // the delimiter too when tabs are compared, so the reader's check relies on it being set
        // the same way each time.
        tabs.append(QTextOption::Tab(toPx(t.location), tabType(t.kind),
                                     t.kind == TabStop::Kind::Decimal ? QChar(u'.') : QChar()));
    }
    return tabs;
}

// The stops lie flat in one list, location then kind: 72, 0, 144, 1 are two stops. Locations are
// in points, unlike the pixels of Qt's own tabs.
std::vector<TabStop> tabStopsFromVariant(const QVariant& v) {
    std::vector<TabStop> stops;
    const auto l = v.value<QList<double>>();
    // Stepping by pairs with i + 1 inside the list leaves out a last number without a partner. A
    // kind outside 0 to 3 reads as a left stop rather than being cast to a value the enumeration
    // lacks.
    for (qsizetype i = 0; i + 1 < l.size(); i += 2) {
        const int kind = static_cast<int>(l[i + 1]);
        stops.push_back(
            TabStop{l[i], kind >= 0 && kind <= 3 ? static_cast<TabStop::Kind>(kind) : TabStop::Kind::Left});
    }
    return stops;
}

// A line height as Qt holds it, a number and what it means. The defaults equal what a block format
// without these properties answers (0 and single height), so an untouched paragraph compares equal
// to an unset model.
struct LineHeight {
    double height = 0;
    int type = QTextBlockFormat::SingleHeight;
    bool operator==(const LineHeight&) const = default;
};

// The multiple goes first and hides the other two: 1.5 becomes 150 percent. Without it an equal
// minimum and maximum make a fixed height, and a minimum alone, or one below the maximum, a least
// height. A maximum alone shows as single height, because Qt has no such type; the caller keeps
// all three numbers apart for that reason.
LineHeight qtLineHeight(double multiple, double minimum, double maximum) {
    if (multiple != 0) return {multiple * 100, QTextBlockFormat::ProportionalHeight};
    if (minimum > 0 && minimum == maximum) return {toPx(minimum), QTextBlockFormat::FixedHeight};
    if (minimum > 0) return {toPx(minimum), QTextBlockFormat::MinimumHeight};
    return {};
}

// Writes a length twice, in pixels for Qt's layout and in points for readLength, which must be
// given the same pair of properties. Zero writes neither: a missing property reads as 0, and
// formats stay small.
void setLength(QTextBlockFormat& f, int qtProperty, int exactProperty, double points) {
    if (points == 0) return;
    f.setProperty(qtProperty, toPx(points));
    f.setProperty(exactProperty, points);
}

// The model length behind a Qt length: the exact one while Qt still holds what it was given.
double readLength(const QTextFormat& f, int qtProperty, int exactProperty) {
    // Missing properties answer 0, so a length that was not written compares equal and reads as 0.
    // If Qt's margin was removed but the exact 12 points remain, toPx(12) is not 0 and the result
    // is 0, as Qt shows it.
    const double qt = f.doubleProperty(qtProperty);
    const double exact = f.doubleProperty(exactProperty);
    if (toPx(exact) == qt) return exact;
    return toPt(qt);
}

// The paragraph's terminator is handed in because ParagraphAttributes does not hold it; it is the
// character that ends this paragraph in the text, not the one before it.
QTextBlockFormat blockFormatWithTerminator(const ParagraphAttributes& p, char16_t terminator) {
    QTextBlockFormat f;
    switch (p.alignment) {
        // No property is set, and the reader tells natural alignment from left by its absence.
        case TextAlignment::Natural:
            break;
        case TextAlignment::Left:
            // AlignAbsolute keeps left on the left side in a right-to-left paragraph too; Qt
            // mirrors the plain flags there.
            f.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
            break;
        case TextAlignment::Center:
            f.setAlignment(Qt::AlignHCenter);
            break;
        case TextAlignment::Right:
            f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
            break;
        case TextAlignment::Justified:
            f.setAlignment(Qt::AlignJustify);
            break;
    }
    // Natural leaves the direction to the paragraph's text, as Qt does without the property.
    if (p.baseWritingDirection == WritingDirection::LeftToRight) f.setLayoutDirection(Qt::LeftToRight);
    if (p.baseWritingDirection == WritingDirection::RightToLeft) f.setLayoutDirection(Qt::RightToLeft);
    setLength(f, QTextFormat::BlockLeftMargin, fp::HeadIndent, p.headIndent);
    setLength(f, QTextFormat::BlockRightMargin, fp::TailIndent, p.tailIndent);
    setLength(f, QTextFormat::BlockTopMargin, fp::SpacingBefore, p.spacingBefore);
    setLength(f, QTextFormat::BlockBottomMargin, fp::SpacingAfter, p.spacingAfter);
    if (p.firstLineHeadIndent != 0) f.setProperty(fp::FirstLineHeadIndent, p.firstLineHeadIndent);
    // The model measures the first line from the same edge as the other lines, Qt relative to
    // them. A hanging marker with a head indent of 36 and a first line at 0 becomes a text indent
    // of -36 points, in pixels.
    if (p.firstLineHeadIndent != p.headIndent) f.setTextIndent(toPx(p.firstLineHeadIndent - p.headIndent));
    const LineHeight lh = qtLineHeight(p.lineHeightMultiple, p.minimumLineHeight, p.maximumLineHeight);
    if (lh.type != QTextBlockFormat::SingleHeight) f.setLineHeight(lh.height, lh.type);
    // All three numbers are kept, since the pair Qt holds loses some: a minimum of 12 with a
    // maximum of 20 shows as a least height of 12, and nothing in it tells of the 20.
    if (p.lineHeightMultiple != 0) f.setProperty(fp::LineHeightMultiple, p.lineHeightMultiple);
    if (p.minimumLineHeight != 0) f.setProperty(fp::MinimumLineHeight, p.minimumLineHeight);
    if (p.maximumLineHeight != 0) f.setProperty(fp::MaximumLineHeight, p.maximumLineHeight);
    // Kept as data alone: no Qt property of the block is set from it, so it does not move the text
    // here.
    if (p.defaultTabInterval != 0) f.setProperty(fp::DefaultTabInterval, p.defaultTabInterval);
    if (!p.tabStops.empty()) {
        f.setTabPositions(qtTabs(p.tabStops));
        // The layout tabStopsFromVariant expects, one location and one kind for each stop. It is
        // needed beside Qt's tabs because those hold pixels.
        QList<double> exact;
        for (const auto& t : p.tabStops) exact << t.location << static_cast<double>(t.kind);
        f.setProperty(fp::TabStops, QVariant::fromValue(exact));
    }
    // A line feed is the usual end and is left out; separatorAfter answers it for a block without
    // this property.
    if (terminator != u'\n') f.setProperty(fp::ParagraphTerminator, static_cast<int>(terminator));
    if (p.headingLevel > 0) f.setHeadingLevel(p.headingLevel);
    if (p.codeBlock) {
        // What marks the paragraph as code is that the property is there; the reader does not look
        // at its value.
        f.setProperty(QTextFormat::BlockCodeFence, QString(QStringLiteral("`")));
        if (!p.codeLanguage.empty()) f.setProperty(QTextFormat::BlockCodeLanguage, qs(p.codeLanguage));
    }
    // The tick belongs to the block, not to the list format, so that ticked and open items can
    // share one QTextList.
    if (p.listItem.checked) f.setProperty(fp::ListItemChecked, true);
    if (!p.markdownSource.empty()) f.setProperty(fp::MarkdownSource, qbytes(p.markdownSource));
    return f;
}

// The way back from blockFormatWithTerminator. List items and table cells are not found here: they
// hang on the block's list and its place in the document, and DocumentReader adds them.
ParagraphAttributes paragraphFromBlockFormat(const QTextBlockFormat& f) {
    ParagraphAttributes p;
    if (f.hasProperty(QTextFormat::BlockAlignment)) {
        const Qt::Alignment a = f.alignment();
        if (a.testFlag(Qt::AlignHCenter))
            p.alignment = TextAlignment::Center;
        else if (a.testFlag(Qt::AlignJustify))
            p.alignment = TextAlignment::Justified;
        else if (a.testFlag(Qt::AlignRight))
            p.alignment = TextAlignment::Right;
        else if (a.testFlag(Qt::AlignLeft))
            p.alignment = TextAlignment::Left;
    }
    if (f.hasProperty(QTextFormat::LayoutDirection)) {
        if (f.layoutDirection() == Qt::LeftToRight) p.baseWritingDirection = WritingDirection::LeftToRight;
        if (f.layoutDirection() == Qt::RightToLeft) p.baseWritingDirection = WritingDirection::RightToLeft;
    }
    p.headIndent = readLength(f, QTextFormat::BlockLeftMargin, fp::HeadIndent);
    p.tailIndent = readLength(f, QTextFormat::BlockRightMargin, fp::TailIndent);
    p.spacingBefore = readLength(f, QTextFormat::BlockTopMargin, fp::SpacingBefore);
    p.spacingAfter = readLength(f, QTextFormat::BlockBottomMargin, fp::SpacingAfter);
    {
        const double exactFirst = f.doubleProperty(fp::FirstLineHeadIndent);
        const double exactHead = f.doubleProperty(fp::HeadIndent);
        const double textIndent = f.doubleProperty(QTextFormat::TextIndent);
        const double exactTextIndent = exactFirst != exactHead ? toPx(exactFirst - exactHead) : 0;
        if (p.headIndent == exactHead && textIndent == exactTextIndent)
            p.firstLineHeadIndent = exactFirst;
        else
            p.firstLineHeadIndent = p.headIndent + toPt(textIndent);
    }
    {
        const double multiple = f.doubleProperty(fp::LineHeightMultiple);
        const double minimum = f.doubleProperty(fp::MinimumLineHeight);
        const double maximum = f.doubleProperty(fp::MaximumLineHeight);
        // Built from the raw properties, so a block with no line height compares as 0 and single
        // height.
        const LineHeight qt{f.doubleProperty(QTextFormat::LineHeight),
                            f.intProperty(QTextFormat::LineHeightType)};
        // Derives again what the stored numbers would have set. If Qt still holds that, the three
        // numbers are taken as they are; otherwise the height came from elsewhere and is converted
        // by its type. For single height the number has no meaning, so there the types alone
        // decide. A type that matches no branch leaves the paragraph's line height at its
        // defaults.
        const LineHeight given = qtLineHeight(multiple, minimum, maximum);
        if (qt == given || (qt.type == QTextBlockFormat::SingleHeight && given.type == qt.type)) {
            p.lineHeightMultiple = multiple;
            p.minimumLineHeight = minimum;
            p.maximumLineHeight = maximum;
        } else if (qt.type == QTextBlockFormat::ProportionalHeight) {
            p.lineHeightMultiple = qt.height / 100;
        } else if (qt.type == QTextBlockFormat::FixedHeight) {
            p.minimumLineHeight = p.maximumLineHeight = toPt(qt.height);
        } else if (qt.type == QTextBlockFormat::MinimumHeight) {
            p.minimumLineHeight = toPt(qt.height);
        }
    }
    p.defaultTabInterval = f.doubleProperty(fp::DefaultTabInterval);
    // The model is given levels 0 to 6 only, 0 for no heading, whatever number a pasted format
    // carries.
    p.headingLevel = std::clamp(f.headingLevel(), 0, 6);
    // Code from the model carries its fence; preformatted text from elsewhere is code too.
    p.codeBlock = f.hasProperty(QTextFormat::BlockCodeFence) || f.nonBreakableLines();
    if (p.codeBlock) p.codeLanguage = f.stringProperty(QTextFormat::BlockCodeLanguage).toStdString();
    p.markdownSource = stdString(f.property(fp::MarkdownSource).toByteArray());
    {
        const QList<QTextOption::Tab> tabs = f.tabPositions();
        // The stored stops are turned into Qt tabs again and compared with the present ones as a
        // whole. One moved tab therefore makes all of them be read from Qt, in which case
        // positions come back from pixels.
        std::vector<TabStop> exact = tabStopsFromVariant(f.property(fp::TabStops));
        if (!exact.empty() && qtTabs(exact) == tabs) {
            p.tabStops = std::move(exact);
        } else {
            for (const auto& t : tabs) p.tabStops.push_back(TabStop{toPt(t.position), tabKind(t.type)});
        }
    }
    return p;
}

QTextListFormat listFormatForItem(const ListItem& item) {
    // The marker is part of the text (as the model keeps it), so the list draws none of its own
    // and adds no indent: the paragraph's indents already place the item.
    QTextListFormat f;
    f.setStyle(QTextListFormat::ListStyleUndefined);
    f.setIndent(0);
    // This property is how the reader knows a list of the model from one Qt or pasted HTML made;
    // without it the markers, already in the text, would be written a second time.
    f.setProperty(fp::ListNumber, item.list);
    f.setProperty(fp::ListLevel, item.level);
    f.setProperty(fp::ListMarkerFormat, qbytes(item.markerFormat));
    // A start of 1 is left out, and the reader puts 1 in where the property is missing.
    if (item.start != 1) f.setProperty(fp::ListStart, item.start);
    return f;
}

// --- Attachments

std::atomic<quint64> nextResourceNumber{1};

// The counter is shared by all documents of the process, so an image format copied from one
// document into another does not bring a name that already stands for a different picture there.
QString newResourceName() {
    return QStringLiteral("quillet-attachment:%1").arg(nextResourceNumber.fetch_add(1));
}

// A file attachment as the editor shows it: the file type's icon above the file name.
QImage attachmentIcon(const QString& fileName) {
    constexpr qreal kScale = 2;  // drawn at twice the size so that it stays sharp on HiDPI screens
    constexpr int kIcon = 32;
    const QFont font = QGuiApplication::font();
    const QFontMetricsF metrics(font);
    // Shortened in the middle, so the beginning of a long name and its extension stay readable
    // within 180 pixels.
    const QString label =
        metrics.elidedText(fileName.isEmpty() ? QStringLiteral("?") : fileName, Qt::ElideMiddle, 180);
    // Sizes here are logical pixels. A label 50.3 wide gives 51 + 8 = 59, more than the 40 the
    // icon needs, so the picture is 59 wide and its image holds 118 pixels across.
    const int width = std::max(kIcon + 8, static_cast<int>(std::ceil(metrics.horizontalAdvance(label))) + 8);
    const int height = kIcon + 4 + static_cast<int>(std::ceil(metrics.height()));

    QImage image(QSize(width, height) * kScale, QImage::Format_ARGB32_Premultiplied);
    // Must be set before the painter is made: with it the painter works in logical pixels and the
    // drawing below needs no factor of its own.
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect iconRect((width - kIcon) / 2, 0, kIcon, kIcon);

    // Goes by the name's extension only and reads no file; the name is a label and need not exist
    // on this machine.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // Tried from the most to the least specific. A desktop without an icon theme may have none of
    // the three, and then a sheet is drawn by hand below.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    const QPalette palette = QGuiApplication::palette();
    if (!icon.isNull()) {
        icon.paint(&painter, iconRect);
    } else {
        // A sheet of paper with a folded corner.
        const QRectF r = QRectF(iconRect).adjusted(5.5, 1.5, -5.5, -1.5);
        const qreal fold = 7;
        QPainterPath page;
        page.moveTo(r.topLeft());
        page.lineTo(r.right() - fold, r.top());
        page.lineTo(r.right(), r.top() + fold);
        page.lineTo(r.bottomRight());
        page.lineTo(r.bottomLeft());
        page.closeSubpath();
        painter.setPen(QPen(palette.color(QPalette::Mid), 1));
        painter.setBrush(palette.color(QPalette::Base));
        painter.drawPath(page);
        QPainterPath corner;
        corner.moveTo(r.right() - fold, r.top());
        corner.lineTo(r.right() - fold, r.top() + fold);
        corner.lineTo(r.right(), r.top() + fold);
        painter.drawPath(corner);
    }
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(QRectF(0, kIcon + 4, width, metrics.height()), Qt::AlignCenter, label);
    return image;
}

// Pictures are decoded when first painted (or otherwise asked for), not when the document is
// filled: a note with many pictures then shows at once. The document finds them through its
// resource provider, which keeps each picture's bytes under its resource name and the picture
// once decoded.
struct LazyPicture {
    // Shared with the text's attachment, not copied. The provider reads through this pointer
    // unchecked, so an entry may only be made with bytes present.
    std::shared_ptr<const Bytes> bytes;
    QString fileName;
    // Null until the picture is first asked for; afterwards it holds the decoded picture or, if
    // decoding failed, the file icon, so that a failure is not tried again at each repaint.
    QImage image;
};

struct LazyPictures {
    QHash<QUrl, LazyPicture> pictures;
    QTextDocument::ResourceProvider next;  // a provider the document had before
};

// Counts decoding done by the provider. Pictures that are decoded while the document is filled,
// because their header tells no size, do not add to it.
std::atomic<std::size_t> pictureDecodes{0};

// The result points into b and owns nothing, so it must not outlive it. This saves copying a large
// attachment just to read its header.
QByteArray rawBytes(const Bytes& b) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

struct LazyPictureProvider {
    // A resource provider is a std::function and gets copied; through the shared pointer each copy
    // sees the same pictures, and those decoded by one are there for the others.
    std::shared_ptr<LazyPictures> state;

    QVariant operator()(const QUrl& url) const {
        const auto it = state->pictures.find(url);
        // Names that are not ours go on to the provider that was there before, or give an invalid
        // QVariant when there was none.
        if (it == state->pictures.end()) return state->next ? state->next(url) : QVariant();
        LazyPicture& picture = it.value();
        if (picture.image.isNull()) {
            pictureDecodes.fetch_add(1);
            picture.image = imageFromAttachmentData(rawBytes(*picture.bytes));
            // Bytes whose header read as a picture but whose data does not: shown as a file.
            if (picture.image.isNull()) picture.image = attachmentIcon(picture.fileName);
        }
        return picture.image;
    }
};

// The document's pictures, set up on first use; `fresh` starts over (the document was cleared).
LazyPictures& lazyPicturesOf(QTextDocument& doc, bool fresh) {
    QTextDocument::ResourceProvider provider = doc.resourceProvider();
    auto state = std::make_shared<LazyPictures>();
    if (const auto* ours = provider.target<LazyPictureProvider>()) {
        if (!fresh) return *ours->state;
        // Takes over the provider behind the old one, not the old one itself. Otherwise each
        // refill would add a link to the chain and keep the pictures of notes shown before in
        // memory.
        state->next = ours->state->next;
    } else {
        state->next = std::move(provider);
    }
    doc.setResourceProvider(LazyPictureProvider{state});
    return *state;
}

// Points `reader` at the bytes (through `buffer`, which must outlive it), turned as their
// orientation says. False unless they are a picture of a format told by its content: TGA and
// WBMP have no signature, so other files would read as noise in them. Sizing and decoding share
// this, so a picture laid out at its size is also the one decoded.
bool openPictureReader(QBuffer& buffer, QImageReader& reader, const QByteArray& bytes) {
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return false;
    reader.setDevice(&buffer);
    // The content decides, since neither a file name nor an extension reaches this function.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // An empty answer means that no image plugin recognises the bytes.
    const QByteArray format = reader.format();
    return !format.isEmpty() && format != "tga" && format != "wbmp";
}

// The size a picture shows at without decoding it: from its header, turned as its orientation
// says. Invalid when the bytes are no picture, or their format does not tell its size unread.
QSize pictureSizeFromHeader(const QByteArray& bytes, bool* isPicture) {
    QBuffer buffer;
    QImageReader reader;
    *isPicture = openPictureReader(buffer, reader, bytes);
    if (!*isPicture) return {};
    QSize size = reader.size();
    // The reader's size is the one stored, before the turn. The flag is part of each
    // transformation with a quarter turn, 270 degrees included, so a header of 4000 by 3000 with
    // such a turn gives 3000 by 4000.
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

// Makes the format for one attachment and sees to it that the document can find the image it
// names. Three cases in turn: a picture whose size is known, which is decoded later; a picture
// that has to be decoded to learn its size; and everything else, shown as a file icon.
QTextImageFormat imageFormatForAttachment(const Attachment& a, const QTextCharFormat& charFormat,
                                          QTextDocument& doc, LazyPictures& pictures) {
    QTextImageFormat f;
    // Merged in rather than assigned, so that the format stays an image format while it takes on
    // the text's attributes.
    f.merge(charFormat);
    // Written even when the name is empty: attachmentFromFormat tells the model's attachments from
    // pasted images by this property being there.
    f.setProperty(fp::AttachmentName, qbytes(a.fileName));
    // The bytes are shared with the text, not copied: reading the document back (which the
    // window does on every edit) stays cheap for notes with large attachments.
    f.setProperty(fp::AttachmentData, QVariant::fromValue(a.data));
    // The model's size is kept apart from the size Qt lays out. The latter may be a file icon's or
    // a computed side, and neither may come back as the attachment's own.
    if (a.width != 0) f.setProperty(fp::AttachmentWidth, a.width);
    if (a.height != 0) f.setProperty(fp::AttachmentHeight, a.height);
    if (!a.description.empty()) f.setProperty(fp::AttachmentDescription, qbytes(a.description));
    if (!a.markdownSource.empty()) f.setProperty(fp::AttachmentSource, qbytes(a.markdownSource));
    const QString name = newResourceName();
    f.setName(name);
    const QString fileName = QString::fromUtf8(qbytes(a.fileName));

    bool isPicture = false;
    // An attachment without data counts as no picture and ends up as an icon.
    const QSize natural = a.data ? pictureSizeFromHeader(rawBytes(*a.data), &isPicture) : QSize();
    const bool hasWidth = a.width > 0;
    const bool hasHeight = a.height > 0;
    if (isPicture && ((hasWidth && hasHeight) || !natural.isEmpty())) {
        // Both sides are set, so that laying out never needs the picture itself; a missing
        // side follows the picture's proportions, rounded as the text layout rounds them.
        const double width = hasWidth ? toPx(a.width) : natural.width();
        const double height = hasHeight ? toPx(a.height) : natural.height();
        // (With a side missing, the header has told the size.)
        f.setWidth(
            hasHeight && !hasWidth
                ? std::round(std::round(height) * (natural.width() / static_cast<double>(natural.height())))
                : width);
        // For a picture of 400 by 200 with only the width given, at 100.4 pixels, the width rounds
        // to 100 and the height becomes 100 * 0.5 = 50.
        f.setHeight(
            hasWidth && !hasHeight
                ? std::round(std::round(width) * (natural.height() / static_cast<double>(natural.width())))
                : height);
        // The key must be the name set on the format above, as the document asks the provider with
        // exactly that URL.
        pictures.pictures.insert(QUrl(name), LazyPicture{a.data, fileName, {}});
        return f;
    }
    if (isPicture) {
        // A format that tells its size only by decoding: decoded now.
        const QImage image = imageFromAttachmentData(rawBytes(*a.data));
        if (!image.isNull()) {
            // Only sides the model gives are set; the image is in the document already, so the
            // layout can take a missing side from it.
            if (hasWidth) f.setWidth(toPx(a.width));
            if (hasHeight) f.setHeight(toPx(a.height));
            // Put into the document itself, not with the lazy pictures, because the decoding is
            // done. If it failed, control falls through to the icon.
            doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
            return f;
        }
    }
    const QImage icon = attachmentIcon(fileName);
    // Divided by the pixel ratio, since the image holds two pixels for each one laid out: 118
    // become 59. Without this the icon would show at twice its size.
    f.setWidth(icon.width() / icon.devicePixelRatio());
    f.setHeight(icon.height() / icon.devicePixelRatio());
    doc.addResource(QTextDocument::ImageResource, QUrl(name), icon);
    return f;
}

Bytes toBytes(const QByteArray& b) {
    return Bytes(reinterpret_cast<const std::uint8_t*>(b.constData()),
                 reinterpret_cast<const std::uint8_t*>(b.constData()) + b.size());
}

// An image the document shows that did not come from the model (pasted HTML): its bytes as the
// resource holds them, else as PNG.
std::optional<Attachment> attachmentFromForeignImage(const QTextImageFormat& f, const QTextDocument& doc) {
    const QUrl url(f.name());
    const QVariant resource = doc.resource(QTextDocument::ImageResource, url);
    Attachment a;
    QByteArray bytes;
    if (resource.typeId() == QMetaType::QByteArray) {
        // Encoded bytes are kept as they came, so a JPEG stays one, but only after decoding has
        // shown that they are a picture. Images and pixmaps have no encoded form and become PNG.
        bytes = resource.toByteArray();
        if (imageFromAttachmentData(bytes).isNull()) bytes.clear();
    } else if (resource.typeId() == QMetaType::QImage) {
        bytes = encodePng(resource.value<QImage>());
    } else if (resource.typeId() == QMetaType::QPixmap) {
        bytes = encodePng(resource.value<QPixmap>().toImage());
    }
    if (bytes.isEmpty()) return std::nullopt;
    auto data = std::make_shared<Bytes>(toBytes(bytes));
    const std::string mime = mimeTypeOf(*data, {});
    std::string extension = "png";
    // The part after "image/" serves as extension: image/jpeg gives jpeg and then jpg,
    // image/svg+xml gives svg. Any other type keeps png.
    if (mime.starts_with("image/")) extension = mime.substr(6);
    if (extension == "jpeg") extension = "jpg";
    if (extension == "svg+xml") extension = "svg";
    // The path of a data URL is the data itself and would make an absurd name, so such a picture
    // is called Pasted Image with the extension found above. A name taken from another URL is used
    // as it stands.
    QString base = url.scheme() == QLatin1String("data") ? QString() : QUrl(url.path()).fileName();
    a.fileName = base.isEmpty() ? "Pasted Image." + extension : base.toStdString();
    a.data = std::move(data);
    // Only a size the format states is taken over, turned into points; without one the attachment
    // follows the picture's own size.
    if (f.hasProperty(QTextFormat::ImageWidth)) a.width = toPt(f.width());
    if (f.hasProperty(QTextFormat::ImageHeight)) a.height = toPt(f.height());
    return a;
}

std::optional<Attachment> attachmentFromFormat(const QTextImageFormat& f, const QTextDocument& doc) {
    // Images without the model's name property came in some other way, and their bytes are fetched
    // from the document's resources.
    if (!f.hasProperty(fp::AttachmentName)) return attachmentFromForeignImage(f, doc);
    Attachment a;
    a.fileName = stdString(f.property(fp::AttachmentName).toByteArray());
    // Hands back the very bytes the text was written with, shared and not copied.
    a.data = f.property(fp::AttachmentData).value<std::shared_ptr<const Bytes>>();
    a.width = f.doubleProperty(fp::AttachmentWidth);
    a.height = f.doubleProperty(fp::AttachmentHeight);
    a.description = stdString(f.property(fp::AttachmentDescription).toByteArray());
    a.markdownSource = stdString(f.property(fp::AttachmentSource).toByteArray());
    return a;
}

// --- Lists the model did not make (pasted HTML): their markers become text, as the model keeps
// markers.

std::string markerFormatForStyle(const QTextListFormat& f) {
    // Prefix and suffix surround the number's placeholder: lower-case letters in round brackets
    // give "({lower-alpha})". The bullet styles leave both out.
    const std::string prefix = f.numberPrefix().toStdString();
    // Qt numbers items "1." unless told otherwise.
    const std::string suffix =
        f.hasProperty(QTextFormat::ListNumberSuffix) ? f.numberSuffix().toStdString() : std::string(".");
    switch (f.style()) {
        case QTextListFormat::ListCircle:
            return "{circle}";
        case QTextListFormat::ListSquare:
            return "{square}";
        case QTextListFormat::ListDecimal:
            return prefix + "{decimal}" + suffix;
        case QTextListFormat::ListLowerAlpha:
            return prefix + "{lower-alpha}" + suffix;
        case QTextListFormat::ListUpperAlpha:
            return prefix + "{upper-alpha}" + suffix;
        case QTextListFormat::ListLowerRoman:
            return prefix + "{lower-roman}" + suffix;
        case QTextListFormat::ListUpperRoman:
            return prefix + "{upper-roman}" + suffix;
        case QTextListFormat::ListDisc:
        case QTextListFormat::ListStyleUndefined:
        default:
            return "{disc}";
    }
}

// The text Qt drew for the item, so that it can become part of the paragraph. Numbers come from
// itemText, which knows the item's place in its list; for bullets a character of the matching
// shape is given, with the disc for any style not named.
QString markerText(const QTextList& list, const QTextBlock& block) {
    switch (list.format().style()) {
        case QTextListFormat::ListCircle:
            return QStringLiteral("\u25E6");
        case QTextListFormat::ListSquare:
            return QStringLiteral("\u25AA");
        case QTextListFormat::ListDecimal:
        case QTextListFormat::ListLowerAlpha:
        case QTextListFormat::ListUpperAlpha:
        case QTextListFormat::ListLowerRoman:
        case QTextListFormat::ListUpperRoman:
            return list.itemText(block);
        default:
            return QStringLiteral("\u2022");
    }
}

// --- Tables

// The model's cells of a document, kept beside it. A cell's format names its model cell by a
// number rather than holding it: Qt's table layout copies each cell's format many times over
// as it lays a table out, and a number copies for nothing.
class CellModels : public QObject {
  public:
    // With make false a reader gets null if no table was written into this document yet, and the
    // document is left unchanged. The object is a child of the document and is deleted with it.
    static CellModels* of(QTextDocument& doc, bool make) {
        auto* models = doc.findChild<CellModels*>(name(), Qt::FindDirectChildrenOnly);
        if (!models && make) models = new CellModels(doc);
        return models;
    }
    // Entries are added and not removed, so a number keeps its meaning while the document lives,
    // also for a format that undo brings back.
    qlonglong add(const TableCell& cell) {
        cells_.push_back(std::make_shared<const TableCell>(cell));
        // The upper half names the document's store and the lower half the place in it: serial 2
        // with index 5 gives 2 * 4294967296 + 5 = 8589934597.
        return (qlonglong(serial_) << 32) | qlonglong(cells_.size() - 1);
    }
    // None for a number of another document's (a cell copied from there).
    std::shared_ptr<const TableCell> find(qlonglong key) const {
        const auto index = static_cast<std::size_t>(key & 0xffffffff);
        if ((key >> 32) != qlonglong(serial_) || index >= cells_.size()) return nullptr;
        return cells_[index];
    }

  private:
    explicit CellModels(QTextDocument& doc) : QObject(&doc) { setObjectName(name()); }
    static QString name() { return QStringLiteral("quilletCellModels"); }
    static quint32 nextSerial() {
        static std::atomic<quint32> serial{0};
        // Begins at 1, so the 0 that a missing or unreadable property converts to belongs to no
        // store.
        return ++serial;
    }
    quint32 serial_ = nextSerial();
    std::vector<std::shared_ptr<const TableCell>> cells_;
};

// The cell format a model cell is shown with: its padding (unless the table gives all its cells
// the same, `tablePadding` in points), borders, background and vertical alignment as Qt draws
// them, and with `models` the number of the model's cell itself.
QTextTableCellFormat cellFormatForCell(const TableCell& c, CellModels* models, double tablePadding = 0) {
    // Only what differs from Qt's defaults (no padding, black borders, the top): the layout reads
    // every cell's format again for each keystroke in its table.
    QTextTableCellFormat f;
    // One side that differs writes all four, since a side left out would show the table's padding.
    if (c.padding != Edges{tablePadding, tablePadding, tablePadding, tablePadding}) {
        f.setLeftPadding(toPx(c.padding.left));
        f.setTopPadding(toPx(c.padding.top));
        f.setRightPadding(toPx(c.padding.right));
        f.setBottomPadding(toPx(c.padding.bottom));
    }
    // The width is set even when it is 0: a cell with a width of its own does not take on the
    // table's border when it is read. Style and brush matter only for a border that is drawn, and
    // black is left out as Qt's default.
    const auto border = [&f](const CellBorder& b, int width, int style, int brush) {
        f.setProperty(width, toPx(b.width));
        if (b.width <= 0) return;
        f.setProperty(style, QTextFrameFormat::BorderStyle_Solid);
        if (b.color && displayColor(*b.color) != QColor(Qt::black))
            f.setProperty(brush, QBrush(displayColor(*b.color)));
    };
    border(c.left, QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle,
           QTextFormat::TableCellLeftBorderBrush);
    border(c.top, QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle,
           QTextFormat::TableCellTopBorderBrush);
    border(c.right, QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle,
           QTextFormat::TableCellRightBorderBrush);
    border(c.bottom, QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
           QTextFormat::TableCellBottomBorderBrush);
    if (c.background) f.setBackground(QBrush(displayColor(*c.background)));
    if (c.verticalAlignment != VerticalAlignment::Top)
        f.setVerticalAlignment(c.verticalAlignment == VerticalAlignment::Middle
                                   ? QTextCharFormat::AlignMiddle
                                   : QTextCharFormat::AlignBottom);
    // Without models no number is stored and nothing is added. The reader uses that to make a
    // format merely for comparison.
    if (models) f.setProperty(fp::CellModel, models->add(c));
    return f;
}

// A model cell from what Qt shows: the model's own while Qt still shows what it was given (an
// inserted row or column takes its neighbour's look), else read from the cell and the table.
TableCell tableCellFromFormat(const QTextTable& table, const QTextTableCell& cell) {
    const QTextTableCellFormat f = cell.format().toTableCellFormat();
    const QTextTableFormat tf = table.format();
    // In points. Needed both for making the comparison format the way the writer did and as the
    // padding of cells that have none of their own.
    const double tablePadding = tf.hasProperty(QTextFormat::TableCellPadding) ? toPt(tf.cellPadding()) : 0;
    const CellModels* models = table.document() ? CellModels::of(*table.document(), false) : nullptr;
    if (const auto model = models && f.hasProperty(fp::CellModel)
                               ? models->find(f.property(fp::CellModel).toLongLong())
                               : nullptr) {
        // What was given is not stored; it is made again from the model cell, with no store passed
        // so that reading adds nothing to it. Any property Qt no longer holds as given sends the
        // cell to the general reading below.
        const QTextTableCellFormat given = cellFormatForCell(*model, nullptr, tablePadding);
        bool same = true;
        const QMap<int, QVariant> properties = given.properties();
        for (auto it = properties.begin(); it != properties.end() && same; ++it)
            if (it.key() != fp::CellModel) same = f.property(it.key()) == it.value();
        if (same) return *model;
    }
    TableCell c;
    const auto padding = [&](int property) {
        return f.hasProperty(property) ? toPt(f.doubleProperty(property)) : tablePadding;
    };
    c.padding =
        Edges{padding(QTextFormat::TableCellLeftPadding), padding(QTextFormat::TableCellTopPadding),
              padding(QTextFormat::TableCellRightPadding), padding(QTextFormat::TableCellBottomPadding)};
    // A cell without borders of its own shows the table's (an inserted or pasted table).
    const bool tableBorder = tf.border() > 0 && tf.borderStyle() != QTextFrameFormat::BorderStyle_None;
    // The cell's own width comes first, even if it is 0; only a cell without one falls back to the
    // table's border. Black reads as no colour, the counterpart of cellFormatForCell, which writes
    // none for it.
    const auto border = [&](int width, int style, int brush) {
        CellBorder b;
        if (f.hasProperty(width)) {
            if (f.intProperty(style) != QTextFrameFormat::BorderStyle_None)
                b.width = toPt(f.doubleProperty(width));
            const QBrush shown = f.brushProperty(brush);
            if (shown.style() != Qt::NoBrush && shown.color() != QColor(Qt::black))
                b.color = modelColor(shown.color());
        } else if (tableBorder) {
            b.width = toPt(tf.border());
            const QBrush shown = tf.borderBrush();
            if (shown.style() != Qt::NoBrush && shown.color() != QColor(Qt::black))
                b.color = modelColor(shown.color());
        }
        return b;
    };
    c.left = border(QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle,
                    QTextFormat::TableCellLeftBorderBrush);
    c.top = border(QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle,
                   QTextFormat::TableCellTopBorderBrush);
    c.right = border(QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle,
                     QTextFormat::TableCellRightBorderBrush);
    c.bottom = border(QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
                      QTextFormat::TableCellBottomBorderBrush);
    const QColor background = shownColor(f, QTextFormat::BackgroundBrush);
    if (background.isValid()) c.background = modelColor(background);
    if (f.verticalAlignment() == QTextCharFormat::AlignMiddle)
        c.verticalAlignment = VerticalAlignment::Middle;
    if (f.verticalAlignment() == QTextCharFormat::AlignBottom)
        c.verticalAlignment = VerticalAlignment::Bottom;
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    // Qt keeps widths by column in the table's format, not in the cell. A cell across several
    // columns has no single width to take, and a column of variable width leaves the model's width
    // unset. Percentages are taken as they stand: 25 percent is 25 with the flag set.
    if (cell.columnSpan() == 1 && cell.column() < widths.size()) {
        const QTextLength w = widths[cell.column()];
        if (w.type() == QTextLength::FixedLength) c.width = toPt(w.rawValue());
        if (w.type() == QTextLength::PercentageLength) {
            c.width = w.rawValue();
            c.widthInPercent = true;
        }
    }
    return c;
}

// --- Reading

class DocumentReader {
  public:
    // Reads the positions from from up to, not including, to. One reader serves one read, since
    // read moves its results out, and the document must not change meanwhile: blocks and formats
    // are remembered by number.
    DocumentReader(const QTextDocument& doc, int from, int to)
        : doc_(doc), from_(from), to_(to), hasFrames_(!doc.rootFrame()->childFrames().isEmpty()) {
        // New ids begin above the highest one in any format of the document, used or not, so they
        // cannot meet one the text still carries. With lists 3 and 7 present the first foreign
        // list gets 8.
        for (const QTextFormat& f : doc.allFormats()) {
            if (f.isListFormat() && f.hasProperty(fp::ListNumber))
                nextForeignList_ = std::max(nextForeignList_, f.intProperty(fp::ListNumber) + 1);
            if (f.isTableFormat() && f.hasProperty(fp::TableNumber))
                nextTable_ = std::max(nextTable_, f.intProperty(fp::TableNumber) + 1);
        }
    }

    AttributedText read() {
        // Covers an empty document too, whose range is 0 to 0.
        if (to_ <= from_) return {};
        for (QTextBlock block = doc_.findBlock(from_); block.isValid() && block.position() < to_;
             block = block.next()) {
            readBlock(block);
        }
        return AttributedText::fromParts(std::move(text_), std::move(runs_), std::move(paras_),
                                         std::move(attachments_));
    }

  private:
    // The one place where text grows. It keeps the runs in order and without gaps, joins
    // neighbours with equal attributes, and takes a new run's start from the text's length, which
    // is why the text is appended last.
    void addText(const std::u16string& s, const CharAttributes& a) {
        if (s.empty()) return;
        if (!runs_.empty() && runs_.back().attributes == a) {
            runs_.back().length += s.size();
        } else {
            runs_.push_back(CharRun{text_.size(), s.size(), a});
        }
        text_ += s;
    }

    // A spacer is skipped only while it is empty and the document has frames. Once something is
    // typed into it, or its table has been deleted, the mark may still be there, but the block is
    // an ordinary paragraph.
    void readBlock(const QTextBlock& block) {
        // The blocks Qt keeps beside tables are no paragraphs of the text.
        if (block.length() == 1 && block.blockFormat().boolProperty(fp::TableSpacer) && hasFrames_) return;
        const std::size_t start = text_.size();
        // A copy on purpose: cells and list item are added to it below, and the remembered
        // attributes are shared by all blocks with the same format.
        ParagraphAttributes paragraph = paragraphOf(block);
        if (hasFrames_) paragraph.cells = cellsOf(block);
        if (QTextList* list = block.textList()) {
            const QTextListFormat lf = list->format();
            // A list of the model has its markers in the text already, so only its numbers are
            // read. For any other list foreignListItem writes the marker into the text, which has
            // to happen before the block's fragments are added.
            if (lf.hasProperty(fp::ListNumber)) {
                paragraph.listItem =
                    ListItem{lf.intProperty(fp::ListNumber), lf.intProperty(fp::ListLevel),
                             stdString(lf.property(fp::ListMarkerFormat).toByteArray()),
                             lf.hasProperty(fp::ListStart) ? lf.intProperty(fp::ListStart) : 1,
                             block.blockFormat().boolProperty(fp::ListItemChecked)};
            } else {
                foreignListItem(*list, block, paragraph);
            }
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Cuts the fragment to the range. With a range from 10 to 14 and a fragment of 5
            // characters at 8, fs is 10 and fe 13, and mid(2, 3) takes the three characters
            // inside.
            const int fs = std::max(fragment.position(), from_);
            const int fe = std::min(fragment.position() + fragment.length(), to_);
            if (fe <= fs) continue;
            const QString s = fragment.text().mid(fs - fragment.position(), fe - fs);
            const FragmentFormat& format = fragmentFormatOf(fragment);
            const CharAttributes& a = format.attributes;
            if (format.image) {
                const QTextImageFormat image = fragment.charFormat().toImageFormat();
                // Neighbouring images with the same format come as one fragment, so each object
                // character is an attachment of its own.
                for (QChar c : s) {
                    if (c != QChar::ObjectReplacementCharacter) {
                        addText(std::u16string(1, c.unicode()), a);
                    } else if (auto att = attachmentFromFormat(image, doc_)) {
                        // The position is the text's length before the character is added, so this
                        // must stay ahead of addText. An image that gives no attachment adds
                        // neither, which keeps characters and attachments matched.
                        attachments_.push_back(PlacedAttachment{text_.size(), std::move(*att)});
                        addText(std::u16string(1, kAttachmentCharacter), a);
                    }
                }
            } else {
                addText(s.toStdU16String(), a);
            }
        }
        // A block's length includes its separator, so this is the separator's position. The last
        // block has no next one and adds none: the text ends without a line break of Qt's making.
        const int separator = block.position() + block.length() - 1;
        const QTextBlock next = block.next();
        if (next.isValid() && separator >= from_ && separator < to_) {
            addText(std::u16string(1, separatorAfter(block, next)), separatorAttributes(block, next));
        }
        // The run covers the separator as well. A block that contributed nothing, such as an empty
        // last one, gets no run, as a run of length 0 would describe no character.
        if (text_.size() > start) paras_.push_back(ParagraphRun{start, text_.size() - start, paragraph});
    }

    // The document's formats are shared: many fragments and blocks name the same one by its
    // index in the document's format collection, which stays put while the document is read.
    // Converting each once makes a long note's read a walk over its text.
    struct FragmentFormat {
        CharAttributes attributes;
        bool image = false;
    };
    // The reference stays good while more formats are added, because an unordered_map does not
    // move its elements.
    const FragmentFormat& fragmentFormatOf(const QTextFragment& fragment) {
        const auto [it, added] = fragmentFormats_.try_emplace(fragment.charFormatIndex());
        if (added) {
            const QTextCharFormat cf = fragment.charFormat();
            it->second = FragmentFormat{charAttributesFromFormat(cf, doc_), cf.isImageFormat()};
        }
        return it->second;
    }
    ParagraphAttributes paragraphOf(const QTextBlock& block) {
        const auto [it, added] = paragraphFormats_.try_emplace(block.blockFormatIndex());
        if (added) it->second = paragraphFromBlockFormat(block.blockFormat());
        return it->second;
    }

    char16_t separatorAfter(const QTextBlock& block, const QTextBlock&) const {
        const QTextBlockFormat bf = block.blockFormat();
        if (bf.hasProperty(fp::ParagraphTerminator))
            return static_cast<char16_t>(bf.intProperty(fp::ParagraphTerminator));
        // A cell ends with its last paragraph's separator, as the model keeps tables.
        return u'\n';
    }

    // What the separator after `block` looks like: as it was given where a cell or a table ends
    // the paragraph, else the next block's character format (the start of a cell holds the
    // cell's format: then the end of this block's text).
    CharAttributes separatorAttributes(const QTextBlock& block, const QTextBlock& next) {
        // Written by DocumentWriter when a cell or a table follows, where Qt has no character of
        // the text that could carry the separator's attributes.
        const QVariant given = block.blockFormat().property(fp::BreakFormat);
        if (given.isValid()) return charAttributesFromFormat(given.value<QTextFormat>().toCharFormat(), doc_);
        if (hasFrames_ && startsCell(next)) {
            QTextCursor end(block);
            end.movePosition(QTextCursor::EndOfBlock);
            return charAttributesFromFormat(end.charFormat(), doc_);
        }
        return charAttributesFromFormat(next.charFormat(), doc_);
    }

    // The id of a table in the text read: the model's own while no other table of this
    // document has taken it (a pasted copy of a table gets a new one), else a new one.
    int tableId(const QTextTable* table) {
        auto it = tableIds_.find(table);
        if (it != tableIds_.end()) return it->second;
        const QTextTableFormat f = table->format();
        int id = f.hasProperty(fp::TableNumber) ? f.intProperty(fp::TableNumber) : 0;
        // A table with id 3 and a pasted copy of it both carry 3. The first in the document keeps
        // it, and the copy gets the next free number. An id of 0 or less counts as none.
        if (id <= 0 || usedTableIds_.count(id)) id = nextTable_++;
        usedTableIds_.insert(id);
        tableIds_.emplace(table, id);
        return id;
    }

    // The cells `block` sits in, outermost first.
    std::vector<TableCell> cellsOf(const QTextBlock& block) {
        mapCells();
        const auto it = cellsByBlock_.find(block.blockNumber());
        return it == cellsByBlock_.end() ? std::vector<TableCell>() : it->second;
    }

    bool startsCell(const QTextBlock& block) {
        mapCells();
        return cellStarts_.count(block.blockNumber()) > 0;
    }

    // Which cells each block of a table sits in, walking the document's frames once (a
    // position's frame is not told reliably at the start of a cell).
    void mapCells() {
        // Done on first need and once only, so a document without tables does not pay for it.
        // Block numbers serve as keys, which holds because reading changes nothing.
        if (cellsMapped_) return;
        cellsMapped_ = true;
        std::vector<TableCell> path;
        mapFrame(doc_.rootFrame(), path);
    }

    // Frames that are no tables add no level of their own: a table inside one sits in whatever
    // cells surround the frame.
    void mapFrame(QTextFrame* frame, std::vector<TableCell>& path) {
        for (QTextFrame* child : frame->childFrames()) {
            if (auto* table = qobject_cast<QTextTable*>(child))
                mapTable(*table, path);
            else
                mapFrame(child, path);
        }
    }

    void mapTable(QTextTable& table, std::vector<TableCell>& path) {
        for (int r = 0; r < table.rows(); ++r) {
            for (int c = 0; c < table.columns(); ++c) {
                const QTextTableCell qc = table.cellAt(r, c);
                // For a place covered by a span cellAt answers the spanning cell, whose row or
                // column differs. Each cell is thus taken once, at its upper left place.
                if (!qc.isValid() || qc.row() != r || qc.column() != c) continue;  // spanned over
                TableCell cell = tableCellFromFormat(table, qc);
                // Place and spans are taken from Qt even when the cell came from the model, since
                // rows and columns may have been added or removed since it was written.
                cell.table = tableId(&table);
                cell.row = r;
                cell.column = c;
                cell.rowSpan = qc.rowSpan();
                cell.columnSpan = qc.columnSpan();
                // The path holds the cells around the present place, outermost first. It is pushed
                // before the cell's contents are visited and popped after them, so nested tables
                // see this cell and the next cell does not.
                path.push_back(std::move(cell));
                bool first = true;
                for (auto it = qc.begin(); !it.atEnd(); ++it) {
                    if (QTextFrame* inner = it.currentFrame()) {
                        // A table in the cell: its blocks sit in its cells too.
                        if (auto* nested = qobject_cast<QTextTable*>(inner))
                            mapTable(*nested, path);
                        else
                            mapFrame(inner, path);
                    } else {
                        const QTextBlock b = it.currentBlock();
                        cellsByBlock_[b.blockNumber()] = path;
                        if (first) cellStarts_.insert(b.blockNumber());
                    }
                    first = false;
                }
                path.pop_back();
            }
        }
    }

    void foreignListItem(const QTextList& list, const QTextBlock& block, ParagraphAttributes& paragraph) {
        // One id for each QTextList, remembered by address, so items apart from each other in the
        // text still read as one list.
        auto [it, added] = foreignLists_.try_emplace(&list, nextForeignList_);
        if (added) ++nextForeignList_;
        const QTextListFormat lf = list.format();
        // A list item with a check box (a task list) is an item of a check-box list.
        const QTextBlockFormat::MarkerType box = block.blockFormat().marker();
        const bool checklist = box != QTextBlockFormat::MarkerType::NoMarker;
        const bool checked = box == QTextBlockFormat::MarkerType::Checked;
        // Qt's indent counts from 1 and the model's level from 0: an indent of 3 is level 2, and
        // an indent of 0 is level 0 as well.
        paragraph.listItem =
            ListItem{it->second, std::max(0, lf.indent() - 1),
                     checklist ? std::string("{box}") : markerFormatForStyle(lf), 1, checked};
        // Indents as a list paragraph of the model has them: the marker hangs in front of the text.
        double head = paragraph.headIndent + toPt(lf.indent() * doc_.indentWidth());
        if (head < 22) head = 36;
        paragraph.headIndent = head;
        paragraph.firstLineHeadIndent = std::max(0.0, head - 36);
        paragraph.tabStops = {TabStop{paragraph.firstLineHeadIndent + 11, TabStop::Kind::Left},
                              TabStop{head, TabStop::Kind::Left}};
        // A range that begins inside the paragraph gets the list attributes but no marker, as the
        // marker stands at the paragraph's start.
        if (block.position() < from_) return;
        const QString shown = checklist ? QString::fromStdU16String(listMarkerText("{box}", 1, checked))
                                        : markerText(list, block);
        // A tab on either side of the marker takes it and the text to the two stops set above.
        const QString marker = QLatin1Char('\t') + shown + QLatin1Char('\t');
        addText(marker.toStdU16String(), charAttributesFromFormat(block.charFormat(), doc_));
    }

    const QTextDocument& doc_;
    int from_;
    int to_;
    bool hasFrames_;
    // These four are built together: runs, paragraphs and attachments hold offsets into text_, so
    // no character may be added past addText.
    std::u16string text_;
    std::vector<CharRun> runs_;
    std::vector<ParagraphRun> paras_;
    std::vector<PlacedAttachment> attachments_;
    std::unordered_map<int, FragmentFormat> fragmentFormats_;
    std::unordered_map<int, ParagraphAttributes> paragraphFormats_;
    std::map<const QTextList*, int> foreignLists_;
    int nextForeignList_ = 1;
    std::map<const QTextTable*, int> tableIds_;
    // By block number; each value is the whole path of cells, outermost first.
    std::unordered_map<int, std::vector<TableCell>> cellsByBlock_;
    std::set<int> cellStarts_;
    bool cellsMapped_ = false;
    std::set<int> usedTableIds_;
    int nextTable_ = 1;
};

// --- Writing

class DocumentWriter {
  public:
    // The picture store is fetched here, so a document to be filled must be cleared before its
    // writer is made. A fresh document starts with no pictures; pasting adds to those present.
    DocumentWriter(QTextCursor& cursor, bool freshDocument)
        : cursor_(cursor), doc_(*cursor.document()), pictures_(lazyPicturesOf(doc_, freshDocument)) {}

    // Writes the text at the cursor. setFirstBlockFormat says whether the first paragraph brings
    // its own format or takes that of the block it lands in; later paragraphs bring theirs in any
    // case.
    void write(const AttributedText& text, bool setFirstBlockFormat) {
        const std::u16string& s = text.text();
        if (s.empty()) return;
        const auto& runs = text.characterRuns();
        const auto& attachments = text.attachments();
        // Runs through the attachments once alongside the text, which relies on them being in
        // order of position.
        std::size_t ai = 0;
        // Has to come before any cell is entered: a table is made at its full size at once, from
        // all of its paragraphs.
        measureTables(text);
        const ParagraphAttributes& first = text.paragraphAttributesAt(0);
        if (!first.cells.empty()) {
            // A text that begins in a table: Qt keeps a block before it, which is no paragraph.
            if (cursor_.block().length() == 1 && cursor_.atBlockStart()) {
                // Marked only if nothing is in the block; a paragraph with text before a pasted
                // table must go on being read.
                QTextBlockFormat spacer = cursor_.blockFormat();
                spacer.setProperty(fp::TableSpacer, true);
                cursor_.setBlockFormat(spacer);
            }
            enterCells(first.cells);
            // The first block of the new cell is not the block the caller judged, so the
            // paragraph's format is needed there in any case.
            setFirstBlockFormat = true;
        }
        if (setFirstBlockFormat) {
            // Format first, list second: which list a block belongs to is kept in its format, and
            // setBlockFormat replaces that whole.
            cursor_.setBlockFormat(blockFormatWithTerminator(first, terminatorFrom(s, 0)));
            applyList(first.listItem);
            setBlockCharFormat(charFormatForAttributes(text.characterAttributesAt(0)));
        }
        for (const CharRun& run : runs) {
            // Converted once for a run, however many paragraphs the run goes through.
            const QTextCharFormat format = charFormatForAttributes(run.attributes);
            std::size_t pos = run.start;
            const std::size_t end = run.start + run.length;
            while (pos < end) {
                // Each round inserts the plain stretch up to the next separator or attachment, or
                // the run's end, and then handles that one character. For a run of "ab", a line
                // feed and "cd" the first round inserts "ab" and begins a paragraph, the second
                // starts at 3, inserts "cd" and stops.
                std::size_t special = pos;
                while (ai < attachments.size() && attachments[ai].position < pos) ++ai;
                const std::size_t nextAttachment = ai < attachments.size() ? attachments[ai].position : end;
                while (special < end && special < nextAttachment && !isParagraphSeparator(s[special]))
                    ++special;
                if (special > pos) {
                    cursor_.insertText(
                        QString::fromUtf16(s.data() + pos, static_cast<qsizetype>(special - pos)), format);
                }
                // Tested before the attachment: when none is left, nextAttachment is the run's end
                // itself, and the comparison below would take the end for one.
                if (special >= end) break;
                if (special == nextAttachment) {
                    cursor_.insertImage(
                        imageFormatForAttachment(attachments[ai].attachment, format, doc_, pictures_));
                    ++ai;
                } else {
                    // A new paragraph: the attributes of the one that follows (the last one's
                    // again when the text ends here, so that typing there continues it).
                    const std::size_t next = special + 1;
                    const ParagraphAttributes& p =
                        text.paragraphAttributesAt(next < s.size() ? next : special);
                    if (next >= s.size() && !p.cells.empty()) {
                        // The text ends with a table: the block after it ends the text.
                        keepBreakFormat(format);
                        // The break's format has to be stored first, while the cursor is still in
                        // the last cell. Afterwards it stands in the block behind the table, which
                        // keeps its spacer mark and so is not read as a paragraph.
                        closeTables(0);
                    } else if (!open_.empty() || !p.cells.empty()) {
                        // Into another cell or table, or out of one: the cell or the table is
                        // the break; within a cell a paragraph begins as anywhere.
                        const QTextBlock before = cursor_.block();
                        // before was taken ahead of this call because entering moves the cursor
                        // away. The separator's attributes go onto the block that was left, where
                        // separatorAttributes looks for them.
                        if (enterCells(p.cells)) {
                            QTextCursor previous(before);
                            QTextBlockFormat bf = previous.blockFormat();
                            bf.setProperty(fp::BreakFormat, QTextFormat(format));
                            previous.setBlockFormat(bf);
                        } else {
                            // Begins with the format of the block it splits from; the whole format
                            // set below replaces that, a list taken over included.
                            cursor_.insertBlock();
                            atCellStart_ = false;
                        }
                        // Also takes the spacer mark off a block behind a table as soon as a
                        // paragraph is written into it, because the new format does not have it.
                        cursor_.setBlockFormat(blockFormatWithTerminator(p, terminatorFrom(s, next)));
                        setBlockCharFormat(format);
                        applyList(p.listItem);
                    } else {
                        cursor_.insertBlock(blockFormatWithTerminator(p, terminatorFrom(s, next)), format);
                        applyList(p.listItem);
                    }
                }
                pos = special + 1;
            }
        }
    }

  private:
    // Looks ahead for the character that will end the paragraph starting at from, since it is
    // stored in the paragraph's own format when the block is made. The last paragraph, which
    // nothing ends, gets a line feed, and that is not stored.
    static char16_t terminatorFrom(const std::u16string& s, std::size_t from) {
        for (std::size_t i = from; i < s.size(); ++i) {
            if (isParagraphSeparator(s[i])) return s[i];
        }
        return u'\n';
    }

    // The block's character format, except at the start of a cell, where Qt keeps the cell's
    // own format in that place.
    void setBlockCharFormat(const QTextCharFormat& format) {
        // The flag is used up by the first call, so only a cell's first block is passed over.
        if (std::exchange(atCellStart_, false)) return;
        cursor_.setBlockCharFormat(format);
    }

    void keepBreakFormat(const QTextCharFormat& format) {
        QTextBlockFormat bf = cursor_.blockFormat();
        bf.setProperty(fp::BreakFormat, QTextFormat(format));
        cursor_.setBlockFormat(bf);
    }

    // A table's full extent and its cells as found in the text. Qt needs both when the table is
    // made, at its first paragraph.
    struct TableShape {
        int rows = 0;
        int columns = 0;
        std::map<std::pair<int, int>, TableCell> cells;  // by row and column
    };
    struct OpenTable {
        QTextTable* table = nullptr;
        TableCell cell;  // the cell the cursor is in
    };

    // The size of each table of the text and its cells, from its paragraphs.
    void measureTables(const AttributedText& text) {
        for (const ParagraphRun& run : text.paragraphRuns()) {
            for (const TableCell& c : run.attributes.cells) {
                TableShape& shape = shapes_[c.table];
                // A cell at row 1, column 1 with a column span of 2 asks for 2 rows and 3 columns.
                // A span of 0 counts as 1.
                shape.rows = std::max(shape.rows, c.row + std::max(1, c.rowSpan));
                shape.columns = std::max(shape.columns, c.column + std::max(1, c.columnSpan));
                // The first paragraph of a cell supplies its look; later paragraphs of the same
                // cell do not replace it.
                shape.cells.try_emplace({c.row, c.column}, c);
            }
        }
    }

    // Moves the cursor into the cells `cells` names (outermost first), leaving, entering and
    // making tables as needed. False when it stays in the cell it is in (a new paragraph of the
    // same cell needs a block of its own).
    bool enterCells(const std::vector<TableCell>& cells) {
        // Counts the outer levels that stay. With table 1 at its first cell and a nested table 2
        // open, going to table 1's second cell gives same = 0 and otherCell true: table 2 is
        // closed, table 1 kept and the cursor moved. An empty list of cells closes all of them and
        // still answers true, since the cursor has moved.
        std::size_t same = 0;
        while (same < open_.size() && same < cells.size() && open_[same].cell.table == cells[same].table &&
               open_[same].cell.sameCell(cells[same]))
            ++same;
        if (same == open_.size() && same == cells.size()) return false;
        const bool otherCell =
            same < open_.size() && same < cells.size() && open_[same].cell.table == cells[same].table;
        closeTables(otherCell ? same + 1 : same);
        if (otherCell) {
            moveToCell(open_[same].table, cells[same]);
            open_[same].cell = cells[same];
            ++same;
        }
        // What remains are tables not open yet, each made inside the cell the step before it
        // entered.
        for (std::size_t d = same; d < cells.size(); ++d) openTable(cells[d]);
        return true;
    }

    void closeTables(std::size_t keep) {
        while (open_.size() > keep) {
            // From the innermost outwards. The step to the next block leaves the table for the
            // block Qt keeps behind it, which for a nested table lies in the outer cell.
            cursor_ = open_.back().table->lastCursorPosition();
            cursor_.movePosition(QTextCursor::NextBlock);
            open_.pop_back();
            atCellStart_ = false;
        }
    }

    void moveToCell(QTextTable* table, const TableCell& c) {
        // Negative places are treated as 0. A place outside the table leaves the cursor where it
        // is.
        const QTextTableCell cell = table->cellAt(std::max(0, c.row), std::max(0, c.column));
        if (!cell.isValid()) return;
        cursor_ = cell.firstCursorPosition();
        atCellStart_ = true;
    }

    void openTable(const TableCell& at) {
        const TableShape& shape = shapes_[at.table];
        QTextTableFormat format;
        // Border, spacing and padding are set to 0 expressly, so that what shows comes from the
        // cells' formats and the shared padding below.
        format.setBorder(0);
        format.setCellSpacing(0);
        format.setCellPadding(0);
        // Qt lays a table with collapsed borders out at half the speed: each cell draws its own.
        format.setBorderCollapse(false);
        format.setAlignment(Qt::AlignLeft);
        // The padding all the cells share is the table's: the cells' formats stay small.
        std::optional<double> shared;
        // All cells must agree, and each on its four sides. If all have 5, the table gets 5 and
        // the cells write no padding. A single cell with 4 on one side ends the search with none,
        // and the cells then carry their own.
        for (const auto& [place, c] : shape.cells) {
            const Edges& e = c.padding;
            const bool even = e.left == e.top && e.top == e.right && e.right == e.bottom;
            if (!even || (shared && *shared != e.left)) {
                shared.reset();
                break;
            }
            shared = e.left;
        }
        const double tablePadding = shared.value_or(0);
        if (tablePadding > 0) format.setCellPadding(toPx(tablePadding));
        format.setProperty(fp::TableNumber, at.table);
        QList<QTextLength> widths(std::max(1, shape.columns), QTextLength());
        // The map goes by row, so where several cells of a column give a width the lowest one's
        // stays. Cells across columns are passed over, and a column without a width stays
        // variable.
        for (const auto& [place, c] : shape.cells) {
            if (c.columnSpan != 1 || c.width <= 0 || place.second >= widths.size()) continue;
            widths[place.second] = c.widthInPercent ? QTextLength(QTextLength::PercentageLength, c.width)
                                                    : QTextLength(QTextLength::FixedLength, toPx(c.width));
        }
        format.setColumnWidthConstraints(widths);
        QTextTable* table = cursor_.insertTable(std::max(1, shape.rows), std::max(1, shape.columns), format);
        // The block Qt keeps after the table is no paragraph until text is written into it.
        QTextCursor after = table->lastCursorPosition();
        if (after.movePosition(QTextCursor::NextBlock)) {
            QTextBlockFormat spacer = after.blockFormat();
            spacer.setProperty(fp::TableSpacer, true);
            after.setBlockFormat(spacer);
        }
        for (const auto& [place, c] : shape.cells) {
            // Merging comes before the format is set: afterwards cellAt answers the merged cell,
            // and the format lands on the one that is drawn.
            if (c.rowSpan > 1 || c.columnSpan > 1)
                table->mergeCells(place.first, place.second, std::max(1, c.rowSpan),
                                  std::max(1, c.columnSpan));
            QTextTableCell cell = table->cellAt(place.first, place.second);
            if (cell.isValid())
                cell.setFormat(cellFormatForCell(c, CellModels::of(doc_, true), tablePadding));
        }
        open_.push_back(OpenTable{table, at});
        // The first paragraph need not belong to the upper left cell, where inserting the table
        // leaves the cursor.
        moveToCell(table, at);
    }

    void applyList(const ListItem& item) {
        if (item == ListItem{}) return;
        // The tick is left out of the key: ticked and open items belong to the same list. Items
        // with other paragraphs between them find their list again here.
        const auto key = std::make_tuple(item.list, item.level, item.markerFormat, item.start);
        auto it = lists_.find(key);
        if (it != lists_.end() && it->second) {
            it->second->add(cursor_.block());
        } else {
            lists_[key] = cursor_.createList(listFormatForItem(item));
        }
    }

    QTextCursor& cursor_;
    QTextDocument& doc_;
    LazyPictures& pictures_;
    // The document owns the lists. The map lasts for one write, so pasted items form a QTextList
    // of their own; the reader goes by the list number in the format, not by the object.
    std::map<std::tuple<int, int, std::string, int>, QTextList*> lists_;
    std::map<int, TableShape> shapes_;
    // The tables around the cursor, outermost first; empty while the cursor is in the text's own
    // flow.
    std::vector<OpenTable> open_;
    bool atCellStart_ = false;  // the cursor is in a cell's first block, which holds the cell's format
};

}  // namespace

// Decodes at once and gives a null image for bytes that are no picture or break off; callers test
// for that.
QImage imageFromAttachmentData(const QByteArray& bytes) {
    QBuffer buffer;
    QImageReader reader;
    if (!openPictureReader(buffer, reader, bytes)) return {};
    return reader.read();
}

std::size_t attachmentPicturesDecoded() {
    return pictureDecodes.load();
}

// Empty bytes mean that the image could not be written, which a null image causes; the caller then
// treats it as no picture.
QByteArray encodePng(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
    return out;
}

QTextBlockFormat blockFormatForParagraph(const ParagraphAttributes& attributes) {
    return blockFormatWithTerminator(attributes, u'\n');
}

ParagraphAttributes paragraphAttributesFromFormat(const QTextBlockFormat& format) {
    return paragraphFromBlockFormat(format);
}

// The counterpart of charAttributesFromFormat. Where Qt has no equal for an attribute it gets the
// nearest one, and the model's value goes beside it.
QTextCharFormat charFormatForAttributes(const CharAttributes& a) {
    QTextCharFormat f;
    // An empty family is noted as a fact of its own: without the mark a reader would put the
    // document's default family in its place.
    const QString family = qs(a.fontFamily);
    if (!family.isEmpty())
        f.setFontFamilies(QStringList{family});
    else
        f.setProperty(fp::NoFontFamily, true);
    if (!a.fontName.empty()) {
        f.setProperty(fp::PostScriptName, qs(a.fontName));
        f.setProperty(fp::PostScriptFace, faceKey(family, a.bold, a.italic));
    }
    // A size of 0 or less cannot be given to Qt, so the text shows at the document's size and the
    // number is kept to be read back.
    if (a.fontSize > 0)
        f.setFontPointSize(a.fontSize);
    else
        f.setProperty(fp::FontSize, a.fontSize);
    f.setFontWeight(a.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(a.italic);
    f.setUnderlineStyle(a.underline == UnderlineStyle::None ? QTextCharFormat::NoUnderline
                                                            : QTextCharFormat::SingleUnderline);
    // Double, thick and other styles show as a single line, with the model's number beside it;
    // none and single need no number.
    if (a.underline != UnderlineStyle::None && a.underline != UnderlineStyle::Single)
        f.setProperty(fp::UnderlineStyle, static_cast<int>(a.underline));
    f.setFontStrikeOut(a.strikethrough);
    if (a.hidden) f.setProperty(fp::Hidden, true);
    if (a.foreground) {
        f.setForeground(QBrush(displayColor(*a.foreground)));
        f.setProperty(fp::Foreground, colorVariant(*a.foreground));
    }
    if (a.background) {
        f.setBackground(QBrush(displayColor(*a.background)));
        f.setProperty(fp::Background, colorVariant(*a.background));
    }
    if (a.underlineColor) {
        f.setUnderlineColor(displayColor(*a.underlineColor));
        f.setProperty(fp::UnderlineColor, colorVariant(*a.underlineColor));
    }
    if (a.strikethroughColor) f.setProperty(fp::StrikethroughColor, colorVariant(*a.strikethroughColor));
    // One step up or down is told by the alignment alone. Only a value beyond that, such as 2, is
    // stored as a number.
    if (a.superscript != 0) {
        f.setVerticalAlignment(a.superscript > 0 ? QTextCharFormat::AlignSuperScript
                                                 : QTextCharFormat::AlignSubScript);
        if (a.superscript > 1 || a.superscript < -1) f.setProperty(fp::Superscript, a.superscript);
    }
    if (a.baselineOffset != 0) {
        f.setBaselineOffset(baselinePercent(a.baselineOffset, a.fontSize));
        f.setProperty(fp::BaselineOffset, a.baselineOffset);
    }
    if (!a.link.empty()) {
        f.setAnchor(true);
        f.setAnchorHref(qs(a.link));
        if (!a.linkTitle.empty()) f.setToolTip(qs(a.linkTitle));
        // Links show in the link colour, underlined, unless the text says otherwise; readers
        // take the decoration off again.
        if (!a.foreground) {
            // The colour used is stored with the format, so a later change of the palette does not
            // turn an old link's decoration into a colour of the text.
            f.setForeground(QBrush(linkColor()));
            f.setProperty(fp::LinkDecorationColor, linkColor());
        }
        if (a.underline == UnderlineStyle::None) {
            f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            f.setProperty(fp::LinkDecorationUnderline, true);
        }
    }
    return f;
}

CharAttributes charAttributesFromFormat(const QTextCharFormat& f, const QTextDocument& doc) {
    CharAttributes a;
    const QFont defaultFont = doc.defaultFont();
    QString family;
    const QStringList families = f.fontFamilies().toStringList();
    // A family named in the format goes first. Without one, the mark for no family leaves it
    // empty, and otherwise the document's default font supplies it.
    if (!families.isEmpty() && !families.first().isEmpty())
        family = families.first();
    else if (!f.boolProperty(fp::NoFontFamily))
        family = defaultFont.family();
    a.fontFamily = family.toStdString();

    // In order of weight: a size set through Qt beats the stored number, which is 0 or less and
    // stays behind when a size is chosen later. Pixel sizes are turned into points, and the
    // document's font comes last.
    if (f.hasProperty(QTextFormat::FontPointSize))
        a.fontSize = f.fontPointSize();
    else if (f.hasProperty(fp::FontSize))
        a.fontSize = f.doubleProperty(fp::FontSize);
    else if (f.hasProperty(QTextFormat::FontPixelSize))
        a.fontSize = toPt(f.intProperty(QTextFormat::FontPixelSize));
    else if (defaultFont.pointSizeF() > 0)
        a.fontSize = defaultFont.pointSizeF();
    if (f.hasProperty(QTextFormat::FontSizeAdjustment) && !f.hasProperty(QTextFormat::FontPointSize) &&
        !f.hasProperty(QTextFormat::FontPixelSize)) {
        // Relative sizes of imported HTML (headings, <small>), scaled as Qt's layout scales them.
        static constexpr double kScale[] = {0.7, 0.8, 1.0, 1.2, 1.5, 2, 2.4};
        // The adjustment counts from -2, so 2 is added to index the table: +1 on 12 points takes
        // 1.2 and gives 14.4, -1 takes 0.8 and gives 9.6. Values outside the table use its ends.
        a.fontSize *= kScale[std::clamp(f.intProperty(QTextFormat::FontSizeAdjustment) + 2, 0, 6)];
    }

    // Semi-bold and heavier count as bold, since the model only knows bold or not.
    a.bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::DemiBold : defaultFont.bold();
    a.italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : defaultFont.italic();
    // The stored name holds for the face it was given with. If the text was made bold since, the
    // keys differ and the name is looked up anew from family, size and style.
    if (f.hasProperty(fp::PostScriptName) &&
        f.stringProperty(fp::PostScriptFace) == faceKey(family, a.bold, a.italic)) {
        a.fontName = f.stringProperty(fp::PostScriptName).toStdString();
    } else if (!family.isEmpty()) {
        a.fontName =
            charAttributesForFont(FontDescription{a.fontFamily, a.fontSize, a.bold, a.italic}).fontName;
    }

    QTextCharFormat::UnderlineStyle underline = QTextCharFormat::NoUnderline;
    // Two properties can tell of an underline; the style decides where it is present, and the
    // older yes-or-no one is asked otherwise.
    if (f.hasProperty(QTextFormat::TextUnderlineStyle))
        underline = f.underlineStyle();
    else if (f.boolProperty(QTextFormat::FontUnderline))
        underline = QTextCharFormat::SingleUnderline;
    // A spelling mark is not an underline of the text, and a link's own underline is taken off
    // again here. Any style other than a single line reads as single, as does a stored number out
    // of range.
    if (underline == QTextCharFormat::NoUnderline || underline == QTextCharFormat::SpellCheckUnderline) {
        a.underline = UnderlineStyle::None;
    } else if (underline == QTextCharFormat::SingleUnderline && f.boolProperty(fp::LinkDecorationUnderline)) {
        a.underline = UnderlineStyle::None;
    } else if (underline == QTextCharFormat::SingleUnderline && f.hasProperty(fp::UnderlineStyle)) {
        const int stored = f.intProperty(fp::UnderlineStyle);
        a.underline = stored >= 0 && stored <= static_cast<int>(UnderlineStyle::Word)
                          ? static_cast<UnderlineStyle>(stored)
                          : UnderlineStyle::Single;
    } else {
        a.underline = UnderlineStyle::Single;
    }
    a.strikethrough = f.fontStrikeOut();
    a.hidden = f.boolProperty(fp::Hidden);

    const QColor foreground = shownColor(f, QTextFormat::ForegroundBrush);
    const QColor decoration = f.property(fp::LinkDecorationColor).value<QColor>();
    // Recognised by colour: while the text still shows the decoration's colour it has none of its
    // own. Once it is recoloured the two differ and the new colour is read.
    if (!(decoration.isValid() && foreground == decoration))
        a.foreground = readColor(foreground, f, fp::Foreground);
    a.background = readColor(shownColor(f, QTextFormat::BackgroundBrush), f, fp::Background);
    a.underlineColor = readColor(shownColor(f, QTextFormat::TextUnderlineColor), f, fp::UnderlineColor);
    a.strikethroughColor = colorFromVariant(f.property(fp::StrikethroughColor));

    const int sign = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
                     : f.verticalAlignment() == QTextCharFormat::AlignSubScript ? -1
                                                                                : 0;
    const int stored = f.intProperty(fp::Superscript);
    // The stored number counts only if it points the same way as what Qt shows. 2 with superscript
    // gives 2, 2 with subscript gives -2 in the test and so reads as -1, and plain text reads as
    // 0.
    a.superscript = sign != 0 && stored * sign > 1 ? stored : sign;

    const double percent = f.baselineOffset();
    const double exactOffset = f.doubleProperty(fp::BaselineOffset);
    // 3 points at size 12 were written as 25 percent. At the same size the exact 3 comes back; if
    // the size has become 24, the stored 3 would be 12.5 percent, so the offset is read from Qt as
    // 25 * 24 / 100 = 6.
    if (baselinePercent(exactOffset, a.fontSize) == percent)
        a.baselineOffset = exactOffset;
    else
        a.baselineOffset = percent * a.fontSize / 100;

    if (f.isAnchor()) {
        a.link = f.anchorHref().toStdString();
        a.linkTitle = f.toolTip().toStdString();
    }
    return a;
}

// Replaces the whole contents. Switching undo off discards the history, so that undo cannot lead
// back into the text shown before, and the former setting is restored at the end.
void fillDocument(QTextDocument& doc, const AttributedText& text) {
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    DocumentWriter(cursor, true).write(text, true);
    cursor.endEditBlock();
    doc.setUndoRedoEnabled(undo);
    // Last, because writing marks the document as modified, and filling it is no edit by the user.
    doc.setModified(false);
}

// One edit block around removal and insertion makes them a single undo step.
void insertAttributedText(QTextCursor& cursor, const AttributedText& text) {
    cursor.beginEditBlock();
    // The selection goes first: whether the cursor is at a paragraph's start is asked below and
    // depends on what is left. "word" pasted there takes the paragraph's style, while "word" with
    // a line break after it brings its own.
    if (cursor.hasSelection()) cursor.removeSelectedText();
    // A pasted paragraph that is complete brings its own paragraph style; a part of one takes
    // the style of the paragraph it lands in.
    const bool completeFirst =
        cursor.atBlockStart() && std::any_of(text.text().begin(), text.text().end(), isParagraphSeparator);
    DocumentWriter(cursor, false).write(text, completeFirst);
    cursor.endEditBlock();
}

AttributedText attributedTextFromDocument(const QTextDocument& doc) {
    // Qt counts the last block's separator as a character, though it is not part of the text. An
    // empty document counts 1, which makes the range 0 to 0.
    return DocumentReader(doc, 0, doc.characterCount() - 1).read();
}

AttributedText attributedTextFromDocumentRange(const QTextDocument& doc, int from, int to) {
    // Positions outside the text are drawn in to its ends; a range that turns out empty or
    // reversed gives an empty text.
    from = std::max(0, from);
    to = std::min(to, doc.characterCount() - 1);
    return DocumentReader(doc, from, to).read();
}

AttributedText attributedTextFromCursor(const QTextCursor& cursor) {
    if (!cursor.hasSelection() || !cursor.document()) return {};
    return attributedTextFromDocumentRange(*cursor.document(), cursor.selectionStart(),
                                           cursor.selectionEnd());
}

}  // namespace quillet::gui
