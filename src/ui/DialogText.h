#pragma once
// The dialog framework's own text helpers, shared by its source files.
#include <QString>
#include <string>
#include <string_view>

namespace ostrel::dialog_detail {

inline QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}
inline std::string S(const QString& text) {
  return text.toStdString();
}

// The old static control shows "&x" as an underlined x and "&&" as "&".
QString StripMnemonics(const std::string& text);

}  // namespace ostrel::dialog_detail
