/*
 * Builds a DocumentSession around headless services so that tests can run document commands
 * without a user interface and then read what happened. SetUp creates the session first and hands
 * it the editor, panels, pasteboard, fonts and defaults afterwards, so a derived fixture has to
 * call it before touching `doc`. Tests add notes through the same commands the application uses,
 * drain the queue, and compare the records with what the services recorded.
 */
#pragma once

// A document with headless services, a controllable clock and a check of the category
// invariant: a category's `records` lists exactly its notes, once each, and its count matches.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/model/DocumentSession.h"
#include "core/model/NoteEditor.h"
#include "core/platform/Alert.h"
#include "core/platform/Fonts.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Panels.h"
#include "core/platform/Pasteboard.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/Workspace.h"
#include "core/storage/Records.h"
#include "core/text/Body.h"
#include "core/text/RtfWriter.h"

namespace quillet::testing {

class DocumentWithServices : public ::testing::Test {
  protected:
    void SetUp() override {
        doc = std::make_unique<DocumentSession>(DocumentContext{queue, alerts, workspace, [this] {
                                                                    // The clock moves one second before each reading, so
                                                                    // the first date handed out is 1001 and no two
                                                                    // readings are equal.
                                                                    clock += 1;
                                                                    return Date{clock};
                                                                }});
        doc->setNoteEditor(&editor);
        doc->setPanels(&panels);
        doc->setPasteboard(&board);
        doc->setFontManager(&fonts);
        doc->setUserDefaults(&defaults);
    }

    FilteringArrayController& notes() { return doc->noteList; }
    UndoManager& undo() { return *doc->undoManager(); }

    RecordPtr category(const std::string& name) { return doc->categoryList.addWithName(name); }

    // A note as the commands make it, already in the document (queue drained).
    RecordPtr addNote(const std::string& title, const std::string& text = "",
                      const RecordPtr& cat = nullptr) {
        if (cat) notes().setSelectionIndexes({});
        // Empty text leaves the body null, so such a note is created without a body instead of
        // with an empty RTFD.
        std::shared_ptr<const Bytes> body;
        if (!text.empty()) body = std::make_shared<const Bytes>(rtfdOf(text));
        doc->noteCommands().addNewNoteWithTitleAtIndex(body, title, -1);
        queue.drain();
        // Relies on the command appending to the document's own array, which is independent of the
        // sort order shown in the list.
        RecordPtr note = doc->document().notes.back();
        if (cat) notes().assignCategoryToRecord(cat, note);
        return note;
    }

    static Bytes rtfdOf(const std::string& utf8) {
        return writeFlattenedRtfd(AttributedText(fromUtf8(utf8), defaultCharAttributes()));
    }

    void select(const RecordArray& records) { notes().setSelectedObjects(records); }

    // Every category of the list: its members are exactly the document's notes filed under it.
    void expectCategoriesConsistent() {
        for (const auto& cat : doc->document().categories) {
            std::size_t expected = 0;
            for (const auto& note : doc->document().notes) {
                if (note->get(key::categoryPtr).asRecord() == cat) ++expected;
            }
            ListPtr members = cat->get(key::records).asList();
            // A missing list counts as zero members, which is right for a category no note points
            // to.
            const std::size_t listed = members ? members->items.size() : 0;
            EXPECT_EQ(listed, expected)
                << "members of " << cat->stringForKey(key::cat_category).value_or("?");
            EXPECT_EQ(cat->intForKey(key::cat_howManyUsingThis), static_cast<std::int64_t>(expected));
            if (!members) continue;
            for (const auto& v : members->items) {
                RecordPtr note = v.asRecord();
                // A failed ASSERT leaves this helper only; the calling test carries on.
                ASSERT_TRUE(note);
                EXPECT_EQ(note->get(key::categoryPtr).asRecord(), cat);
                EXPECT_NE(std::find(doc->document().notes.begin(), doc->document().notes.end(), note),
                          doc->document().notes.end());
            }
        }
    }

    HeadlessMainQueue queue;
    HeadlessAlertPresenter alerts;
    HeadlessWorkspace workspace;
    HeadlessPanelPresenter panels;
    HeadlessPasteboard board;
    HeadlessFontManager fonts{{"Helvetica", "Lucida Grande", "Courier"}};
    UserDefaults defaults;
    HeadlessNoteEditor editor;
    double clock = 1000;
    // Declared last and so destroyed first, while the services it refers to and the clock its
    // callback reads still exist.
    std::unique_ptr<DocumentSession> doc;
};

}  // namespace quillet::testing
