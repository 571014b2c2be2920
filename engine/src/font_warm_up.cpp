#include "font_warm_up.h"

#include <QFontDatabase>
#include <QStringList>

namespace tarnel::engine {

FontWarmUp::~FontWarmUp() {
  if (thread_.joinable()) thread_.join();
}

void FontWarmUp::start() {
  // Every function of QFontDatabase is thread-safe; the first one fills the database.
  if (!thread_.joinable()) thread_ = std::thread([] { (void)QFontDatabase::families(); });
}

}  // namespace tarnel::engine
