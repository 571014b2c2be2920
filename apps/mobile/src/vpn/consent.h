// The stored acceptance of the data declaration. There is no way back: nothing removes it.
#pragma once

#include <QCoroTask>

namespace tarnel {

class DataConsent {
 public:
  static constexpr const char kKey[] = "tarnel_data_consent_v1";

  // False when absent or when the store cannot be opened or read.
  static QCoro::Task<bool> isAccepted();
  // Throws Error when the store does not confirm the write.
  static QCoro::Task<> accept();
};

}  // namespace tarnel
