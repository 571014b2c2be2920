/*
 * Builds the service's answers; the error form goes through the JSON one, so both are serialized
 * and labelled in the same way.
 */
#include "reply.h"

namespace tarnel::service {

Reply Reply::json(int status, const Json &value) {
  Reply r;
  r.status = status;
  r.body = QByteArray::fromStdString(value.dump());
  r.contentType = "application/json; charset=utf-8";
  return r;
}

Reply Reply::error(int status, std::string_view message) {
  return json(status, Json{{"error", message}});
}

Reply Reply::noContent() {
  Reply r;
  r.status = 204;
  return r;
}

}  // namespace tarnel::service
