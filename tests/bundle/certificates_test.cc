// The example installation's self-signed certificates on a simulated
// cluster: kept from one apply to the next, made new only on request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_session.h"

namespace zorvan::bundle_test {
namespace {

using ::testing::Each;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// Marks where the answers of the main apply begin in standard error; ApplyAnswers cuts the text
// right behind it.
constexpr char kApplying[] = "Invoking \"kubectl apply\" with YAML config...\n";
const std::vector<std::string> kTlsSecrets = {"zorvan-datastore-tls", "zorvan-redis-envoy-tls"};

// kubectl's answer lines to the components' stream, one per object.
std::vector<std::string> ApplyAnswers(const e2e::ProgramRun& run) {
  const size_t at = run.err.find(kApplying);
  // A missing marker gives one entry that matches no expected answer, so the failing test shows
  // the whole error output.
  if (at == std::string::npos) return {"<no apply in: " + run.err + ">"};
  std::vector<std::string> answers;
  // sizeof counts the terminating NUL too, hence the minus one.
  for (std::string& line : Lines(run.err.substr(at + sizeof kApplying - 1))) {
    // Blank lines are progress layout, not answers; kept, they would fail the check that each
    // answer ends in "unchanged".
    if (!line.empty()) answers.push_back(std::move(line));
  }
  return answers;
}

// Keeps whatever is not reported as unchanged, so objects that were created count as well as those
// configured.
std::vector<std::string> Configured(const std::vector<std::string>& answers) {
  std::vector<std::string> changed;
  for (const std::string& answer : answers) {
    if (!answer.ends_with(" unchanged")) changed.push_back(answer);
  }
  return changed;
}

// Each test gets a fresh session with init already done, so no certificates carry over from one
// test to another.
class CertificateLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Status started = session_.Start({});
    // A fatal failure here keeps the test body from running on a cluster that never started.
    ASSERT_TRUE(started) << started.error().message();
    const e2e::ProgramRun init = session_.Zorvanctl({"init"});
    ASSERT_EQ(init.status, 0) << init.err;
  }

  // The data of the TLS secrets, as the cluster holds them.
  std::string TlsData() const {
    std::string data;
    for (const std::string& name : kTlsSecrets) {
      const e2e::ProgramRun get =
          session_.Kubectl({"get", "secret", name, "-n", "zorvan", "-o", "jsonpath={.data}"});
      // Not fatal, because a fatal assertion cannot be used in a function that returns a value.
      EXPECT_EQ(get.status, 0) << get.err;
      // Without this, two empty answers would compare as equal and pass for kept certificates.
      EXPECT_THAT(get.out, Not(IsEmpty()));
      data += get.out + "\n";
    }
    return data;
  }

  DemoSession session_;
};

TEST_F(CertificateLifecycleTest, ASecondApplyChangesNothingAndRotatingChangesOnlyTheTlsSecrets) {
  const e2e::ProgramRun first = session_.Zorvanctl({"apply"});
  ASSERT_EQ(first.status, 0) << first.err;
  // The comparison with the second apply would prove nothing if the first had no answers.
  ASSERT_THAT(ApplyAnswers(first), Not(IsEmpty()));
  const std::string issued = TlsData();

  const e2e::ProgramRun second = session_.Zorvanctl({"apply"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_THAT(ApplyAnswers(second), Each(EndsWith(" unchanged")));
  // Each also holds for an empty list, so the count shows that the second apply sent as many
  // objects as the first.
  EXPECT_EQ(ApplyAnswers(second).size(), ApplyAnswers(first).size());
  EXPECT_EQ(TlsData(), issued);
  // For diff, status 0 means no differences and 1 means that some were found.
  const e2e::ProgramRun unchanged = session_.Zorvanctl({"diff"});
  EXPECT_EQ(unchanged.status, 0) << unchanged.out << unchanged.err;
  EXPECT_EQ(unchanged.out, "");

  // Asking what a rotation would change changes nothing.
  const e2e::ProgramRun wouldRotate = session_.Zorvanctl({"diff", "--rotate-certificates"});
  EXPECT_EQ(wouldRotate.status, 1) << wouldRotate.err;
  EXPECT_EQ(TlsData(), issued);

  const e2e::ProgramRun rotated = session_.Zorvanctl({"apply", "--rotate-certificates"});
  ASSERT_EQ(rotated.status, 0) << rotated.err;
  // Exactly these two, in either order: a rotation must not touch other objects.
  EXPECT_THAT(Configured(ApplyAnswers(rotated)),
              UnorderedElementsAre("secret/zorvan-datastore-tls configured",
                                   "secret/zorvan-redis-envoy-tls configured"));
  EXPECT_NE(TlsData(), issued);
  // The new certificates are now the ones kept: a plain diff after the rotation finds nothing to
  // change.
  const e2e::ProgramRun after = session_.Zorvanctl({"diff"});
  EXPECT_EQ(after.status, 0) << after.out << after.err;
}

TEST_F(CertificateLifecycleTest, ASecretThatIsGoneIsMadeAgainAndTheOthersAreKept) {
  const e2e::ProgramRun first = session_.Zorvanctl({"apply"});
  ASSERT_EQ(first.status, 0) << first.err;
  // Taken before the other secret is deleted, to compare with after the next apply.
  const e2e::ProgramRun datastore =
      session_.Kubectl({"get", "secret", "zorvan-datastore-tls", "-n", "zorvan", "-o", "jsonpath={.data}"});
  ASSERT_EQ(datastore.status, 0) << datastore.err;
  const e2e::ProgramRun removed =
      session_.Kubectl({"delete", "secret", "zorvan-redis-envoy-tls", "-n", "zorvan"});
  ASSERT_EQ(removed.status, 0) << removed.err;

  const e2e::ProgramRun again = session_.Zorvanctl({"apply"});
  ASSERT_EQ(again.status, 0) << again.err;
  // The answer must be "created" for the deleted secret, with nothing else changed.
  EXPECT_THAT(Configured(ApplyAnswers(again)), UnorderedElementsAre("secret/zorvan-redis-envoy-tls created"));
  // Compares the data itself, not just the answer lines, to show that the surviving certificate
  // was not issued anew.
  EXPECT_EQ(
      session_.Kubectl({"get", "secret", "zorvan-datastore-tls", "-n", "zorvan", "-o", "jsonpath={.data}"})
          .out,
      datastore.out);
}

}  // namespace
}  // namespace zorvan::bundle_test
