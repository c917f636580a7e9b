#include "export/media_check.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "appbase/bindings/core_library.h"
#include "appbase/common_text.h"
#include "appbase/file_ops.h"
#include "appbase/language.h"
#include "core/format/header_index.h"
#include "core/format/media_format.h"
#include "plat/ui/dialogs.h"

namespace zqexport {

MediaDamage CheckMediaFile(const std::string& path) {
  const auto& core = bindings::CoreLib();
  const bool verified = core.verifyWholeZqFile && core.verifyWholeZqFile(path.c_str()) == 1;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  ZQ_Header h{};
  std::FILE* f = ec ? nullptr : std::fopen(path.c_str(), "rb");
  const size_t got = zq::LoadHeaderPart(f, h);
  if (f) std::fclose(f);
  if (got < offsetof(ZQ_Header, index) || h.version != zq::kVersion || h.endOfData < zq::kHeaderSize ||
      h.indexCount < 0)
    return verified ? MediaDamage::None : MediaDamage::Unreadable;
  // The first entries of the index are part of the header.
  if (got < sizeof h) return MediaDamage::IndexCut;
  if (size < h.endOfData) return MediaDamage::CutShort;
  if (size < zq::ExtendDataOffset(h)) return MediaDamage::IndexCut;
  // The records may pass and the header still claim more than they hold.
  if (!zq::PictureFitsFile(h.width, h.height, static_cast<int64_t>(size))) return MediaDamage::PictureTooLarge;
  if (verified) return MediaDamage::None;
  // Without the core's check nothing more can be told: the records pass.
  return core.verifyWholeZqFile ? MediaDamage::RecordsBroken : MediaDamage::None;
}

std::string MediaDamageText(MediaDamage damage, const std::string& path) {
  const char* key = nullptr;
  const char* text = nullptr;
  switch (damage) {
    case MediaDamage::None:
      return "";
    case MediaDamage::Unreadable:
      key = "msgMediaUnreadable", text = "The recording \"%s\" is damaged: it has no readable header.";
      break;
    case MediaDamage::CutShort:
      key = "msgMediaCutShort", text = "The recording \"%s\" is damaged: the file is cut short, its end is missing.";
      break;
    case MediaDamage::IndexCut:
      key = "msgMediaIndexCut", text = "The recording \"%s\" is damaged: the end of its index is missing.";
      break;
    case MediaDamage::PictureTooLarge:
      key = "msgMediaPictureTooLarge",
      text = "The recording \"%s\" is damaged: its header claims a picture larger than the file could hold.";
      break;
    case MediaDamage::RecordsBroken:
      key = "msgMediaRecordsBroken",
      text =
          "The recording \"%s\" is damaged: some of its bytes were changed, so its pictures and sound cannot be "
          "read to the end.";
      break;
  }
  std::string message = modLanguage::GetLangText("frmCommon", key, text) +
                        modLanguage::GetLangText("frmCommon", "msgMediaNotExported", "\nNothing was exported.");
  modGlobal::ReplaceAll(message, "%s", path);
  return message;
}

bool MediaFileExportable(const std::string& path) {
  const MediaDamage damage = CheckMediaFile(path);
  if (damage == MediaDamage::None) return true;
  ui::MsgBox(MediaDamageText(damage, path), ui::vbOKOnly | ui::vbExclamation);
  return false;
}

}  // namespace zqexport
