// Opens arbitrary bytes as a document; whatever opens must save, and the saved bytes must open.

#include <cstdint>
#include <cstdlib>

#include "core/platform/Alert.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Workspace.h"
#include "core/storage/Document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillet;
    HeadlessMainQueue queue;
    HeadlessAlertPresenter alerts;
    alerts.defaultAnswer = kAlertSecondButtonReturn;
    HeadlessWorkspace workspace;
    DocumentContext context{queue, alerts, workspace, [] { return Date{700000000.0}; }};

    Document doc(context);
    if (!doc.readFromData({data, size}).ok()) return 0;
    Bytes saved = doc.dataOfType();
    Document again(context);
    if (!again.readFromData(saved).ok()) std::abort();
    if (again.myArray.size() != doc.myArray.size() ||
        again.myCategoryArray.size() != doc.myCategoryArray.size()) {
        std::abort();
    }
    return 0;
}
