#pragma once
// The program holds its texts as UTF-8; Qt wants QString.
#include <QString>
#include <string>

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
