// The stored forms of the session map: what each stored text reads as, and what is written.
#include <gtest/gtest.h>

#include "accounts/session_store.h"

namespace tarnel {
namespace {

// The name becomes part of the GoogleTest test name, so it must be unique and use only letters,
// digits and underscores.
struct ReadCase {
  const char* name;
  QString stored;
  Json sessions;
};

class ReadSessions : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadSessions, DecodesTheStoredText) {
  const Json read = detail::decodeSessions(GetParam().stored);
  EXPECT_EQ(read, GetParam().sessions);
  EXPECT_EQ(read.dump(), GetParam().sessions.dump());  // the order too
}

// Valid JSON of 40,006 characters: an object whose one value is 20,000 arrays inside one another.
QString deeplyNested() {
  return QStringLiteral(R"({"a":)") + QString(20'000, QLatin1Char('[')) + QString(20'000, QLatin1Char(']')) + u'}';
}

// Text that begins with a brace and parses as an object is the map; other non-empty text is one
// token, kept character for character under "legacy". A leading space is enough to make it a
// token, and so is nesting that is too deep. Values that are not strings become their JSON text,
// so 7 reads as "7" and null as "null".
INSTANTIATE_TEST_SUITE_P(
    Forms, ReadSessions,
    ::testing::Values(
        ReadCase{"nothing", QString(), Json::object()},
        ReadCase{"empty_object", QStringLiteral("{}"), Json::object()},
        ReadCase{"current_form_keeps_its_order", QStringLiteral(R"({"b2":"t2","a1":"t1"})"),
                 Json{{"b2", "t2"}, {"a1", "t1"}}},
        ReadCase{"values_as_text", QStringLiteral(R"({"a":null,"b":7,"c":true,"d":1.5})"),
                 Json{{"a", "null"}, {"b", "7"}, {"c", "true"}, {"d", "1.5"}}},
        ReadCase{"bare_token", QStringLiteral("tok_3f9a"), Json{{"legacy", "tok_3f9a"}}},
        ReadCase{"token_with_blanks_kept_whole", QStringLiteral(" tok "), Json{{"legacy", " tok "}}},
        ReadCase{"object_after_a_space", QStringLiteral(R"( {"a":"t"})"),
                 Json{{"legacy", R"( {"a":"t"})"}}},
        ReadCase{"brace_but_not_json", QStringLiteral("{tok"), Json{{"legacy", "{tok"}}},
        ReadCase{"json_but_no_object", QStringLiteral("[1]"), Json{{"legacy", "[1]"}}},
        ReadCase{"non_ascii_token", QStringLiteral("tök€"), Json{{"legacy", "tök€"}}},
        // Printing a value 20,000 levels deep as text overflowed the stack.
        ReadCase{"nested_too_deeply", deeplyNested(), Json{{"legacy", deeplyNested().toStdString()}}}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

// An empty map is written as "{}", not as empty text. Keys are not sorted: b2 stays ahead of a1,
// and the blank inside "t 1" survives.
TEST(WriteSessions, CompactJsonInMapOrder) {
  EXPECT_EQ(detail::encodeSessions(Json::object()), QStringLiteral("{}"));
  EXPECT_EQ(detail::encodeSessions(Json{{"b2", "t2"}, {"a1", "t 1"}}),
            QStringLiteral(R"({"b2":"t2","a1":"t 1"})"));
}

// Assigning to b changes its token between a and c, while the new id d goes to the end.
TEST(WriteSessions, AnExistingIdKeepsItsPlace) {
  Json sessions = detail::decodeSessions(QStringLiteral(R"({"a":"1","b":"2","c":"3"})"));
  sessions["b"] = "new";
  sessions["d"] = "4";
  EXPECT_EQ(detail::encodeSessions(sessions), QStringLiteral(R"({"a":"1","b":"new","c":"3","d":"4"})"));
}

// The quote in the key and the backslash in the token must be escaped on writing and restored on
// reading.
TEST(WriteSessions, ReadsBackWhatItWrote) {
  const Json sessions{{"ü", "tök"}, {"x\"y", "t\\z"}};
  EXPECT_EQ(detail::decodeSessions(detail::encodeSessions(sessions)), sessions);
}

// The start-up check's outcome laid over the map as another instance may have left it.
struct CheckCase {
  const char* name;
  const char* storedNow;
  // Each entry holds the id the session was stored under, the token that was checked, and the
  // account id it was confirmed for, or nullopt for a dead session.
  std::vector<detail::CheckedSession> outcome;
  const char* expected;
};

class ApplyCheck : public ::testing::TestWithParam<CheckCase> {};

// The expected text is parsed and dumped again, so its spacing does not matter but the order of
// its keys does.
TEST_P(ApplyCheck, ChangesOnlyWhatTheCheckSaw) {
  Json sessions = Json::parse(GetParam().storedNow);
  detail::applyCheck(sessions, GetParam().outcome);
  EXPECT_EQ(sessions.dump(), Json::parse(GetParam().expected).dump());
}

// An outcome counts only while its id still holds the token that was checked: a dead "old" leaves
// a stored "new" alone, and a confirmed id that has since gone is not put back. A confirmed
// "legacy" is renamed where it stands, so a comes before b; if a already exists, its own token "9"
// wins and the legacy entry goes.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ApplyCheck,
    ::testing::Values(
        CheckCase{"dead_session_removed", R"({"a":"1","b":"2"})", {{"a", "1", std::nullopt}},
                  R"({"b":"2"})"},
        CheckCase{"confirmed_session_kept", R"({"a":"1"})", {{"a", "1", "a"}}, R"({"a":"1"})"},
        CheckCase{"legacy_takes_the_id_in_its_place", R"({"legacy":"1","b":"2"})",
                  {{"legacy", "1", "a"}, {"b", "2", "b"}}, R"({"a":"1","b":"2"})"},
        CheckCase{"legacy_beside_its_own_id_goes", R"({"legacy":"1","a":"9"})",
                  {{"legacy", "1", "a"}, {"a", "9", "a"}}, R"({"a":"9"})"},
        CheckCase{"sign_in_since_the_check_stays", R"({"a":"1","b":"2"})", {{"a", "1", "a"}},
                  R"({"a":"1","b":"2"})"},
        CheckCase{"dead_token_replaced_since_stays", R"({"a":"new"})", {{"a", "old", std::nullopt}},
                  R"({"a":"new"})"},
        CheckCase{"removed_since_stays_removed", R"({"b":"2"})", {{"a", "1", "a"}}, R"({"b":"2"})"}),
    [](const ::testing::TestParamInfo<CheckCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tarnel
