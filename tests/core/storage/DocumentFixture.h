/*
 * Supplies test documents with a recording queue, alert presenter and workspace, so that queued
 * work runs when a test drains the queue. The services object makes the documents, and its clock
 * callback points back into it, so it has to outlive them and stay where it is.
 */
#pragma once

// A document with headless services and a clock the test controls.

#include <gtest/gtest.h>

#include <memory>

#include "core/model/DocumentSession.h"
#include "core/platform/Alert.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Workspace.h"
#include "core/storage/Records.h"

namespace quillet::testing {

struct DocumentServices {
    HeadlessMainQueue mainQueue;
    HeadlessAlertPresenter alerts;
    HeadlessWorkspace workspace;
    double clockSeconds = 700000000.0;  // 2023-03-08
    int clockReads = 0;

    DocumentContext context() {
        return DocumentContext{mainQueue, alerts, workspace, [this] {
                                   ++clockReads;
                                   // The counter goes up first, so the first read gives 700000001
                                   // and later ones a second more each; no two reads share a time
                                   // unless a test changes clockSeconds.
                                   return Date{clockSeconds + clockReads};
                               }};
    }
    std::unique_ptr<DocumentSession> makeDocument() { return std::make_unique<DocumentSession>(context()); }
};

class DocumentTestBase : public ::testing::Test {
  protected:
    DocumentServices services;
    // Declared after services because members are built in order and destroyed in reverse: the
    // document needs the services first and goes before them.
    std::unique_ptr<DocumentSession> doc = services.makeDocument();
};

inline RecordPtr makeCategory(const std::string& name, std::int64_t id) {
    auto cat = Record::make();
    cat->set(key::cat_category, Value::string(name));
    cat->set(key::cat_uniqueID, Value::integer(id));
    return cat;
}

}  // namespace quillet::testing
