/*
 * Checks the two result types: TResult, which holds success or a failure with its text, and
 * TResultOf, which adds a value that is there in both outcomes. Results are made by Success or
 * Failure, read through Ok, Failed, Message and Value, and may be assigned over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/Result.h"

namespace tavix::test {
namespace {

enum class TStep { Done, Stopped };

TEST(Result, SuccessCarriesNoTextAndAFailureItsWholeText) {
  const TResult done = TResult::Success();
  EXPECT_TRUE(done.Ok());
  EXPECT_FALSE(done.Failed());
  EXPECT_EQ(done.Message(), "");

  const TResult failed = TResult::Failure("Cannot write \"a.txt\": No space left on device.");
  EXPECT_FALSE(failed.Ok());
  EXPECT_TRUE(failed.Failed());
  EXPECT_EQ(failed.Message(), "Cannot write \"a.txt\": No space left on device.");
}

TEST(Result, TheValueIsKeptOnSuccessAndOnFailure) {
  const auto done = TResultOf<TStep>::Success(TStep::Done);
  EXPECT_TRUE(done.Ok());
  EXPECT_EQ(done.Value(), TStep::Done);

  // The value of a failure can tell how much was done: the fourth statement failed, so three were
  // completed.
  const auto stopped = TResultOf<std::size_t>::Failure(3, "Statement 4 of 9 failed.");
  EXPECT_TRUE(stopped.Failed());
  EXPECT_EQ(stopped.Value(), 3u) << "how far it got";
  EXPECT_EQ(stopped.Message(), "Statement 4 of 9 failed.");
  const TResult& plain = stopped;  // a caller that only shows the text
  EXPECT_EQ(plain.Message(), "Statement 4 of 9 failed.");
}

// A boundary starts out successful and turns into a failure where it stops.
TEST(Result, AssignedFailureReplacesSuccessWhole) {
  auto result = TResultOf<TStep>::Success(TStep::Done);
  // Assignment must replace state, value and text together, in both directions.
  result = TResultOf<TStep>::Failure(TStep::Stopped, "stopped");
  EXPECT_TRUE(result.Failed());
  EXPECT_EQ(result.Value(), TStep::Stopped);
  EXPECT_EQ(result.Message(), "stopped");
  result = TResultOf<TStep>::Success(TStep::Done);
  EXPECT_TRUE(result.Ok());
  EXPECT_EQ(result.Message(), "") << "no text left over from the failure";
}

TEST(Result, AValueThatOnlyMoves) {
  auto made = TResultOf<std::unique_ptr<int>>::Success(std::make_unique<int>(7));
  ASSERT_NE(made.Value(), nullptr);
  EXPECT_EQ(*made.Value(), 7);
  // The caller that owns the result moves the value on.
  const std::unique_ptr<int> taken = std::move(made.Value());
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);
  EXPECT_EQ(made.Value(), nullptr) << "moved out, not copied";
  EXPECT_TRUE(made.Ok());
}

}  // namespace
}  // namespace tavix::test
