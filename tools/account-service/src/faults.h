#pragma once
// Faults that tests switch on to see how a client copes with a misbehaving service.
//
// A rule is a JSON object (unknown keys are refused):
//   "path"         exact request path as sent (percent-encoded), e.g. "/api/v1/account/nodes";
//                  a final "*" matches any path that begins with the rest; absent: every path
//   "method"       e.g. "GET"; absent: every method
//   "count"        how many matching requests the rule serves, then it is gone; absent: until
//                  the rules are cleared
//   "delay_ms"     wait this long before answering (or before dropping)
//   "drop"         true: close the connection without any answer
//   "status"       answer with this status instead of the real operation
//   "body"         the answer's body as UTF-8 text
//   "body_base64"  the answer's body as raw bytes (for bodies that are not UTF-8)
//   "content_type" the answer's Content-Type (default "application/json" when a body is given)
//   "location"     a Location header; implies status 302 when "status" is absent
// A rule with only "delay_ms" delays the real operation. The first matching rule wins.

#include "reply.h"

#include <QByteArray>
#include <QString>

#include <list>
#include <optional>

namespace tarnel::service {

struct FaultRule {
  QString path;    // empty: any
  QString method;  // empty: any
  std::optional<int> count;
  int delayMs = 0;
  bool drop = false;
  std::optional<Reply> reply;  // none: the real operation answers
};

// Throws std::invalid_argument with a message for the admin's 400 answer.
FaultRule parseFaultRule(const QByteArray &json);

class FaultTable {
 public:
  void add(FaultRule rule) { rules_.push_back(std::move(rule)); }
  void clear() { rules_.clear(); }
  // The rule that applies to this request, counted as used.
  std::optional<FaultRule> take(const QString &method, const QString &path);

 private:
  std::list<FaultRule> rules_;
};

}  // namespace tarnel::service
