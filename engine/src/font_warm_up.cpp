#include "font_warm_up.h"

#include <QFontDatabase>
#include <QStringList>

namespace tarnel::engine {

// Every function of QFontDatabase is thread-safe; the first one fills the database.
FontWarmUp::FontWarmUp() : thread_([] { (void)QFontDatabase::families(); }) {}

FontWarmUp::~FontWarmUp() { thread_.join(); }

}  // namespace tarnel::engine
