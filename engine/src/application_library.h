// The compiled application: loaded once and never unloaded (its QML types, resources and
// static objects must outlive every engine of the process).
#pragma once

#include <QString>

#include "tarnel/application.h"

namespace tarnel::engine {

// The entry point of the library at path, or nullptr with the reason in error.
TarnelApplicationMain loadApplication(const QString& path, const QString& entryPoint,
                                      QString& error);

}  // namespace tarnel::engine
