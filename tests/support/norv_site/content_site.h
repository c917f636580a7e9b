#pragma once
// A course content server on 127.0.0.1 (plain or TLS) that speaks the
// upload protocol: the folder query, the version query and the block
// upload with its session ids and URL tag.  It answers with a folder tree,
// capabilities, quota and overwrite values the test sets, keeps the form
// fields of every request and the bytes of every finished upload, hands
// out content ids and can stop answering in the middle of an upload.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "norv_test_server.h"

namespace norvsite {

struct Account {
  std::string name, password;
  bool wantsDigest = true;  // sysinfo/enc = 1: the password comes as the digest
};

struct Received {
  std::string path;                          // request target
  std::map<std::string, std::string> form;   // text fields
};

class ContentSite {
 public:
  ~ContentSite() { server.Stop(); }
  bool Start(const std::string& cert = "", const std::string& key = "");
  std::string Host(bool tls = false) const;  // "127.0.0.1:port" or "https://127.0.0.1:port"

  // What the server offers; set before the requests.
  void SetAccount(Account a);
  void SetFolders(std::string folderXml);  // the "folder" element's children
  void SetVersionExtra(std::string xml);   // extra elements of the version reply
  void SetZqpVer(std::string v);
  // A server of the previous edition: "zqpver" 7, and the version reply
  // asks for slide pictures of slideSize ("WxH" as sent; "" asks for none).
  void SetQ7(std::string slideSize);
  void SetPrivacy(bool on);
  // The server replaces content given by its address; proposed is the
  // address it suggests, byAddress the (folder, content) it finds for any
  // address asked about.
  void SetUrlOverwrite(std::string proposed, std::pair<std::string, std::string> byAddress);
  // After this many blocks of an upload, every further block is refused
  // (0: never).
  void StopAfterBlocks(int n);
  // Blocks are held (not read past 4 KiB) until Release.
  void HoldBlocks();
  // Version queries get their reply only at Release (or after a minute).
  void HoldVersionReplies();
  void Release();
  // Blocks and version queries held so far.
  int HeldCount() const { return server.HeldCount() + versionsHeld_.load(); }
  // The transfer reply's link and content id ("" sends none).
  void SetLink(std::string link);
  void SetContentId(std::string id);

  // What the server received.
  std::vector<Received> Requests() const;
  // The bytes of each finished upload, in finishing order.
  std::vector<std::string> Uploads() const;
  int CancelledSessions() const;
  // Password sent in the clear at least once (never wanted with digest
  // accounts).
  bool SawPlainPassword() const;

  norvtest::TestServer server;

 private:
  std::string Handle(const norvtest::RawRequest& r);
  std::string FolderReply(bool passOk) const;
  std::string VersionReply(bool passOk) const;
  std::string Block(const std::map<std::string, std::string>& form, const std::string& data, const std::string& target);
  bool PasswordOk(const std::string& sent) const;

  void WaitWhileVersionsHeld();

  std::mutex holdMu_;  // guards holdVersions_
  std::condition_variable holdCv_;
  bool holdVersions_ = false;
  std::atomic<int> versionsHeld_{0};
  mutable std::mutex mu_;
  Account account_{"teacher", "s3cret", true};
  std::string folders_, versionExtra_, slides_, zqpver_ = "8", link_ = "http://127.0.0.1/course/", contentId_;
  bool privacy_ = false;
  bool urlOverwrite_ = false;
  std::string proposedUrl_, askedUrl_;
  std::pair<std::string, std::string> byAddress_;
  int stopAfter_ = 0;
  int nextContent_ = 100;
  std::vector<Received> received_;
  std::map<std::string, std::string> sessions_;
  std::map<std::string, int> blocks_;
  std::vector<std::string> uploads_;
  int cancelled_ = 0;
  bool sawPlain_ = false;
};

}  // namespace norvsite
