#pragma once
// A JSON value built with Qt's types as the output's own JSON value (see
// output/Json.h): text back to its exact bytes, numbers as they are.

#include "output/Json.h"

#include <QJsonValue>

namespace report {

json::Value jsonFromQt(const QJsonValue &value);

} // namespace report
