/*
 * Tests a pasteboard that keeps its contents on the system clipboard, and a separate one for find
 * text. Type names are mapped to MIME types on the way out and back on the way in, and the tests
 * look at both ends: through the pasteboard and directly at Qt's clipboard. A change count and an
 * ownership check tell the pasteboard's own writes from another program's copy. The clipboard is
 * shared by the whole process, so each test first puts there what it needs.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "gui/platform/ClipboardPasteboard.h"
#include "gui/platform/DesktopServices.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

QByteArray bytesOf(const Bytes& b) {
    // The size is passed explicitly because the data may contain zero bytes, at which a plain C
    // string would end.
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// The reference belongs to the clipboard and lasts only until its contents change, so callers
// fetch it anew after each write.
const QMimeData& clipboardData() {
    return *QGuiApplication::clipboard()->mimeData();
}

}  // namespace

TEST(ClipboardPasteboardTypes, MapToMimeTypesAndBack) {
    // Types without a MIME name of their own are carried behind a fixed prefix, and the way back
    // strips it: org.example.notes becomes application/x-quillet-org.example.notes and returns
    // unchanged.
    const std::pair<std::string, const char*> cases[] = {
        {std::string(kPasteboardTypeString), "text/plain"},
        {std::string(kPasteboardTypeRTF), "text/rtf"},
        {std::string(kPasteboardTypeRTFD), "application/x-quillet-rtfd"},
        {std::string(kPasteboardTypeTextFinderOptions),
         "application/x-quillet-com.apple.cocoa.pasteboard.find-panel-search-options"},
        {"org.example.notes", "application/x-quillet-org.example.notes"},
    };
    for (const auto& [type, mime] : cases) {
        EXPECT_EQ(mimeTypeForPasteboardType(type), QLatin1String(mime));
        EXPECT_EQ(pasteboardTypeForMimeType(QLatin1String(mime)), type);
    }
    // The way back accepts more than the way out produces: a second name for RTF, and text with a
    // charset parameter. A bare prefix, or a MIME type with no counterpart, gives an empty name.
    EXPECT_EQ(pasteboardTypeForMimeType(QStringLiteral("application/rtf")), kPasteboardTypeRTF);
    EXPECT_EQ(pasteboardTypeForMimeType(QStringLiteral("text/plain;charset=utf-8")), kPasteboardTypeString);
    EXPECT_EQ(pasteboardTypeForMimeType(QStringLiteral("application/x-quillet-")), "");
    EXPECT_EQ(pasteboardTypeForMimeType(QStringLiteral("application/octet-stream")), "");
}

TEST(ClipboardPasteboard, EachTypeRoundTripsThroughTheClipboard) {
    // The text holds a two-byte UTF-8 letter (C3 A9) and a line break. The binary samples contain
    // zeros and 0xFF, which would be cut short or altered if they were ever handled as text.
    const std::pair<std::string, Bytes> cases[] = {
        {std::string(kPasteboardTypeString), Bytes{'c', 'a', 'f', 0xC3, 0xA9, '\n', 'x'}},
        {std::string(kPasteboardTypeRTF), Bytes{'{', '\\', 'r', 't', 'f', '1', ' ', 'x', '}'}},
        {std::string(kPasteboardTypeRTFD), Bytes{'r', 't', 'f', 'd', 0, 0, 0, 3, 0xFF, 0}},
        {"org.example.notes", Bytes{1, 2, 0, 3}},
    };
    for (const auto& [type, data] : cases) {
        ClipboardPasteboard writer;
        writer.declareTypes({type});
        ASSERT_TRUE(writer.setData(type, data));
        EXPECT_EQ(writer.dataForType(type), data) << type;
        EXPECT_TRUE(clipboardData().hasFormat(mimeTypeForPasteboardType(type))) << type;
        if (type == kPasteboardTypeString) {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(bytesOf(data)));
        } else {
            EXPECT_EQ(clipboardData().data(mimeTypeForPasteboardType(type)), bytesOf(data)) << type;
        }

        // Another pasteboard reads what the clipboard holds, not what the writer remembers.
        ClipboardPasteboard reader;
        // Ownership belongs to the object that wrote, not to the process, so a second pasteboard
        // in the same program does not have it.
        EXPECT_FALSE(reader.ownsClipboard());
        EXPECT_EQ(reader.types(), std::vector<std::string>{type});
        EXPECT_EQ(reader.dataForType(type), data) << type;
    }
}

TEST(ClipboardPasteboard, DeclaringEmptiesAndDataFollowsTheTypes) {
    ClipboardPasteboard pb;
    pb.declareTypes({std::string(kPasteboardTypeString)});
    pb.setString(kPasteboardTypeString, "old");
    const auto before = pb.changeCount();
    // Declaring starts a new generation: it raises the count, drops the old data and lists the new
    // types in the order given, before any of them has data.
    const auto after =
        pb.declareTypes({std::string(kPasteboardTypeRTFD), std::string(kPasteboardTypeString)});
    EXPECT_GT(after, before);
    EXPECT_EQ(pb.changeCount(), after);
    EXPECT_EQ(pb.types(), (std::vector<std::string>{std::string(kPasteboardTypeRTFD),
                                                    std::string(kPasteboardTypeString)}));
    EXPECT_EQ(pb.stringForType(kPasteboardTypeString), std::nullopt) << "declared but not yet provided";
    EXPECT_FALSE(clipboardData().hasText()) << "the old text left the clipboard";

    pb.setData(kPasteboardTypeRTFD, Bytes{7});
    pb.setString(kPasteboardTypeString, "new");
    pb.setString("org.example.extra", "added without declaring");
    // Two declared types plus the one that was written without being declared.
    EXPECT_EQ(pb.types().size(), 3u);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("new"));
    EXPECT_EQ(clipboardData().data(mimeTypeForPasteboardType(kPasteboardTypeRTFD)), QByteArray(1, 7))
        << "every type put so far is still there";
    // An empty type name is refused.
    EXPECT_FALSE(pb.setData("", Bytes{1}));

    EXPECT_GT(pb.clearContents(), after);
    EXPECT_TRUE(pb.types().empty());
    EXPECT_TRUE(clipboardData().formats().isEmpty());
}

TEST(ClipboardPasteboard, AnotherProgramsCopyCountsAsAChangeAndIsRead) {
    ClipboardPasteboard pb;
    pb.declareTypes({std::string(kPasteboardTypeRTF)});
    pb.setData(kPasteboardTypeRTF, Bytes{'{', '}'});
    const auto mine = pb.changeCount();

    auto* foreign = new QMimeData;
    foreign->setText(QStringLiteral("from elsewhere"));
    foreign->setData(QStringLiteral("application/rtf"), QByteArray("{\\rtf1 y}"));
    foreign->setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
    // The clipboard takes ownership of the object, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(foreign);

    // Three formats set in a single call count as one change.
    EXPECT_EQ(pb.changeCount(), mine + 1);
    EXPECT_FALSE(pb.ownsClipboard());
    EXPECT_TRUE(pb.hasType(kPasteboardTypeString));
    EXPECT_TRUE(pb.hasType(kPasteboardTypeRTF)) << "RTF under its other MIME name";
    EXPECT_TRUE(pb.hasType("public.png"));
    EXPECT_EQ(pb.stringForType(kPasteboardTypeString), "from elsewhere");
    EXPECT_EQ(pb.stringForType(kPasteboardTypeRTF), "{\\rtf1 y}");
    EXPECT_EQ(pb.dataForType(kPasteboardTypeRTFD), std::nullopt);

    // Writing again takes the clipboard back with only the new data.
    pb.setString(kPasteboardTypeString, "mine again");
    EXPECT_TRUE(pb.ownsClipboard());
    EXPECT_EQ(pb.types(), std::vector<std::string>{std::string(kPasteboardTypeString)});
    EXPECT_EQ(pb.changeCount(), mine + 1) << "our own writes after a declaration change nothing";
}

TEST(ClipboardPasteboard, FindTextIsSharedByTheApplicationAndKeptOffTheClipboard) {
    // Put there first so that the check after the find text is written can show that the clipboard
    // was left alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("copied text"));
    {
        DesktopServices platform;
        platform.installShared();
        Pasteboard& fromOneWindow = Pasteboard::find();
        // After installShared the global accessors return the platform's own boards. The tests
        // compare addresses, since equal contents would not prove that they are the same object.
        EXPECT_EQ(&fromOneWindow, platform.findPasteboard.get());
        EXPECT_EQ(&Pasteboard::general(), platform.generalPasteboard.get());

        writeFindPasteboard(fromOneWindow, {"needle", true, TextFinderMatchingType::StartsWith});
        auto read = readFindPasteboard(Pasteboard::find());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text, "needle");
        EXPECT_TRUE(read->caseInsensitive);
        EXPECT_EQ(read->matchingType, TextFinderMatchingType::StartsWith);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied text"));
    }
    EXPECT_NE(dynamic_cast<HeadlessPasteboard*>(&Pasteboard::find()), nullptr)
        << "the platform puts the process's boards back when it goes";
    // The search text went with the platform's board and did not carry over to the one now in
    // place.
    EXPECT_EQ(readFindPasteboard(Pasteboard::find()), std::nullopt);
}
