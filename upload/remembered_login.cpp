#include "upload/remembered_login.h"

#include "appbase/encoded_settings.h"
#include "plat/settings/settings_store.h"

namespace upload {

RememberedLogin LoginStore::Load() const {
  RememberedLogin l;
  l.account = modEncoder::GetEncodedSetting(k_.section, k_.account, "");
  l.password = modEncoder::GetEncodedSetting(k_.section, k_.password, "");
  const std::string flag = k_.rememberEncoded ? modEncoder::GetEncodedSetting(k_.section, k_.remember, "0")
                                              : plat::SettingsStore::Read(k_.section, k_.remember, "0");
  l.remember = flag == "1";
  return l;
}

bool LoginStore::Remembered() const {
  return !modEncoder::GetEncodedSetting(k_.section, k_.account, "").empty() &&
         !modEncoder::GetEncodedSetting(k_.section, k_.password, "").empty();
}

void LoginStore::Save(const std::string& account, const std::string& password, bool remember) const {
  modEncoder::SaveEncodedSetting(k_.section, k_.account, remember ? account : "");
  modEncoder::SaveEncodedSetting(k_.section, k_.password, remember ? password : "");
  const char* flag = remember ? "1" : "0";
  if (k_.rememberEncoded)
    modEncoder::SaveEncodedSetting(k_.section, k_.remember, flag);
  else
    plat::SettingsStore::Write(k_.section, k_.remember, flag);
}

}  // namespace upload
