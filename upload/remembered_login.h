#pragma once
// The login a user asked to be remembered, shared by the upload dialogs:
// the account and password go to the protected store (encoded), together
// with the "remember me" choice, and are cleared together when it is off.
#include <string>

namespace upload {

struct RememberedLogin {
  std::string account, password;
  bool remember = false;
};

class LoginStore {
 public:
  struct Keys {
    const char* section;
    const char* account;
    const char* password;
    const char* remember;
    bool rememberEncoded;  // the choice itself in the protected store too
  };
  explicit constexpr LoginStore(Keys k) : k_(k) {}

  RememberedLogin Load() const;
  // Both an account and a password are kept.
  bool Remembered() const;
  // Keeps account and password when remember is set, else clears both.
  void Save(const std::string& account, const std::string& password, bool remember) const;

 private:
  Keys k_;
};

// The content server's login and the video site's, under their own names.
inline constexpr LoginStore kContentServerLogin({"configure", "account", "password", "chkRemUser", false});
inline constexpr LoginStore kVideoSiteLogin({"configure", "yt_account", "yt_password", "yt_chkRemUser", true});

}  // namespace upload
