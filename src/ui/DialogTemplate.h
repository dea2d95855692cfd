#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

// A dialog's layout as data, in dialog units, exactly as the control tables give
// it. Dialog classes hold behaviour only; their templates live in src/res/.
enum class ControlKind {
  Static,         // text; kCenter / kRight align it, it wraps like the old static control
  GroupBox,       // frame with a title; drawn under the controls that follow it
  PushButton,     // kDefault: the default button
  CheckBox,       // automatic check box
  RadioButton,    // automatic radio button; kGroup on the first of each group
  Edit,           // single-line edit; kMultiline makes a multi-line one (log panes)
  ComboBox,       // kDropDownList: pick only; otherwise editable (drop-down)
  ListBox,        // single-selection list
  Picture,        // static bitmap, `resource` = bitmap number (scaled into the rectangle)
  PictureButton,  // CPictureButton; pictures loaded by the dialog (LoadPictures)
  Animation,      // AnimationControl, `resource` = clip number; kAutoPlay starts it
  Frame,          // empty etched frame, e.g. where a child view goes
  Progress,       // progress bar (its share as "N %")
};

// Control styles (bit flags).
using Style = uint32_t;
inline constexpr Style kGroup = 1u << 0;          // starts a radio group / tab group
inline constexpr Style kDisabled = 1u << 1;       // created disabled
inline constexpr Style kHidden = 1u << 2;         // created hidden
inline constexpr Style kDefault = 1u << 3;        // default push button
inline constexpr Style kCenter = 1u << 4;         // centred text (static, edit)
inline constexpr Style kRight = 1u << 5;          // right-aligned text
inline constexpr Style kMultiline = 1u << 6;      // multi-line edit
inline constexpr Style kReadOnly = 1u << 7;       // read-only edit
inline constexpr Style kNumber = 1u << 8;         // edit accepts digits only
inline constexpr Style kVScroll = 1u << 9;        // vertical scroll bar
inline constexpr Style kHScroll = 1u << 10;       // horizontal scroll bar
inline constexpr Style kWantReturn = 1u << 11;    // Enter types a line break (multi-line edit)
inline constexpr Style kBorder = 1u << 12;        // sunken border (static, picture)
inline constexpr Style kDropDownList = 1u << 13;  // combo: list only
inline constexpr Style kSort = 1u << 14;          // combo/list: sorted items
inline constexpr Style kTransparent = 1u << 15;   // animation: no background of its own
inline constexpr Style kAutoPlay = 1u << 16;      // animation: plays as soon as it is opened
inline constexpr Style kUpperCase = 1u << 17;     // edit: typed letters become upper case
inline constexpr Style kPushLike = 1u << 18;      // check/radio drawn as a push button
inline constexpr Style kNoPrefix = 1u << 19;      // static: '&' is shown, not a mnemonic
inline constexpr Style kVCenter = 1u << 20;       // static: centred vertically
inline constexpr Style kMonospace = 1u << 21;     // fixed-pitch font (log panes, hex fields)
inline constexpr Style kNoWrap = 1u << 22;        // static: no word wrap

inline constexpr int IDC_STATIC = -1;

// Under the Status pane of every operation dialog: the running job's progress bar and
// its figures (bytes done of the total, rate, time left).
inline constexpr int IDC_PROGRESS = 1410;
inline constexpr int IDC_PROGRESS_TEXT = 1411;
// Above the Status pane of the cartridge dialogs: the last dump's or save's verdict
// (coloured by its tone), and the buttons that copy its summary and open its folder.
inline constexpr int IDC_VERDICT = 1412;
inline constexpr int IDC_COPY_REPORT = 1413;
inline constexpr int IDC_OPEN_FOLDER = 1414;

struct ControlTemplate {
  int id = IDC_STATIC;  // control number; IDC_STATIC for labels nobody addresses
  ControlKind kind = ControlKind::Static;
  std::string text;                // caption ("&" marks the mnemonic, "&&" is a literal "&")
  int x = 0, y = 0, w = 0, h = 0;  // dialog units; for combo boxes h includes the dropped list
  Style styles = 0;
  std::vector<std::string> items = {};  // initial items of a combo or list box
  int resource = 0;                     // bitmap number (Picture), clip number (Animation)
};

struct DialogFont {
  DialogFont() = default;
  DialogFont(std::string faceName, int pointSize) : face(std::move(faceName)), points(pointSize) {}
  std::string face = "MS Sans Serif";
  int points = 8;
};

enum class DialogFrame {
  Normal,  // caption with a close box, no minimise/maximise
  Popup,   // no caption (the splash)
  Child,   // a child view placed inside another window
};

struct DialogTemplate {
  int number = 0;  // resource number (151 = main menu, ...)
  std::string caption;
  int w = 0, h = 0;  // dialog units
  DialogFont font;
  DialogFrame frame = DialogFrame::Normal;
  std::vector<ControlTemplate> controls;
};

// Dialog units to pixels with the fixed base units 6 x 13, rounded like MulDiv.
inline constexpr int kBaseUnitX = 6;
inline constexpr int kBaseUnitY = 13;
constexpr int DluToPixelsX(int x) {
  return (x * kBaseUnitX + (x >= 0 ? 2 : -2)) / 4;
}
constexpr int DluToPixelsY(int y) {
  return (y * kBaseUnitY + (y >= 0 ? 4 : -4)) / 8;
}

}  // namespace ostrel
