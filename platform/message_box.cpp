// MessageBoxA: the buttons, icon and default button of a type, shown by the
// driver and waited for in the modal loop.

#include "platform/dialog_manager.h"

#include <algorithm>
#include <vector>

namespace vesk::platform {
namespace {

MessageBoxButton Button(int result) {
  switch (result) {
    case IDOK: return {IDOK, "OK"};
    case IDCANCEL: return {IDCANCEL, "キャンセル"};
    case IDABORT: return {IDABORT, "中止"};
    case IDRETRY: return {IDRETRY, "再試行"};
    case IDIGNORE: return {IDIGNORE, "無視"};
    case IDYES: return {IDYES, "はい"};
    default: return {IDNO, "いいえ"};
  }
}

}  // namespace

int DialogManager::ShowMessage(HWND owner, const char* text, const char* caption, UINT type) {
  if (!EnsureDriver() || sessionEnded_) return 0;

  MessageBoxSpec params;
  params.ref = NewRef();
  params.owner = DialogOf(owner);
  params.caption = caption ? caption : "エラー";
  params.text = text ? text : "";
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: params.icon = MessageBoxIcon::Error; break;
    case MB_ICONQUESTION: params.icon = MessageBoxIcon::Question; break;
    case MB_ICONEXCLAMATION: params.icon = MessageBoxIcon::Warning; break;
    case MB_ICONASTERISK: params.icon = MessageBoxIcon::Information; break;
    default: params.icon = MessageBoxIcon::None; break;
  }
  std::vector<int> results;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      results = {IDOK, IDCANCEL};
      params.escapeResult = IDCANCEL;
      break;
    case MB_ABORTRETRYIGNORE: results = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL:
      results = {IDYES, IDNO, IDCANCEL};
      params.escapeResult = IDCANCEL;
      break;
    case MB_YESNO: results = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL:
      results = {IDRETRY, IDCANCEL};
      params.escapeResult = IDCANCEL;
      break;
    default:
      results = {IDOK};
      params.escapeResult = IDOK;
      break;  // MB_OK and unknown types
  }
  for (int r : results) params.buttons.push_back(Button(r));
  const int defaultButton = static_cast<int>((type & MB_DEFMASK) >> 8);
  params.defaultButton =
      defaultButton < static_cast<int>(params.buttons.size()) ? defaultButton : 0;

  const WindowRef ref = params.ref;
  popups_.emplace(ref, Popup{});
  const bool ownerDisabled = DisableOwner(params.owner);
  driver_->ShowMessageBox(params);
  const bool answered = RunUntil([this, ref] { return popups_.at(ref).done; });
  int result = answered ? popups_.at(ref).result : 0;
  if (answered && std::find(results.begin(), results.end(), result) == results.end()) {
    result = params.escapeResult.value_or(results.front());
  }
  ReenableOwner(params.owner, ownerDisabled);
  if (driver_) driver_->DestroyWindow(ref);
  popups_.erase(ref);
  return result;
}

}  // namespace vesk::platform
