#include "upload/upload_checks.h"

#include "appbase/language.h"
#include "plat/base/paths.h"
#include "plat/ui/dialogs.h"

namespace upload {
namespace {

constexpr int64_t kLongRecordingMs = 900000;

}  // namespace

bool RefusedOnNetwork(const std::string& path) {
  if (!plat::IsNetworkPath(path)) return false;
  ui::MsgBox(modLanguage::GetLangText("frmCommon", "msgNetZip", ""), ui::vbOKOnly, modLanguage::kProductName);
  return true;
}

bool LongRecordingAccepted(int64_t lengthMs) {
  if (lengthMs < kLongRecordingMs) return true;
  return ui::MsgBox(modLanguage::GetLangText("frmYtUpload", "msg15MinLimit", ""), ui::vbYesNo,
                    modLanguage::kProductName) != ui::vbNo;
}

}  // namespace upload
