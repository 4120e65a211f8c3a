/*
 * Checks the application delegate's registered defaults, what it does at launch for each start-up
 * setting, its preferences window and the value transformers it registers. Everything outside the
 * delegate is a headless object that records calls, and the tests move the queue's clock by hand.
 * The start-up test follows the order of a launch: defaults registered, controller built, launch
 * about to finish, question about an untitled file, launch finished, then one second on the clock.
 */
#include <gtest/gtest.h>

#include "core/app/AppController.h"
#include "core/app/AppDefaults.h"
#include "core/app/DocumentController.h"
#include "core/app/ValueTransformers.h"
#include "core/platform/MainQueue.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/Window.h"

using namespace quillet;

namespace {

// The controller works on these very objects: a test reads its effects back from them. Declare a
// Launch before the controller, so that the controller is destroyed first and never outlives what
// it uses.
struct Launch {
    UserDefaults defaults;  // in memory
    HeadlessMainQueue queue;
    HeadlessDocumentController documents;
};

}  // namespace

TEST(AppDefaults, TheRegisteredTableExactly) {
    auto d = registeredDefaults();
    struct Row {
        const char* key;
        Value value;
    };
    const Row rows[] = {
        {"notifyUpdate", Value::boolean(false)},  // asked for, never assumed
        {"lastVersionUsedToUpdatePref", Value::integer(0)},
        {"StartupActionTag", Value::integer(0)},
        {"StartupSelectedDoc", Value::string("")},
        {"tableFontFamily", Value::string("Lucida Grande")},
        {"tableFontSize", Value::integer(12)},
        {"tableFontBold", Value::boolean(false)},
        {"tableFontItalic", Value::boolean(false)},
        {"StartWithRuler", Value::boolean(false)},
        {"StartWithSpelling", Value::boolean(true)},
        {"newNoteFontFamily", Value::string("Lucida Grande")},
        {"newNoteFontSize", Value::integer(12)},
        {"newNoteFontBold", Value::boolean(false)},
        {"newNoteFontItalic", Value::boolean(false)},
        {"tableSortCompare", Value::integer(2)},
    };
    // The loop below indexes the registered entries by row number, so a shorter table has to stop
    // the test here. Order counts too: entry i must be row i.
    ASSERT_EQ(d->size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(d->entries()[i].first, rows[i].key);
        // Compared apart from the value, so that boolean false and integer 0 are told apart
        // whatever the equality of values makes of them.
        EXPECT_EQ(d->entries()[i].second.kind(), rows[i].value.kind()) << rows[i].key;
        EXPECT_TRUE(d->entries()[i].second == rows[i].value) << rows[i].key;
    }

    UserDefaults store;
    AppController::initialize(store);
    EXPECT_TRUE(store.persistentDomain()->entries().empty()) << "registering writes nothing";
    EXPECT_EQ(store.integerForKey("tableSortCompare"), 2);
    EXPECT_EQ(store.initialValues()->size(), 15u);
    // This key and the next two have no registered value, so a read finds nothing at all, unlike
    // StartupSelectedDoc, which is registered as an empty string.
    EXPECT_EQ(store.stringForKey("StartupSelectedDocPath"), std::nullopt);
    EXPECT_EQ(store.dataForKey("StartupSelectedDocBookmark"), nullptr);
    EXPECT_EQ(store.dateForKey("lastCheckDateForUpdate"), std::nullopt);
}

TEST(AppController, StartupActionsTable) {
    struct Case {
        std::optional<std::int64_t> tag;  // none: a fresh user
        std::size_t openAtLaunch;
        bool untitledAtLaunch;
        int newDocs;
        // Dialogs counted once the queue has drained, before any time passes; the next field
        // counts those added when the second is up.
        int dialogsAtOnce;
        int dialogsLater;
    };
    const Case cases[] = {
        {std::nullopt, 0, true, 1, 0, 0},
        {0, 0, true, 1, 0, 0},
        {0, 1, true, 0, 0, 0},  // a document opened at launch: the timer does nothing
        // Whatever leaves nothing on screen ends in an untitled document: a cancelled dialog, a
        // start-up document that cannot be opened, an action this release does not know.
        {1, 0, false, 1, 0, 1},
        {1, 1, false, 0, 0, 0},
        {2, 0, false, 1, 1, 0},
        {2, 1, false, 0, 1, 0},  // the dialog anyway
        {3, 0, false, 1, 0, 0},
        {4, 0, false, 1, 0, 0},
        {-1, 0, false, 1, 0, 0},
        {4294967296LL, 0, true, 1, 0, 0},  // read as a 32-bit integer: 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag ? std::to_string(*c.tag) : "fresh");
        Launch l;
        AppController::initialize(l.defaults);
        // Without a tag the registered 0 answers, so the fresh user's row expects the same as the
        // row with a stored 0.
        if (c.tag) l.defaults.setInteger("StartupActionTag", *c.tag);
        AppController app(l.defaults, l.queue, l.documents);
        app.applicationWillFinishLaunching();
        EXPECT_EQ(app.applicationShouldOpenUntitledFile(), c.untitledAtLaunch);
        // Set between the two launch calls, as if a file had been opened meanwhile: the answer
        // above cannot depend on it, the timer's action does.
        l.documents.openDocuments = c.openAtLaunch;
        app.applicationDidFinishLaunching();
        l.queue.drain();
        EXPECT_EQ(l.documents.openDialogs, c.dialogsAtOnce);
        EXPECT_EQ(l.documents.newDocumentCalls, 0) << "nothing before the second has passed";
        // 0.99 and then 0.01 seconds pin the delay: nothing at 0.99, the action at 1.00.
        l.queue.advance(0.99);
        EXPECT_EQ(l.documents.newDocumentCalls, 0);
        l.queue.advance(0.01);
        EXPECT_EQ(l.documents.newDocumentCalls, c.newDocs);
        EXPECT_EQ(l.documents.openDialogs, c.dialogsAtOnce + c.dialogsLater);
        l.queue.advance(10);
        EXPECT_EQ(l.documents.newDocumentCalls, c.newDocs) << "one-shot";
        EXPECT_EQ(l.queue.pendingTimers(), 0u);
    }
}

TEST(AppController, DeferredActionsHonourDocumentIsOpening) {
    Launch l;
    AppController::initialize(l.defaults);
    AppController app(l.defaults, l.queue, l.documents);
    EXPECT_FALSE(app.documentIsOpening());
    app.setDocumentIsOpening(true);
    app.newDocIfNoDocOpened();
    app.openDialogIfNoDocOpened();
    EXPECT_EQ(l.documents.newDocumentCalls + l.documents.openDialogs, 0);
    app.setDocumentIsOpening(false);
    // The skipped calls are dropped, not kept for later: had the earlier dialog been replayed, the
    // count would be 2.
    app.openDialogIfNoDocOpened();
    EXPECT_EQ(l.documents.openDialogs, 1);
}

TEST(AppController, NamesAndTimersEndWithTheDelegate) {
    Launch l;
    AppController::initialize(l.defaults);
    {
        AppController app(l.defaults, l.queue, l.documents);
        EXPECT_EQ(app.appName(), "Quillet");
        EXPECT_EQ(app.releaseString(), "4.0");
        app.applicationDidFinishLaunching();
        EXPECT_EQ(l.queue.pendingTimers(), 1u);
    }
    // Well past the one second of the start-up timer. Left in the queue, it would fire for a
    // controller that no longer exists.
    l.queue.advance(2);
    EXPECT_EQ(l.documents.newDocumentCalls, 0) << "the timer went with its delegate";
}

TEST(AppController, OpenPreferencesCentresOnlyAHiddenWindow) {
    Launch l;
    AppController app(l.defaults, l.queue, l.documents);
    app.openPreferences();  // no window connected: nothing
    HeadlessWindow w;
    app.setPrefWindow(&w);
    app.openPreferences();
    EXPECT_EQ(w.centerCalls, 1);
    EXPECT_EQ(w.orderFrontCalls, 1);
    EXPECT_TRUE(w.isVisible());
    app.openPreferences();
    EXPECT_EQ(w.centerCalls, 1) << "a visible window is only brought to the front";
    EXPECT_EQ(w.orderFrontCalls, 2);
}

TEST(AppController, RegistersTheNamedTransformersInOrder) {
    // The names are kept by static functions for the whole process, and building a controller
    // registers them, so those left by earlier tests must go first.
    ValueTransformer::removeAllNamedTransformers();
    Launch l;
    AppController app(l.defaults, l.queue, l.documents);
    EXPECT_EQ(ValueTransformer::valueTransformerNames(),
              (std::vector<std::string>{"valueNot0", "valueIsOpSelDoc", "quilletHeightAmplifier", "moreThen1",
                                        "valueIs3", "b2p", "dictToNSColor"}));
    auto opSel = ValueTransformer::valueTransformerForName("valueIsOpSelDoc");
    EXPECT_EQ(opSel->transformedValue(Value::string("Open Selected Document")), Value::boolean(true));
    EXPECT_EQ(ValueTransformer::valueTransformerForName("quilletHeightAmplifier")
                  ->transformedValue(Value::integer(12)),
              Value::integer(18));
    EXPECT_EQ(ValueTransformer::valueTransformerForName("valueNot0")->transformedValue(Value()), Value());
}
