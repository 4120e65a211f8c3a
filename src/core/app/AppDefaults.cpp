/*
 * Builds the table of preference values that apply until the user chooses otherwise. Each call
 * makes a new record, which the application's initialize step registers as defaults and also sets
 * as initial values. A key's value kind matters as well as its value: flags are booleans, sizes
 * and tags integers.
 */
#include "core/app/AppDefaults.h"

namespace quillet {

RecordPtr registeredDefaults() {
    auto d = Record::make();
    d->set(prefs::kNotifyUpdate, Value::boolean(false));  // no network without the user's consent
    d->set(prefs::kLastVersionUsedToUpdatePref, Value::integer(0));
    // 0 is kStartupNewDocument, so while this default stands applicationShouldOpenUntitledFile
    // returns true.
    d->set(prefs::kStartupActionTag, Value::integer(0));
    d->set(prefs::kStartupSelectedDoc, Value::string(""));
    d->set(prefs::kTableFontFamily, Value::string("Lucida Grande"));
    d->set(prefs::kTableFontSize, Value::integer(12));
    d->set(prefs::kTableFontBold, Value::boolean(false));
    d->set(prefs::kTableFontItalic, Value::boolean(false));
    d->set(prefs::kStartWithRuler, Value::boolean(false));
    d->set(prefs::kStartWithSpelling, Value::boolean(true));
    // The same font as the table's, but under keys of its own, so changing one leaves the other
    // alone.
    d->set(prefs::kNewNoteFontFamily, Value::string("Lucida Grande"));
    d->set(prefs::kNewNoteFontSize, Value::integer(12));
    d->set(prefs::kNewNoteFontBold, Value::boolean(false));
    d->set(prefs::kNewNoteFontItalic, Value::boolean(false));
    d->set(prefs::kTableSortCompare, Value::integer(2));
    return d;
}

}  // namespace quillet
