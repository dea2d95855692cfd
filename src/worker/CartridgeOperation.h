#pragma once
// The cartridge operations of a system (NES, SNES, Game Boy) as one table that both
// front ends read: the dialog's buttons start the rows that have one, the terminal's
// command takes each row's word, and both make the row's job from the same verify
// request and refuse an unsupported cartridge the same way.
#include <span>
#include <string>
#include <string_view>

#include "worker/BackgroundOperation.h"
#include "worker/VerifyRequest.h"

namespace ostrel {

// One operation of a system.
struct CartridgeOperation {
  int code;                        // its code in its family
  const char* word;                // the terminal's name for it ("sram-save")
  const char* words;               // its arguments after the name, as the helps show them ("FILE", "")
  const char* what;                // what it does, for the helps
  int button = 0;                  // the dialog button that starts and stops it (0: none)
  const char* idleText = nullptr;  // that button's text while it does not run
  const char* warning = nullptr;   // asked before it starts (nullptr: nothing)
  int fileField = 0;               // the field its FILE fills, which its button needs filled (0: none)
  bool takesVerify = false;        // it reads the cartridge's memory as the verify request asks
  bool needsSupported = false;     // refused for a cartridge the system does not support
  // Its job, made on the UI thread before the start from `dialog`, whose controls
  // describe the cartridge, and the verify request. nullptr: a tool of the front end.
  Job (*job)(OperationHost& dialog, VerifyRequest verify) = nullptr;
  // Its family when not the system's (names, panes and header lines).
  OperationFamily (*family)() = nullptr;
};

// A row's job made by a system's job function of its code: JobOfCode<GbOperationJob, kGbSave>.
template <Job (*kMake)(int code, VerifyRequest verify), int kCode>
Job JobOfCode(OperationHost&, VerifyRequest verify) {
  return kMake(kCode, verify);
}

// A system's operations and what is common to them.
struct CartridgeSystem {
  const char* word;                                // the terminal's command ("gb")
  std::span<const CartridgeOperation> operations;  // in the order the helps list them
  const char* warningCaption;
  OperationFamily (*family)();
  // What opening the dialog forgets (the header read last); nullptr: nothing.
  void (*forget)() = nullptr;
  // The Status pane's refusal when `dialog` describes a cartridge the system does not
  // support ("" when it does); nullptr: every cartridge is supported.
  std::string (*unsupported)(OperationHost& dialog) = nullptr;
  int statusPane = 0;
};

const CartridgeOperation* FindOperation(const CartridgeSystem& system, std::string_view word);
// By code: a system's operations with a job have codes of their own.
const CartridgeOperation* FindOperation(const CartridgeSystem& system, int code);
OperationFamily FamilyOf(const CartridgeSystem& system, const CartridgeOperation& op);

// What both front ends check before `op` starts, on the UI thread: whether the system
// supports the cartridge `dialog` describes (when `op` needs it; a refusal goes to the
// Status pane), then the operation's warning. Anything but Go: nothing starts.
enum class StartCheck { Go, Unsupported, NotConfirmed };
StartCheck CheckBeforeStart(const CartridgeSystem& system, const CartridgeOperation& op,
                            OperationHost& dialog);

}  // namespace ostrel
