#pragma once
// What a dump is asked to verify, as every front end fills it: the dialogs from their
// Verify group (the same three buttons in each), the terminal from --verify.
#include <optional>
#include <string_view>

namespace ostrel {

class OperationHost;

// A dialog's Verify group: 0 "None", 1 "Verify", 2 "Verify x2".
enum VerifyLevel : int { kVerifyNone = 0, kVerifyOnce = 1, kVerifyTwice = 2 };

// The Verify group of every dialog that dumps: the same three radio buttons.
inline constexpr int IDC_VERIFY_NONE = 1246;
inline constexpr int IDC_VERIFY = 1220;
inline constexpr int IDC_VERIFY_X2 = 1221;

// How a dump reads its memory: once (None), twice and compared (Verify), or twice
// with every byte read twice in each pass (Verify x2).
struct VerifyRequest {
  constexpr VerifyRequest(VerifyLevel l = kVerifyOnce) : level(l) {}
  VerifyLevel level;
};

// A dialog's request: its Verify group's buttons as they are now (x2 checked: Verify
// x2, None checked: None, otherwise Verify).
VerifyRequest VerifyRequestOf(OperationHost& dialog);
// The terminal's: "none", "verify" or "x2" (nullopt for another word).
std::optional<VerifyRequest> VerifyRequestFor(std::string_view word);

}  // namespace ostrel
