// The note table's model follows the note list row by row: narrowing and widening move the
// rows the view holds on to (selection, current row) without a reset, and a rebuilt list keeps
// them on their records.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <functional>
#include <string>

#include "core/model/ArrayController.h"
#include "core/storage/Records.h"
#include "gui/window/NoteTableModel.h"
#include "gui/window/NoteTableView.h"

namespace quillet::gui {
namespace {

// One change of filter: the notes that pass before are in the table first, then those that pass
// after. rowByRow picks which of two signal patterns the model has to answer with.
struct Case {
    const char* name;
    std::function<bool(int)> before;  // which of the 100 notes pass first
    std::function<bool(int)> after;   // and then
    bool rowByRow;                    // followed by removals/insertions, not one layout change
};

TEST(NoteTableModel, FollowsNarrowingAndWideningRowByRowOrInOneLayoutChange) {
    // What decides the expected pattern is how many separate runs of rows come or go. Taking out
    // notes 40 to 59 is one run and bringing back 50 to 99 is one run, so both go row by row.
    // Keeping the even numbers takes out 50 runs of one row each, which has to arrive as a single
    // layout change.
    const Case cases[] = {
        {"narrowed, two runs", [](int) { return true; }, [](int i) { return i < 40 || i >= 60; }, true},
        {"narrowed, many runs", [](int) { return true; }, [](int i) { return i % 2 == 0; }, false},
        {"widened, one run", [](int i) { return i < 50; }, [](int) { return true; }, true},
        {"widened, many runs", [](int i) { return i % 3 == 0; }, [](int) { return true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordArray notes;
        for (int i = 0; i < 100; ++i) {
            auto n = Record::make();
            n->set(key::name, Value::string("n" + std::to_string(i)));
            n->set("i", Value::integer(i));
            notes.push_back(n);
        }
        ArrayController list(notes);
        // The filter is set before the model is built, so the model starts on the narrowed list
        // and the second filter is the only change it has to signal.
        list.setFilterPredicate(
            [&c](const Record& r) { return c.before(static_cast<int>(r.intForKey("i"))); });
        NoteTableModel model(list);
        // The tester listens to the model's signals and aborts the program at the first
        // inconsistency, so a wrong signal is caught even when the rows look right afterwards.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Hold on to every row, as a selection does.
        std::vector<QPersistentModelIndex> held;
        for (int r = 0; r < model.rowCount(); ++r)
            held.emplace_back(model.index(r, NoteTableModel::NameColumn));
        // The names are copied out now because an index whose row is removed turns invalid and can
        // no longer tell which note it held.
        std::vector<std::string> heldNames;
        for (const auto& h : held) heldNames.push_back(h.data().toString().toStdString());
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Read just before the change, so only layout changes caused by the second filter are
        // counted.
        const int layoutsBefore = model.layoutChanges();

        list.setFilterPredicate(
            [&c](const Record& r) { return c.after(static_cast<int>(r.intForKey("i"))); });

        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(model.layoutChanges() - layoutsBefore, c.rowByRow ? 0 : 1);
        ASSERT_EQ(model.rowCount(), static_cast<int>(list.arrangedObjects().size()));
        for (std::size_t k = 0; k < held.size(); ++k) {
            // The digits after the "n" are the note's number, so "n57" gives 57. With it the after
            // filter alone tells whether this held row had to survive.
            const int i = std::stoi(heldNames[k].substr(1));
            if (c.after(i)) {
                ASSERT_TRUE(held[k].isValid()) << heldNames[k];
                EXPECT_EQ(held[k].data().toString().toStdString(), heldNames[k]);
            } else {
                EXPECT_FALSE(held[k].isValid()) << heldNames[k];
            }
        }
    }
}

TEST(NoteTableModel, ARebuiltListKeepsHeldRowsOnTheirRecords) {
    RecordArray notes;
    for (const char* t : {"cherry", "apple", "banana", "date"}) {
        auto n = Record::make();
        n->set(key::name, Value::string(t));
        notes.push_back(n);
    }
    ArrayController list(notes);
    NoteTableModel model(list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Unsorted, the rows follow the notes: cherry, apple, banana, date. Sorting gives apple,
    // banana, cherry, date, so the held banana goes from row 2 to row 1 while date is at row 3
    // both times.
    QPersistentModelIndex banana = model.index(2, NoteTableModel::NameColumn);
    // Held in a different column, so the test also fails if the remapping keeps the row but loses
    // the column.
    QPersistentModelIndex dateLock = model.index(3, NoteTableModel::EditableColumn);
    list.setSortDescriptors({SortDescriptor{"name", true, TextComparison::Plain}});
    EXPECT_EQ(model.index(0, NoteTableModel::NameColumn).data().toString(), "apple");
    ASSERT_TRUE(banana.isValid());
    EXPECT_EQ(banana.row(), 1);
    EXPECT_EQ(banana.data().toString(), "banana");
    EXPECT_EQ(dateLock.row(), 3);
    EXPECT_EQ(dateLock.column(), NoteTableModel::EditableColumn);
}

// A note renamed in a list ordered by title moves to its new row in one step: the views hear one
// row moved (no reset, no layout change), and rows held on to stay on their notes.
TEST(NoteTableModel, ARenameMovesOneRow) {
    struct Rename {
        const char* what;
        const char* renamed;
        const char* to;
        // toRow is the row in the finished list. Qt's rowsMoved counts its destination before the
        // row is taken out, so a move from 1 to 3 is signalled with destination 4; the checks
        // below take only the source row from the signal.
        int from, toRow;
    };
    // Sorted, the list starts as apple, banana, cherry, date, fig. Renaming banana to dates gives
    // apple, cherry, date, dates, fig, which puts the note at row 3.
    const Rename cases[] = {
        {"down", "banana", "dates", 1, 3},
        {"up", "fig", "aardvark", 4, 0},
        {"to the end", "apple", "zucchini", 0, 4},
    };
    for (const Rename& c : cases) {
        SCOPED_TRACE(c.what);
        RecordArray notes;
        for (const char* t : {"fig", "cherry", "apple", "banana", "date"}) {
            auto n = Record::make();
            n->set(key::name, Value::string(t));
            notes.push_back(n);
        }
        ArrayController list(notes);
        list.setSortDescriptors({SortDescriptor{"name", true, TextComparison::Plain}});
        NoteTableModel model(list);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        std::vector<QPersistentModelIndex> held;
        for (int r = 0; r < model.rowCount(); ++r)
            held.emplace_back(model.index(r, NoteTableModel::NameColumn));
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        const int layoutsBefore = model.layoutChanges();

        for (const auto& n : notes)
            if (n->stringForKey(key::name) == c.renamed) n->set(key::name, Value::string(c.to));
        // The spies cover the rename and this sorting together, and exactly one move may come out
        // of both.
        list.rearrangeObjects();

        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(model.layoutChanges(), layoutsBefore);
        ASSERT_EQ(moves.count(), 1);
        // Argument 1 of rowsMoved is the first source row.
        EXPECT_EQ(moves[0][1].toInt(), c.from);
        EXPECT_EQ(held[static_cast<std::size_t>(c.from)].row(), c.toRow);
        EXPECT_EQ(held[static_cast<std::size_t>(c.from)].data().toString(), c.to);
        // Checks the rows the move shifted as well: the table has to agree with the list from top
        // to bottom, not just at the renamed note.
        for (int r = 0; r < model.rowCount(); ++r)
            EXPECT_EQ(model.index(r, NoteTableModel::NameColumn).data().toString().toStdString(),
                      *list.arrangedObjects()[static_cast<std::size_t>(r)]->stringForKey(key::name));
    }
}

// Rows that come in above the view or go from it (a search filling in as the notes' texts are
// made, a filter taken back) leave the note at the top of the view where it is.
TEST(NoteTableView, KeepsTheTopRowWhereItIs) {
    RecordArray notes;
    for (int i = 0; i < 300; ++i) {
        auto n = Record::make();
        n->set(key::name, Value::string("n" + std::to_string(i)));
        n->set("i", Value::integer(i));
        notes.push_back(n);
    }
    struct Step {
        const char* what;
        std::function<bool(int)> shown;
    };
    // Note 161 starts at row 144, because 17 multiples of ten are hidden above it. The steps then
    // put it at rows 146, 107, 161 and 61, so a view that merely kept its scroll offset would show
    // another note at the top.
    const Step steps[] = {
        {"two rows above", [](int i) { return i % 10 != 0 || i == 50 || i == 60; }},
        {"another list (rebuilt)", [](int i) { return i % 3 != 1 || i == 161; }},
        {"every row back (one layout change)", [](int) { return true; }},
        {"rows above gone", [](int i) { return i >= 100; }},
    };
    std::function<bool(int)> shown = [](int i) { return i % 10 != 0; };
    ArrayController list(notes);
    // The predicate holds a reference to shown, so assigning a new function and calling
    // rearrangeObjects() is enough to change the filter. For that reason shown has to outlive the
    // list.
    list.setFilterPredicate([&shown](const Record& r) { return shown(static_cast<int>(r.intForKey("i"))); });
    NoteTableModel model(list);
    NoteTableView view;
    view.setModel(&model);
    view.resize(300, 300);
    view.show();
    const int top = 161;  // shown in every step
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.index(r, NoteTableModel::NameColumn).data().toString() == "n161")
            view.scrollTo(model.index(r, 0), QAbstractItemView::PositionAtTop);
    }
    // A precondition for the steps: unless note 161 really is at the top now, the comparisons
    // below mean nothing.
    ASSERT_EQ(model.index(view.rowAt(0), NoteTableModel::NameColumn).data().toString(),
              "n" + QString::number(top));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        shown = step.shown;
        list.rearrangeObjects();
        EXPECT_EQ(model.index(view.rowAt(0), NoteTableModel::NameColumn).data().toString(),
                  "n" + QString::number(top));
    }
}

}  // namespace
}  // namespace quillet::gui
