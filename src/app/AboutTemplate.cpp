#include "app/AboutTemplate.h"

#include <string>

#include "core/Version.h"

namespace ostrel {

const char* AboutVersionText() {
  static const std::string text = std::string("Version ") + kProgramVersion;
  return text.c_str();
}

const char* AboutBuiltText() {
  static const std::string text = std::string("Built: ") + kProgramBuildDate;
  return text.c_str();
}

const char* SplashVersionText() {
  static const std::string text = std::string("Version ") + kProgramVersion + " : built " + kProgramBuildDate;
  return text.c_str();
}

const DialogTemplate& AboutTemplate() {
  static const DialogTemplate tpl{
      IDD_ABOUT,
      kAboutCaption,
      326,
      202,
      {"MS Sans Serif", 8},
      DialogFrame::Normal,
      {
          {IDC_STATIC, ControlKind::Picture, "", 7, 7, 155, 188, 0, {}, 147},
          {IDC_STATIC, ControlKind::Static, kAboutName, 170, 16, 149, 10, kCenter | kNoWrap},
          {IDC_STATIC, ControlKind::Static, AboutVersionText(), 170, 30, 149, 10, kCenter | kNoWrap},
          {IDC_STATIC, ControlKind::Static, AboutBuiltText(), 170, 42, 149, 10, kCenter | kNoWrap},
          {IDC_ANIMATE_ABOUT, ControlKind::Animation, "", 204, 70, 81, 80, kCenter | kTransparent},
          {1, ControlKind::PushButton, "Main Menu", 210, 176, 70, 16, kDefault},
      }};
  return tpl;
}

}  // namespace ostrel
