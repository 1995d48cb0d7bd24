// GetOpenFileNameA: OPENFILENAMEA checked and turned into an OpenFileSpec,
// the driver's dialog waited for in the modal loop, and the chosen path
// checked and written back (buffer size, offsets, flags, current directory).

#include "platform/dialog_manager.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/dialog_manager_internal.h"

namespace vesk::platform {

BOOL DialogManager::OpenFile(OPENFILENAMEA* ofn) {
  commonDialogError_ = 0;
  if (ofn == nullptr) {
    commonDialogError_ = CDERR_INITIALIZATION;
    return FALSE;
  }
  // The full structure, or the older one without the last three members.
  if (ofn->lStructSize != sizeof(OPENFILENAMEA) &&
      ofn->lStructSize != offsetof(OPENFILENAMEA, pvReserved)) {
    commonDialogError_ = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
    commonDialogError_ = CDERR_INITIALIZATION;
    return FALSE;
  }
  if (!EnsureDriver() || sessionEnded_) {
    commonDialogError_ = CDERR_DIALOGFAILURE;
    return FALSE;
  }

  OpenFileSpec params;
  params.ref = NewRef();
  params.owner = DialogOf(ofn->hwndOwner);
  if (ofn->lpstrTitle) params.title = ofn->lpstrTitle;
  if (const char* p = ofn->lpstrFilter) {
    // Pairs of strings, each NUL-terminated, ended by an empty string.
    while (*p) {
      FileFilter filter;
      filter.description = p;
      p += filter.description.size() + 1;
      if (!*p) break;
      filter.patterns = p;
      p += filter.patterns.size() + 1;
      params.filters.push_back(std::move(filter));
    }
  }
  if (ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= params.filters.size()) {
    params.initialFilter = static_cast<int>(ofn->nFilterIndex - 1);
  }
  if (ofn->lpstrInitialDir) params.initialDirectory = ofn->lpstrInitialDir;
  params.initialFileName.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  if (ofn->lpstrDefExt) params.defaultExtension = ofn->lpstrDefExt;
  params.fileMustExist = (ofn->Flags & OFN_FILEMUSTEXIST) != 0;
  params.pathMustExist = (ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0;
  params.hideReadOnly = (ofn->Flags & OFN_HIDEREADONLY) != 0;

  const WindowRef ref = params.ref;
  popups_.emplace(ref, Popup{});
  const bool ownerDisabled = DisableOwner(params.owner);
  driver_->ShowOpenFileDialog(params);
  const bool ended = RunUntil([this, ref] { return popups_.at(ref).done; });
  const Popup popup = popups_.at(ref);
  ReenableOwner(params.owner, ownerDisabled);
  if (driver_) driver_->DestroyWindow(ref);
  popups_.erase(ref);

  if (!ended) {
    commonDialogError_ = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  if (!popup.path || popup.path->empty()) return FALSE;  // cancelled

  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path chosen = fs::absolute(fs::path(*popup.path), error);
  if (error) {
    commonDialogError_ = FNERR_INVALIDFILENAME;
    return FALSE;
  }
  const std::string path = chosen.string();
  if (params.fileMustExist) {
    const auto status = fs::status(chosen, error);
    if (error || !fs::exists(status) || fs::is_directory(status)) {
      commonDialogError_ = FNERR_INVALIDFILENAME;
      return FALSE;
    }
  } else if (params.pathMustExist && !fs::is_directory(chosen.parent_path(), error)) {
    commonDialogError_ = FNERR_INVALIDFILENAME;
    return FALSE;
  }
  if (path.size() + 1 > ofn->nMaxFile) {
    commonDialogError_ = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }

  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  const std::size_t nameAt = path.rfind('/') + 1;  // absolute: there is a '/'
  const std::size_t dot = path.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > nameAt;
  ofn->nFileOffset = static_cast<WORD>(std::min<std::size_t>(nameAt, 0xffff));
  ofn->nFileExtension =
      static_cast<WORD>(std::min<std::size_t>(hasExtension ? dot + 1 : path.size(), 0xffff));
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    const std::string name = path.substr(nameAt);
    const std::size_t n = std::min<std::size_t>(name.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, name.data(), n);
    ofn->lpstrFileTitle[n] = '\0';
  }
  if (!params.filters.empty()) {
    ofn->nFilterIndex = static_cast<DWORD>(
        std::clamp(popup.filterIndex, 0, static_cast<int>(params.filters.size()) - 1) + 1);
  }
  ofn->Flags &= ~static_cast<DWORD>(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
  if (ofn->lpstrDefExt) {
    const std::string extension = hasExtension ? path.substr(dot + 1) : std::string();
    if (!internal::EqualsIgnoringAsciiCase(extension, ofn->lpstrDefExt))
      ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  }
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) fs::current_path(chosen.parent_path(), error);
  return TRUE;
}

}  // namespace vesk::platform
