// The stored forms of the session map: what each stored text reads as, and what is written.
#include <gtest/gtest.h>

#include "accounts/session_store.h"

namespace tarnel {
namespace {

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

QString deeplyNested() {
  return QStringLiteral(R"({"a":)") + QString(20'000, QLatin1Char('[')) + QString(20'000, QLatin1Char(']')) + u'}';
}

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

TEST(WriteSessions, CompactJsonInMapOrder) {
  EXPECT_EQ(detail::encodeSessions(Json::object()), QStringLiteral("{}"));
  EXPECT_EQ(detail::encodeSessions(Json{{"b2", "t2"}, {"a1", "t 1"}}),
            QStringLiteral(R"({"b2":"t2","a1":"t 1"})"));
}

TEST(WriteSessions, AnExistingIdKeepsItsPlace) {
  Json sessions = detail::decodeSessions(QStringLiteral(R"({"a":"1","b":"2","c":"3"})"));
  sessions["b"] = "new";
  sessions["d"] = "4";
  EXPECT_EQ(detail::encodeSessions(sessions), QStringLiteral(R"({"a":"1","b":"new","c":"3","d":"4"})"));
}

TEST(WriteSessions, ReadsBackWhatItWrote) {
  const Json sessions{{"ü", "tök"}, {"x\"y", "t\\z"}};
  EXPECT_EQ(detail::decodeSessions(detail::encodeSessions(sessions)), sessions);
}

}  // namespace
}  // namespace tarnel
