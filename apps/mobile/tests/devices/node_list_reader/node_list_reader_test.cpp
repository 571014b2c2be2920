// The node list answer read into records: the fast reader against the text reader over odd
// answers, blank bodies, and an answer that comes again.
#include "devices/node_list_reader.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "net/json_reading.h"

namespace tarnel {
namespace {

using namespace std::chrono;

// 2026-12-18T12:00:00Z.
const Instant kNow = Instant(sys_days(2026y / December / 18) + hours(12));

// Holds either the devices or the message of a refusal, so that one comparison checks both what
// two readers return and how they refuse.
struct Outcome {
  QList<MeshDevice> devices;
  QString error;
  bool operator==(const Outcome&) const = default;
};

// Turns a FormatException into its message. Other exceptions pass through and fail the test, since
// a reader is not expected to throw them.
template <class Read>
Outcome outcome(Read read) {
  try {
    return {read(), QString()};
  } catch (const FormatException& error) {
    return {{}, error.message()};
  }
}

// Makes a new reader for each call, so no result comes from an answer remembered earlier.
Outcome fastReading(const QByteArray& body) {
  return outcome([&] { return NodeListReader().read(body, kNow); });
}

// The text reader is called just for bodies that hold something; a blank one gives an empty list
// here, as the fast reader is expected to do by itself. The view points into `body`, which
// outlives the call.
Outcome textReading(const QByteArray& body) {
  return outcome([&] {
    const std::optional<std::string_view> text = nonBlankText(body);
    return text ? detail::textReaderNodes(*text, kNow) : QList<MeshDevice>();
  });
}

// The argument is placed between the brackets as it is, so it may hold several values separated by
// commas, or none.
QByteArray answerWith(const QByteArray& node) { return R"({"data":[)" + node + "]}"; }

TEST(NodeListReader, ReadsWhatTheTextReaderReads) {
  const QByteArray nodes[] = {
      // keys given twice: the last value counts, in a node and for "data" itself
      R"({"name":"a","id":"n1","name":"b"})",
      R"({"Hostname":null,"Hostname":"h","ID":""})",
      // keys near those read, which are not read
      R"({"Id":"a","iD":"b","nam":"c","names":"d","IPaddress":"e","ip_Address":"f","":"g","OSversion":"h"})",
      // numbers and booleans where texts are expected
      R"({"id":-7,"name":18446744073709551615,"ip":1.5,"OS":true,"OSVersion":-0})",
      R"({"id":-0.0,"name":1e5,"ip":1e-400,"os":0.1,"osVersion":12345678901234567890})",
      R"({"id":123456789012345678901234567890})",
      R"({"id":-9223372036854775809,"Approved":1,"approved":true})",
      // lists and maps where texts are expected, and where nothing is read
      R"({"name":["a",{"b":1,"b":2,"a":-0}],"id":{}})",
      R"({"name":"x","tags":[1,[2,{"k":"v"}]],"meta":{"a":[]}})",
      // escapes
      R"({"name":"\u00e9\ud83d\ude00\"\\\/\b\f\n\r\t","id":"\u0000"})",
      // last seen: dates, odd values
      R"({"name":"x","LastSeen":"2026-12-18T11:59:00Z","last_seen":"x"})",
      R"({"name":"x","LastSeen":"","last_seen":"2026-12-18T11:59:30.5+00:00"})",
      R"({"name":"x","LastSeen":1766059200})",
      // not objects
      R"(5,"x",null,[1],true)",
      R"()",
  };
  for (const QByteArray& node : nodes) {
    const QByteArray body = answerWith(node);
    const Outcome fast = fastReading(body);
    EXPECT_EQ(fast, textReading(body)) << body.constData() << " / " << qPrintable(fast.error);
    // Equal outcomes alone could be two equal refusals; these answers must also be accepted.
    EXPECT_TRUE(fast.error.isEmpty()) << body.constData();
  }

  // Odd outer shapes and broken texts. The last two lie on either side of the nesting limit: the
  // outer object is one level, so 64 lists inside it make 65 and 63 make 64.
  const QByteArray answers[] = {
      R"({"data":[{"id":"a"}],"data":[{"id":"b"},{"id":"c"}]})",
      R"({"data":{"id":"a"}})",
      R"([{"data":[{"id":"a"}]}])",
      R"("data")",
      "\xEF\xBB\xBF{\"data\":[{\"id\":\"a\"}]}",
      " \t\r\n{\"data\":[]} \n",
      // refused
      "{\"data\":[]} x",
      "{\"data\":[]}{}",
      "\xEF\xBB\xBF\xEF\xBB\xBF{}",
      R"({"data":[{"id":1e400}]})",
      R"({"data":[{"id":"\ud800"}]})",
      R"({"data":[{"id":"\ud800\u0041"}]})",
      R"({"data":[{"id":"\udc00"}]})",
      "{\"data\":[{\"id\":\"a\x01\"}]}",
      R"({"data":[{"id":"a",}]})",
      R"({"data":[01]})",
      R"({"data":[tru]})",
      R"({"data":[)",
      "{\"a\":" + QByteArray(64, '[') + QByteArray(64, ']') + "}",
      "{\"a\":" + QByteArray(63, '[') + QByteArray(63, ']') + "}",
  };
  for (const QByteArray& body : answers) {
    // Some of these are refused and some are not; what counts is that both readers agree, down to
    // the message.
    EXPECT_EQ(fastReading(body), textReading(body)) << body.constData();
  }
}

TEST(NodeListReader, RefusesAsTheTextReaderDoes) {
  EXPECT_EQ(fastReading(answerWith(R"({"id":1e400})")).error, "number overflow parsing '1e400'");
  // The text before the lists takes 8 bytes and the object is the first level, so the 64th
  // bracket, at byte 8 + 64 = 72, opens level 65 and is refused there.
  EXPECT_EQ(fastReading("{\"data\":" + QByteArray(65, '[') + QByteArray(65, ']') + "}").error,
            "parse error at byte 72: nested deeper than 64 levels");
  EXPECT_EQ(fastReading("{\"data\":[]} x").error,
            "parse error at line 1, column 13: syntax error while parsing value - invalid literal; "
            "last read: '\"data\":[]} x'; expected end of input");
}

TEST(NodeListReader, ValuesAsTheRecordReadsThem) {
  const QList<MeshDevice> devices = fastReading(answerWith(
      R"({"name":"a","id":"n1","name":"b","ip":"100.64.0.9/32"},{"id":-0,"name":["x",{"k":1,"k":2}]})")).devices;
  // Stops before the indexing below if a record is missing.
  ASSERT_EQ(devices.size(), 2);
  EXPECT_EQ(devices[0].name(), "b");
  EXPECT_EQ(devices[0].ip(), "100.64.0.9");
  EXPECT_EQ(devices[1].id(), "0");
  // A list where a text is expected becomes its compact JSON text, in which the repeated key
  // inside also keeps just its last value.
  EXPECT_EQ(devices[1].name(), R"(["x",{"k":2}])");
}

TEST(NodeListReader, RecordsShareTheirSystemTexts) {
  const QList<MeshDevice> devices = fastReading(answerWith(
      R"({"id":"a","OS":"linux","OSVersion":"12"},{"id":"b","os":"linux","os_version":"12"},)"
      R"({"id":"c","OS":"linux","OSVersion":12})")).devices;
  ASSERT_EQ(devices.size(), 3);
  for (const MeshDevice& device : devices) {
    EXPECT_EQ(device.os(), "linux");
    EXPECT_EQ(device.osVersion(), "12");
  }
  // Compares addresses, not contents: equal system texts must use one buffer, even when they came
  // under different keys, so a long list does not hold a copy for each device.
  EXPECT_EQ(devices[1].os().constData(), devices[0].os().constData());
  EXPECT_EQ(devices[1].osVersion().constData(), devices[0].osVersion().constData());
  EXPECT_EQ(devices[2].os().constData(), devices[0].os().constData());
}

TEST(NodeListReader, BlankBodiesHoldNoNodes) {
  // Besides ASCII blanks, a lone byte-order mark and the UTF-8 forms of the no-break and
  // ideographic spaces count as blank. Such a body is an empty list, not an error.
  for (const QByteArray& body : {QByteArray(), QByteArray(" \n\t"), QByteArray("\xEF\xBB\xBF"),
                                 QByteArray("\xC2\xA0\xE3\x80\x80 ")}) {
    EXPECT_EQ(fastReading(body), Outcome{}) << body.toHex().constData();
  }
}

TEST(NodeListReader, TheSameAnswerAgainIsNotReadAgain) {
  const QByteArray body = answerWith(R"({"id":"n1","LastSeen":"2026-12-18T11:59:00Z"},{"id":"n2"})");
  NodeListReader reader;
  const QList<MeshDevice> first = reader.read(body, kNow);
  ASSERT_TRUE(first[0].online());

  // Equal bytes of another answer: the records read before, not a copy.
  const QList<MeshDevice> again = reader.read(QByteArray(body.constData(), body.size()), kNow + seconds(30));
  EXPECT_TRUE(again.isSharedWith(first));

  // Later, `online` follows the time; nothing else changes.
  const QList<MeshDevice> later = reader.read(body, kNow + minutes(2));
  ASSERT_EQ(later.size(), 2);
  EXPECT_FALSE(later[0].online());
  EXPECT_EQ(later[0], first[0].withOnline(false));
  EXPECT_EQ(later[1], first[1]);

  // A different body must replace the remembered one, not be answered from it.
  const QList<MeshDevice> other = reader.read(answerWith(R"({"id":"n3"})"), kNow);
  ASSERT_EQ(other.size(), 1);
  EXPECT_EQ(other[0].id(), "n3");
}

TEST(NodeListReader, AFailedReadingIsNotKept) {
  NodeListReader reader;
  // The second round sends the same bytes to the same reader. If the failed body were remembered,
  // that round would return a list where it has to throw again.
  for (int i = 0; i < 2; ++i) EXPECT_THROW(reader.read("{\"data\":[", kNow), FormatException);
}

}  // namespace
}  // namespace tarnel
