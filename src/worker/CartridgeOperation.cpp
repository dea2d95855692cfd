#include "worker/CartridgeOperation.h"

#include "worker/OperationHost.h"
#include "worker/VerifyRequest.h"

namespace ostrel {

VerifyRequest VerifyRequestOf(OperationHost& dialog) {
  if (dialog.IsChecked(IDC_VERIFY_X2)) return kVerifyTwice;
  if (dialog.IsChecked(IDC_VERIFY_NONE)) return kVerifyNone;
  return kVerifyOnce;
}

std::optional<VerifyRequest> VerifyRequestFor(std::string_view word) {
  if (word == "none") return VerifyRequest(kVerifyNone);
  if (word == "verify") return VerifyRequest(kVerifyOnce);
  if (word == "x2") return VerifyRequest(kVerifyTwice);
  return std::nullopt;
}

const CartridgeOperation* FindOperation(const CartridgeSystem& system, std::string_view word) {
  for (const CartridgeOperation& op : system.operations) {
    if (word == op.word) return &op;
  }
  return nullptr;
}

const CartridgeOperation* FindOperation(const CartridgeSystem& system, int code) {
  for (const CartridgeOperation& op : system.operations) {
    if (op.job && op.code == code) return &op;
  }
  return nullptr;
}

OperationFamily FamilyOf(const CartridgeSystem& system, const CartridgeOperation& op) {
  return op.family ? op.family() : system.family();
}

StartCheck CheckBeforeStart(const CartridgeSystem& system, const CartridgeOperation& op,
                            OperationHost& dialog) {
  if (op.needsSupported && system.unsupported) {
    if (const std::string refusal = system.unsupported(dialog); !refusal.empty()) {
      dialog.AppendToPane(system.statusPane, refusal);
      return StartCheck::Unsupported;
    }
  }
  if (op.warning && !ConfirmWarning(dialog, op.warning, system.warningCaption))
    return StartCheck::NotConfirmed;
  return StartCheck::Go;
}

}  // namespace ostrel
