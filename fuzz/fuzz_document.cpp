// Opens arbitrary bytes as a document; whatever opens must save, and the saved bytes must open.

#include <cstdint>
#include <cstdlib>

#include "core/model/DocumentSession.h"
#include "core/platform/Alert.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Workspace.h"

// Reads the input into a document and stops quietly if it is refused. Otherwise it encodes the
// document and reads the result into a second session. It aborts if that fails or if the number of
// notes or categories differs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillet;
    HeadlessMainQueue queue;
    HeadlessAlertPresenter alerts;
    alerts.defaultAnswer = AlertAnswer::Second;
    HeadlessWorkspace workspace;
    // A fixed clock keeps the current time out of the result, so a failing input can be replayed.
    DocumentContext context{queue, alerts, workspace, [] { return Date{700000000.0}; }};

    DocumentSession doc(context);
    if (!doc.document().readFromData({data, size}).ok()) return 0;
    Bytes saved = doc.document().dataOfType();
    DocumentSession again(context);
    if (!again.document().readFromData(saved).ok()) std::abort();
    if (again.document().notes.size() != doc.document().notes.size() ||
        again.document().categories.size() != doc.document().categories.size()) {
        std::abort();
    }
    return 0;
}
