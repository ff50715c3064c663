/*
 * Checks the streaming pod list reader by feeding it text in chosen pieces and comparing one line
 * of text that stands for either the pods or the error. The tables cover what is kept of a pod,
 * which wrong kind is reported when there are several, and malformed text, whose expected message
 * comes from ParseJson. The last test takes the reading of the text in one piece as its standard
 * and repeats it with other cuts.
 */
#include "cluster/pod_list_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cluster/json_read.h"

namespace zorvan::cluster {
namespace {

// The pods read, as one line, or the error.
class Summary : public PodSink {
 public:
  // Without this, pods of an earlier "items" would stay in the line: the case with two lists
  // expects "/z[] " alone.
  void Restart() override { text_.clear(); }
  void Add(Pod pod) override {
    // The slash and brackets are written even when the fields are empty, so a pod with no members
    // still shows, as "/[] ", and can be counted.
    text_ += pod.namespace_name + "/" + pod.name + "[";
    for (const PodCondition& c : pod.conditions) text_ += c.type + "=" + c.status + "(" + c.reason + ")";
    text_ += "] ";
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// An empty view ends the input, both after the last piece and where a piece is itself empty. On
// failure the pods gathered so far are dropped and only the message is returned.
std::string Read(const std::vector<std::string_view>& pieces) {
  size_t next = 0;
  Summary summary;
  Status read =
      ReadPodList([&]() { return next < pieces.size() ? pieces[next++] : std::string_view(); }, summary);
  return read.ok() ? summary.text() : "error: " + read.error().message();
}

// Every way of cutting the text in two, and one byte a piece, read as the
// whole text does.
void ExpectSameInPieces(std::string_view text, const std::string& whole) {
  // Cuts run from 1 to size - 1, so neither half is empty; an empty first half would end the input
  // before any text was read.
  for (size_t cut = 1; cut < text.size(); ++cut) {
    ASSERT_EQ(Read({text.substr(0, cut), text.substr(cut)}), whole) << "cut at " << cut;
  }
  std::vector<std::string_view> bytes;
  for (size_t i = 0; i < text.size(); ++i) bytes.push_back(text.substr(i, 1));
  EXPECT_EQ(Read(bytes), whole);
}

TEST(PodListReaderTest, ReadsTheMembersOfEachPod) {
  struct Case {
    const char* name;
    // A std::string, since one case holds a NUL byte: 12 bytes of JSON, the NUL and 8 bytes of "
    // garbage" make the 21 given as its length.
    std::string text;
    const char* pods;
  } cases[] = {
      {"pods",
       R"({"kind":"List","items":[{"metadata":{"name":"a","namespace":"n","uid":"1"},"spec":{"x":[1,2]},
         "status":{"phase":"Running","conditions":[{"type":"Ready","status":"True"},
         {"type":"ContainersReady","status":"False","reason":"Crash \u00e9\ud83d\ude00"}]}},
         {"metadata":{"name":"b"}},{}]})",
       "n/a[Ready=True()ContainersReady=False(Crash \u00e9\U0001F600)] /b[] /[] "},
      {"null members read as empty", R"({"items":[null,{"metadata":null,"status":{"conditions":[null]}}]})",
       "/[] /[=()] "},
      {"a member named twice counts once, the last",
       R"({"items":[{"metadata":{"name":1},"metadata":{"name":"b","name":"c"},"status":{"conditions":7},
         "status":{"conditions":[{"type":"T","type":"U"}]}}]})",
       "/c[U=()] "},
      {"the last list of items counts",
       R"({"items":[{"metadata":{"name":3}}],"items":[{"metadata":{"name":"z"}}]})", "/z[] "},
      {"null list", "null", ""},
      {"no items", R"({"kind":"List"} )", ""},
      {"the input ends at a NUL byte", std::string("{\"items\":[]}\0 garbage", 21), ""},
      {"deep values that are not read",
       (R"({"items":[{"spec":)" + std::string(5000, '[') + std::string(5000, ']') +
        R"(,"metadata":{"name":"d"}}]})")
           .c_str(),
       "/d[] "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read({c.text}), c.pods);
  }
}

// An earlier pod's error wins over a later one's, and within a pod metadata comes before status,
// even where status stands first in the text.
TEST(PodListReaderTest, WrongKindsFailWithThePathOfTheFirst) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"[1]", "pod list: expected an object, got a list"},
      {R"({"items":"x"})", "pod list.items: expected a list, got a string"},
      {R"({"items":[{},5]})", "items[1]: expected an object, got a number"},
      {R"({"items":[{"metadata":[]}]})", "items[0].metadata: expected an object, got a list"},
      // The name is checked before the namespace, whatever their order.
      {R"({"items":[{"metadata":{"namespace":true,"name":{}}}]})",
       "items[0].metadata.name: expected a string, got an object"},
      {R"({"items":[{"status":{"conditions":{}},"metadata":{"namespace":1}}]})",
       "items[0].metadata.namespace: expected a string, got a number"},
      {R"({"items":[{"status":"up"}]})", "items[0].status: expected an object, got a string"},
      {R"({"items":[{"status":{"conditions":[{"reason":false}]}}]})",
       "items[0].status.conditions[0].reason: expected a string, got a boolean"},
      {R"({"items":[{"status":{"conditions":[{},[]]}}]})",
       "items[0].status.conditions[1]: expected an object, got a list"},
      {R"({"items":[{"metadata":{"name":2}},{"metadata":{"name":[]}}]})",
       "items[0].metadata.name: expected a string, got a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read({c.text}), std::string("error: ") + c.error);
  }
}

// Malformed text fails as the whole-text reader fails, even after members
// of the wrong kind.
TEST(PodListReaderTest, MalformedTextFailsAsTheWholeTextReader) {
  const std::string cases[] = {
      "",
      " \n\t ",
      "{\"items\":[",
      "{\"items\":[{\"metadata\":{\"name\":1}}]",
      "{\"items\":[]}}",
      "{\"items\":[tru]}",
      "{\"items\":[\"\\ud800\"]}",
      "{\"items\":[\"a\x01\"]}",
      "{\"items\":[\"\xff\"]}",
      "{\n  \"items\": [1e999]\n}",
      "{\"items\":[01]}",
      "\xef\xbb{}",
      std::string(20000, '['),
  };
  for (const std::string& text : cases) {
    // Cut to 40 characters so that the case of 20000 brackets doesn't flood a failure message.
    SCOPED_TRACE(text.substr(0, 40));
    Result<nlohmann::json> whole = ParseJson(text);
    // "(parsed)" can't match any summary, which is empty or ends in "] ", so a case that is in
    // fact valid JSON fails here.
    const std::string expected = whole.ok() ? "(parsed)" : "error: " + whole.error().message();
    EXPECT_EQ(Read({text}), expected);
  }
}

TEST(PodListReaderTest, PiecesReadAsTheWholeText) {
  const std::string cases[] = {
      R"({"items":[{"metadata":{"name":"a\u00e9","namespace":"n"},"status":{"conditions":[{"type":"T","status":"F","reason":"r"}]}},null]})",
      "{\"items\":[{\"metadata\":{\"name\":\"a\"}}],\"n\":-1.5e3, \"x\":[true,false,null]}",
      "{\"items\":[{\"metadata\":{\"name\":7}}]}",
      "{\"items\":[\"\\ud83d\\ude00\"\n, 12 x]}",
      "  \n ",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    // This proves agreement between cuts only; whether the result is right is left to the tests
    // above.
    ExpectSameInPieces(text, Read({text}));
  }
}

}  // namespace
}  // namespace zorvan::cluster
