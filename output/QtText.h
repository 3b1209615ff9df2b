#pragma once
// Text from the core (UTF-8 in std::string) as Qt's strings, for the parts
// of the output and the windows that lay text out with Qt.

#include <QString>

#include <string_view>

namespace report {

inline QString qtext(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace report
