#include <gtest/gtest.h>

#include "core/window/SaveProblemNotice.h"

using namespace quillet;

namespace {

// Each cause is said once until a success; another cause is said at once; closing the bar keeps
// the cause said.
TEST(SaveProblemNotice, EachCauseIsSaidOnceUntilASuccess) {
    SaveProblemNotice notice;
    const SaveProblem full{SaveProblemKind::SaveFailed, WriteFailure::DiskFull, "no space"};
    const SaveProblem readOnly{SaveProblemKind::SaveFailed, WriteFailure::ReadOnly, "read-only"};
    const SaveProblem journal{SaveProblemKind::JournalFailed, WriteFailure::DiskFull, "no space"};
    EXPECT_TRUE(notice.report(full));
    EXPECT_FALSE(notice.report(full));
    EXPECT_TRUE(notice.report(journal)) << "the journal's failure is a cause of its own";
    EXPECT_TRUE(notice.report(readOnly));
    ASSERT_TRUE(notice.current());
    EXPECT_EQ(notice.current()->failure, WriteFailure::ReadOnly);
    notice.dismiss();
    EXPECT_FALSE(notice.current());
    EXPECT_FALSE(notice.report(readOnly));
    EXPECT_FALSE(notice.current());
    notice.clear();
    EXPECT_TRUE(notice.report(full));
    EXPECT_EQ(notice.current()->detail, "no space");
}

}  // namespace
