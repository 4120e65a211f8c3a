// Reading and writing a large document: 10,000 notes with bodies of about 1 KB, 40 categories.

#include <benchmark/benchmark.h>

#include "platform/Alert.h"
#include "platform/MainQueue.h"
#include "platform/Workspace.h"
#include "storage/Document.h"

namespace {

using namespace quillet;

struct Services {
    HeadlessMainQueue queue;
    HeadlessAlertPresenter alerts;
    HeadlessWorkspace workspace;
    DocumentContext context() { return DocumentContext{queue, alerts, workspace, nullptr}; }
};

Bytes body(int i) {
    std::string s =
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2761\n{\\fonttbl\\f0\\fswiss\\fcharset0 "
        "Helvetica;}\n\\f0\\fs24 ";
    while (s.size() < 1000)
        s += "Note " + std::to_string(i) + " holds a line of text that makes the body longer. ";
    s += "}";
    return Bytes(s.begin(), s.end());
}

void fill(Document& doc) {
    for (int c = 0; c < 40; ++c) doc.myCategoryArrayController.addWithName("Category " + std::to_string(c));
    for (int i = 0; i < 10000; ++i) {
        auto note = Record::make();
        note->set("isEditable", Value::boolean(i % 7 != 0));
        note->set("creationDate", Value::date(700000000.0 + i));
        note->set("modificationDate", Value::date(700000500.0 + i));
        note->set("usageCount", Value::integer(0));
        note->set("name", Value::string("Note number " + std::to_string(i)));
        note->set("dataBody", Value::data(body(i)));
        note->set("cat_uniqueID", Value::integer(i % 40 + 1));
        doc.myArray.push_back(note);
    }
    doc.restoreFromSaveOperationContentCategoryArray(doc.myArray, doc.myCategoryArray);
}

const Bytes& sampleBytes() {
    static const Bytes bytes = [] {
        Services services;
        Document doc(services.context());
        fill(doc);
        return doc.dataOfType();
    }();
    return bytes;
}

void BM_ReadFromData(benchmark::State& state) {
    const Bytes& bytes = sampleBytes();
    Services services;
    for (auto _ : state) {
        Document doc(services.context());
        bool ok = doc.readFromData(bytes).ok();
        benchmark::DoNotOptimize(ok);
        if (!ok || doc.myArray.size() != 10000) state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["fileMB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_ReadFromData)->Unit(benchmark::kMillisecond);

void BM_DataOfType(benchmark::State& state) {
    Services services;
    Document doc(services.context());
    if (!doc.readFromData(sampleBytes()).ok()) {
        state.SkipWithError("read failed");
        return;
    }
    for (auto _ : state) {
        Bytes out = doc.dataOfType();
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_DataOfType)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
