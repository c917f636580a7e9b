#include "editor/program/modSetVol.h"

#include "appbase/bindings/advedit_library.h"
#include "appbase/bindings/core_library.h"
#include "appbase/globals.h"
#include "appbase/language.h"
#include "editor/program/frmEditor.h"
#include "shared/save/adv_save.h"

namespace modSetVol {

namespace {
toolRules::VolPlayList g_list{};

std::string Lang(const char* key, const char* def) { return modLanguage::GetLangText("frmEditor", key, def); }
}  // namespace

toolRules::VolPlayList SetVolPlayList(const std::string& mediaPath, zqplayer::IocxPlayer* player) {
  const std::string path = mediaPath.empty() ? modGlobal::MediaFile : mediaPath;
  const auto getLength = bindings::CoreLib().GetLength;
  const int32_t length = getLength ? getLength(path.c_str()) : 0;
  g_list = toolRules::MakeVolPlayList(length, modEditorState::nVolPercent);
  if (player && path == modGlobal::MediaFile) player->SetPlayList(path, 1, &g_list.audio, 1, &g_list.frame, 1);
  return g_list;
}

const toolRules::VolPlayList& CurrentPlayList() { return g_list; }

bool DoVolumeSave(QWidget* owner, const std::string& folder, const std::string& source,
                  const bindings::AdvEditLibrary& api, int32_t stallMs) {
  const toolRules::VolPlayList list = SetVolPlayList(source);
  const zqplayer::AudioSegRecord& a = list.audio;
  const zqplayer::FrameSegRecord& f = list.frame;
  audioeditor::AdvSaveTexts texts;
  texts.caption = Lang("msgAdjVol", "Adjust volume");
  texts.progress = Lang("msgAdjusting", "Adjusting... (%s%)");
  texts.failure = Lang("msgAdjVolFailure", "Failed to save project! (An error occurred while adjusting volume)");
  const std::vector<::AudioSegRecord> audio{{a.pos, a.posEnd, a.fileIndex, a.srcPos, a.srcPosEnd, a.volPercent}};
  const std::vector<::FrameSegRecord> frames{{f.pos, f.posEnd, f.srcPos, f.srcPosEnd, f.slideStart}};
  return audioeditor::DoZqAdvSave(owner, folder, source, 1, audio, frames, texts, api, stallMs);
}

bool DoVolumeSave(QWidget* owner, const std::string& folder, const std::string& source) {
  return DoVolumeSave(owner, folder, source, bindings::AdvEditLib(), 120000);
}

}  // namespace modSetVol
